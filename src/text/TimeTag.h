#pragma once

#include <QStringView>

namespace tunovo {

// A time tag in any of the forms real lyrics files use, at the start of text: "[" or "<", minutes
// of one or more ASCII digits, ":", two digits of seconds, and optionally "." or ":" followed by
// one to three digits of fraction, then the matching "]" or ">". ID tags ([ti:...]) and full-width
// digits are not time tags.
struct TimeTag
{
    qsizetype length = 0; // 0 when the text does not start with a time tag
    qint64 milliseconds = 0;
    bool isWordTag = false; // <mm:ss.xx>, the enhanced LRC timing of one word
};

TimeTag timeTagAt(QStringView text);

} // namespace tunovo
