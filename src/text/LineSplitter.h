#pragma once

#include <QtGlobal>

namespace tunovo {

// Calls lineSink(start, length) for every line of data. CR, LF and CR LF each end one line, while
// LF CR is two line ends; a last line without an end still counts, and a line end at the very end
// adds no empty line. Works on bytes and on UTF-16 code units alike.
template<typename Char, typename LineSink>
void splitLines(const Char *data, qsizetype size, LineSink &&lineSink)
{
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && data[end] != Char('\r') && data[end] != Char('\n'))
            ++end;
        lineSink(pos, end - pos);
        pos = end;
        if (pos < size && data[pos] == Char('\r'))
            ++pos;
        if (pos < size && data[pos] == Char('\n'))
            ++pos;
    }
}

} // namespace tunovo
