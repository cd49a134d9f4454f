#include "TRegExp.h"

#include <cstring>

void TRegExp::setPattern(const QString &pattern)
{
    m_expression.setPattern(pattern);
    // Neither pattern has a letter in it, so IgnoreCase changes nothing for them.
    if (pattern == tunovo::shortTimeTagPattern)
        m_timeTag = tunovo::TimeTagForm::Short;
    else if (pattern == tunovo::longTimeTagPattern)
        m_timeTag = tunovo::TimeTagForm::Long;
    else
        m_timeTag.reset();
}

void TRegExp::setIgnoreCase(bool ignoreCase)
{
    m_ignoreCase = ignoreCase;
    m_expression.setPatternOptions(ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                              : QRegularExpression::NoPatternOption);
}

QList<TMatch> TRegExp::Execute(const QString &source) const
{
    QList<TMatch> matches;
    if (!m_expression.isValid())
        return matches;
    auto iterator = m_expression.globalMatch(source);
    while (iterator.hasNext()) {
        const QRegularExpressionMatch match = iterator.next();
        matches.append(TMatch { match.captured(), match.capturedStart(), match.capturedLength() });
        if (!m_global)
            break;
    }
    return matches;
}

QString TRegExp::errorString() const
{
    return m_expression.isValid() ? QString() : m_expression.errorString();
}

void TRegExp::removeMatches(QString &text) const
{
    if (!m_timeTag) {
        const QList<TMatch> matches = Execute(text);
        if (matches.isEmpty())
            return;
        QString kept;
        kept.reserve(text.size());
        qsizetype from = 0;
        for (const TMatch &match : matches) {
            kept += QStringView(text).sliced(from, match.FirstIndex - from);
            from = match.FirstIndex + match.Length;
        }
        kept += QStringView(text).sliced(from);
        text = std::move(kept);
        return;
    }

    const qsizetype size = text.size();
    qsizetype length = 0;
    qsizetype start = tunovo::findTimeTag(reinterpret_cast<const char16_t *>(text.utf16()), size, 0,
                                          *m_timeTag, &length);
    if (start < 0)
        return;
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
    if (tunovo::hasLoneSurrogate(units, size))
        return; // QRegularExpression matches nothing in such a text

    // The kept pieces are moved together in place. The first one stays where it is, and what
    // precedes it goes by QString::remove(0, n), which only moves the string's start.
    qsizetype front = -1;
    qsizetype end = 0;
    const auto keep = [&](qsizetype from, qsizetype to) {
        if (from == to)
            return;
        if (front < 0) {
            front = from;
            end = to;
            return;
        }
        std::memmove(units + end, units + from, size_t(to - from) * sizeof(char16_t));
        end += to - from;
    };
    qsizetype keptFrom = 0;
    while (start >= 0) {
        keep(keptFrom, start);
        keptFrom = start + length;
        if (!m_global)
            break;
        start = tunovo::findTimeTag(units, size, keptFrom, *m_timeTag, &length);
    }
    keep(keptFrom, size);
    if (front < 0) {
        text.truncate(0);
        return;
    }
    text.truncate(end);
    text.remove(0, front);
}
