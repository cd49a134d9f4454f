#include "WindowTagPasses.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tunovo {

namespace {

enum class Form { Short, Long };

bool isDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

bool isSurrogate(char16_t unit)
{
    return (unit & 0xF800) == 0xD800;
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
qsizetype tagAt(const char16_t *units, qsizetype size, qsizetype at, Form form)
{
    const char16_t *tag = units + at;
    const qsizetype room = size - at;
    if (room < 7 || !isDigit(tag[1]) || !isDigit(tag[2]) || tag[3] != u':' || !isDigit(tag[4]) ||
        !isDigit(tag[5]))
        return 0;
    if (form == Form::Short)
        return tag[6] == u']' ? 7 : 0;
    if (tag[6] == u'\n')
        return 0;
    const qsizetype dot = room > 7 && isHighSurrogate(tag[6]) && isLowSurrogate(tag[7]) ? 2 : 1;
    if (room < 9 + dot || !isDigit(tag[6 + dot]) || !isDigit(tag[7 + dot]) || tag[8 + dot] != u']')
        return 0;
    return 9 + dot;
}

bool hasLoneSurrogate(const char16_t *units, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (isHighSurrogate(units[i]) && i + 1 < size && isLowSurrogate(units[i + 1]))
            ++i;
        else if (isSurrogate(units[i]))
            return true;
    }
    return false;
}

struct Match
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// Takes the matches that nextMatch(from, &match) finds, from left to right, out of text in place:
// the kept pieces are moved together, the first one stays where it is, and what precedes it goes
// by QString::remove(0, n), which only moves the string's start.
template<typename NextMatch> void removeInPlace(QString &text, NextMatch &&nextMatch)
{
    const qsizetype size = text.size();
    Match match;
    if (!nextMatch(0, &match))
        return;
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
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
    do {
        keep(keptFrom, match.start);
        keptFrom = match.start + match.length;
    } while (nextMatch(keptFrom, &match));
    keep(keptFrom, size);
    if (front < 0) {
        text.truncate(0);
        return;
    }
    text.truncate(end);
    text.remove(0, front);
}

// One pass of one form over any line.
void removePass(QString &line, Form form)
{
    const auto *units = reinterpret_cast<const char16_t *>(line.constData());
    const qsizetype size = line.size();
    bool checked = false;
    removeInPlace(line, [&](qsizetype from, Match *match) {
        for (qsizetype at = from; at < size; ++at) {
            if (units[at] != u'[')
                continue;
            if (const qsizetype length = tagAt(units, size, at, form)) {
                // QRegularExpression matches nothing in such a text.
                if (!checked && hasLoneSurrogate(units, size))
                    return false;
                checked = true;
                *match = { at, length };
                return true;
            }
        }
        return false;
    });
}

} // namespace

void removeWindowTagsFromLine(QString &line)
{
    // The usual line: one scan notes where its brackets are and whether it holds any surrogate.
    constexpr int maxBrackets = 8;
    qsizetype brackets[maxBrackets];
    qsizetype count = 0; // past maxBrackets only counted
    bool surrogates = false;
    const auto *units = reinterpret_cast<const char16_t *>(line.constData());
    const qsizetype size = line.size();
    const auto note = [&](qsizetype at) {
        if (count < maxBrackets)
            brackets[count] = at;
        ++count;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    // Eight units at a time; a line of lyrics has a bracket or two, so the positions are taken out
    // of the mask only where there is one.
    const __m128i bracket = _mm_set1_epi16(u'[');
    const __m128i surrogateMask = _mm_set1_epi16(short(0xF800));
    const __m128i surrogateBits = _mm_set1_epi16(short(0xD800));
    __m128i anySurrogate = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        anySurrogate = _mm_or_si128(
            anySurrogate, _mm_cmpeq_epi16(_mm_and_si128(block, surrogateMask), surrogateBits));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(block, bracket)));
        while (mask) {
            note(i + qsizetype(__builtin_ctz(mask) / 2));
            mask &= mask - 1;
            mask &= mask - 1; // each unit sets two bits
        }
    }
    surrogates = _mm_movemask_epi8(anySurrogate) != 0;
#endif
    for (; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit == u'[')
            note(i);
        surrogates |= isSurrogate(unit);
    }
    if (count == 0)
        return;
    if (count > maxBrackets || surrogates) {
        removePass(line, Form::Short);
        removePass(line, Form::Long);
        return;
    }

    // A short tag holds no other bracket, so every bracket may start one.
    Match matches[maxBrackets];
    int found = 0;
    for (int b = 0; b < count; ++b) {
        if (const qsizetype length = tagAt(units, size, brackets[b], Form::Short))
            matches[found++] = { brackets[b], length };
    }
    const bool shortTags = found > 0;
    if (!shortTags) {
        // The line is as it was, so its brackets still stand where they were; a long tag may
        // hold one as its wildcard, and that one starts no tag.
        qsizetype end = 0;
        for (int b = 0; b < count; ++b) {
            if (brackets[b] < end)
                continue;
            if (const qsizetype length = tagAt(units, size, brackets[b], Form::Long)) {
                matches[found++] = { brackets[b], length };
                end = brackets[b] + length;
            }
        }
    }
    int next = 0;
    removeInPlace(line, [&](qsizetype, Match *match) {
        if (next == found)
            return false;
        *match = matches[next++];
        return true;
    });
    // Removing short tags may have made long ones, and moved the rest.
    if (shortTags)
        removePass(line, Form::Long);
}

void removeWindowTags(QStringList &lines)
{
    for (QString &line : lines)
        removeWindowTagsFromLine(line);
}

} // namespace tunovo
