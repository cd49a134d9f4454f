#include "TimeTags.h"

#include <cstring>

namespace tunovo {

namespace {

bool isDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

bool isHighSurrogate(char16_t unit)
{
    return (unit & 0xFC00) == 0xD800;
}

bool isLowSurrogate(char16_t unit)
{
    return (unit & 0xFC00) == 0xDC00;
}

// The length of the tag that starts with the '[' at `at`, or 0.
qsizetype tagAt(const char16_t *units, qsizetype size, qsizetype at, TimeTagForm form)
{
    const char16_t *tag = units + at;
    const qsizetype room = size - at;
    if (room < 7 || !isDigit(tag[1]) || !isDigit(tag[2]) || tag[3] != u':' || !isDigit(tag[4]) ||
        !isDigit(tag[5]))
        return 0;
    if (form == TimeTagForm::Short)
        return tag[6] == u']' ? 7 : 0;
    if (tag[6] == u'\n')
        return 0;
    const qsizetype dot = room > 7 && isHighSurrogate(tag[6]) && isLowSurrogate(tag[7]) ? 2 : 1;
    if (room < 9 + dot || !isDigit(tag[6 + dot]) || !isDigit(tag[7 + dot]) || tag[8 + dot] != u']')
        return 0;
    return 9 + dot;
}

} // namespace

qsizetype findTimeTag(const char16_t *units, qsizetype size, qsizetype from, TimeTagForm form,
                      qsizetype *length)
{
    // A plain loop: lines are short, and a library search costs more to set up than they take.
    for (qsizetype at = from; at < size; ++at) {
        if (units[at] != u'[')
            continue;
        if (const qsizetype found = tagAt(units, size, at, form)) {
            *length = found;
            return at;
        }
    }
    return -1;
}

bool hasLoneSurrogate(const char16_t *units, qsizetype size)
{
    // Most text has no surrogate at all: four units at a time look for any first (a lane of y is
    // zero where a unit is a surrogate, and the expression below is non-zero where a lane is).
    bool any = false;
    qsizetype i = 0;
    for (; i + 4 <= size && !any; i += 4) {
        quint64 word;
        std::memcpy(&word, units + i, sizeof word);
        const quint64 y = (word & 0xF800F800F800F800ULL) ^ 0xD800D800D800D800ULL;
        any = ((y - 0x0001000100010001ULL) & ~y & 0x8000800080008000ULL) != 0;
    }
    for (; i < size && !any; ++i)
        any = (units[i] & 0xF800) == 0xD800;
    if (!any)
        return false;
    for (i = 0; i < size; ++i) {
        if (isHighSurrogate(units[i]) && i + 1 < size && isLowSurrogate(units[i + 1]))
            ++i;
        else if ((units[i] & 0xF800) == 0xD800)
            return true;
    }
    return false;
}

} // namespace tunovo
