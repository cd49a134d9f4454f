#include "TimeTagForms.h"

#include <limits>

namespace tunovo {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

TimeTag timeTagAt(QStringView text)
{
    if (text.isEmpty())
        return {};
    const QChar open = text.front();
    if (open != QLatin1Char('[') && open != QLatin1Char('<'))
        return {};
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('>');

    qsizetype at = 1;
    qint64 minutes = 0;
    // A large minute count saturates instead of overflowing; its place in time order is the end.
    constexpr qint64 maxMinutes = std::numeric_limits<qint64>::max() / 60'000 - 60;
    while (at < text.size() && isDigit(text[at])) {
        minutes = qMin(maxMinutes, minutes * 10 + text[at].digitValue());
        ++at;
    }
    if (at == 1 || at + 3 > text.size() || text[at] != QLatin1Char(':') || !isDigit(text[at + 1]) ||
        !isDigit(text[at + 2]))
        return {};
    const qint64 seconds = text[at + 1].digitValue() * 10 + text[at + 2].digitValue();
    at += 3;

    qint64 fraction = 0;
    if (at < text.size() && (text[at] == QLatin1Char('.') || text[at] == QLatin1Char(':'))) {
        ++at;
        qsizetype digits = 0;
        while (at < text.size() && digits < 3 && isDigit(text[at])) {
            fraction = fraction * 10 + text[at].digitValue();
            ++digits;
            ++at;
        }
        if (digits == 0)
            return {};
        for (; digits < 3; ++digits)
            fraction *= 10;
    }
    if (at >= text.size() || text[at] != close)
        return {};
    return { at + 1, (minutes * 60 + seconds) * 1000 + fraction, open == QLatin1Char('<') };
}

void removeOtherTagForms(QStringList &lines)
{
    for (QString &line : lines) {
        qsizetype first = line.indexOf(QLatin1Char('['));
        const qsizetype firstWord = line.indexOf(QLatin1Char('<'));
        if (first < 0 || (firstWord >= 0 && firstWord < first))
            first = firstWord;
        if (first < 0)
            continue; // most lines, once the window's passes have run
        QString kept;
        kept.reserve(line.size());
        kept.append(QStringView(line).left(first));
        for (qsizetype at = first; at < line.size();) {
            const TimeTag tag = timeTagAt(QStringView(line).mid(at));
            if (tag.length > 0) {
                at += tag.length;
            } else {
                kept.append(line[at]);
                ++at;
            }
        }
        line = std::move(kept);
    }
}

} // namespace tunovo
