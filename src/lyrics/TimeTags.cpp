#include "TimeTags.h"

#include <QStringView>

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
    const QStringView text(units, size);
    for (qsizetype at = text.indexOf(u'[', from); at >= 0; at = text.indexOf(u'[', at + 1)) {
        if (const qsizetype found = tagAt(units, size, at, form)) {
            *length = found;
            return at;
        }
    }
    return -1;
}

bool hasLoneSurrogate(const char16_t *units, qsizetype size)
{
    // Most text has no surrogate at all, and this loop is cheap enough to look for any first.
    bool any = false;
    for (qsizetype i = 0; i < size; ++i)
        any |= (units[i] & 0xF800) == 0xD800;
    if (!any)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        if (isHighSurrogate(units[i]) && i + 1 < size && isLowSurrogate(units[i + 1]))
            ++i;
        else if ((units[i] & 0xF800) == 0xD800)
            return true;
    }
    return false;
}

} // namespace tunovo
