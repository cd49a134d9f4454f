#pragma once

#include <QStringList>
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

// Removes every time tag of the forms above wherever it stands, on top of the window's two passes:
// [m:ss], [mm:ss.x], [mm:ss.xxx], [mm:ss:xx], minutes of more than two digits, and word tags.
void removeOtherTagForms(QStringList &lines);

} // namespace tunovo
