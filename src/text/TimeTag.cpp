/*
 * Parses one LRC time tag at the start of a text into its length, its time in milliseconds and
 * whether it is a word tag.
 */
#include "TimeTag.h"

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
    // at == 1 means there were no minute digits.
    if (at == 1 || at + 3 > text.size() || text[at] != QLatin1Char(':') || !isDigit(text[at + 1]) ||
        !isDigit(text[at + 2]))
        return {};
    const qint64 seconds = text[at + 1].digitValue() * 10 + text[at + 2].digitValue();
    at += 3;

    qint64 fraction = 0;
    if (at < text.size() && (text[at] == QLatin1Char('.') || text[at] == QLatin1Char(':'))) {
        ++at;
        qsizetype digits = 0;
        // A fourth fraction digit stops the loop, and the close check below then rejects the tag.
        while (at < text.size() && digits < 3 && isDigit(text[at])) {
            fraction = fraction * 10 + text[at].digitValue();
            ++digits;
            ++at;
        }
        if (digits == 0)
            return {};
        // Scales the fraction to milliseconds: "[01:02.5]" reads 5 and becomes 500, giving 62500
        // ms.
        for (; digits < 3; ++digits)
            fraction *= 10;
    }
    if (at >= text.size() || text[at] != close)
        return {};
    // The length includes the closing bracket, so "[01:02.5]" has length 9.
    return { at + 1, (minutes * 60 + seconds) * 1000 + fraction, open == QLatin1Char('<') };
}

} // namespace tunovo
