/*
 * Wraps QRegularExpression with VBScript-style settings. The case flag is kept in its own field
 * because setPatternOptions replaces all options. Execute collects matches through a global match.
 */
#include "TRegExp.h"

void TRegExp::setPattern(const QString &pattern)
{
    m_expression.setPattern(pattern);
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
        // Without Global the loop stops after the first match, so at most one is returned.
        if (!m_global)
            break;
    }
    return matches;
}

QString TRegExp::errorString() const
{
    return m_expression.isValid() ? QString() : m_expression.errorString();
}
