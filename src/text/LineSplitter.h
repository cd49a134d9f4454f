#pragma once

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tunovo {

// Where the line that starts at pos ends: the first CR or LF from pos, or size.
template<typename Char> qsizetype lineEndFrom(const Char *data, qsizetype pos, qsizetype size)
{
#ifdef __SSE2__
    if constexpr (sizeof(Char) == 2) {
        // Eight UTF-16 units at a time: lines are tens of units long.
        const __m128i lineFeed = _mm_set1_epi16('\n');
        const __m128i carriageReturn = _mm_set1_epi16('\r');
        for (; pos + 8 <= size; pos += 8) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + pos));
            const int mask = _mm_movemask_epi8(_mm_or_si128(
                _mm_cmpeq_epi16(block, lineFeed), _mm_cmpeq_epi16(block, carriageReturn)));
            if (mask)
                return pos + __builtin_ctz(unsigned(mask)) / 2;
        }
    }
#endif
    while (pos < size && data[pos] != Char('\r') && data[pos] != Char('\n'))
        ++pos;
    return pos;
}

// Calls lineSink(start, length) for every line of data. CR, LF and CR LF each end one line, while
// LF CR is two line ends; a last line without an end still counts, and a line end at the very end
// adds no empty line. Works on bytes and on UTF-16 code units alike.
template<typename Char, typename LineSink>
void splitLines(const Char *data, qsizetype size, LineSink &&lineSink)
{
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype end = lineEndFrom(data, pos, size);
        lineSink(pos, end - pos);
        pos = end;
        if (pos < size && data[pos] == Char('\r'))
            ++pos;
        if (pos < size && data[pos] == Char('\n'))
            ++pos;
    }
}

} // namespace tunovo
