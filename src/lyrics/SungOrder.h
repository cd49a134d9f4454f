#pragma once

#include "text/Result.h"

#include <QStringList>

namespace tunovo {

enum class SungTags { Remove, KeepOne };

// Every line is written once per time tag, so a few kilobytes of tags could ask for gigabytes:
// 2,000 tags on one line with 20,000 lines under it make 40 million lines. The sung order of one
// file is refused past either bound (the text counted as held in memory, two bytes a character).
constexpr qsizetype maxSungOrderLines = 100'000;
constexpr qint64 maxSungOrderTextBytes = 64 * 1024 * 1024;

// The lines in the order they are sung. A line's times are the bracketed time tags at its start
// (after any blanks and byte-order mark, which stay in front), in every form timeTagAt() knows
// (word tags time words, not lines). A line with several is written once for each, without them,
// or with that one tag in front as the file spells it (KeepOne). Timed lines are ordered by time,
// equal times in file order, so a translation stays under its original. Untimed lines before the
// first timed line stay at the top; an untimed line after a timed one follows each copy of it.
// Tags elsewhere in a line are left to the tag passes. Past the bounds above it fails with
// ErrorKind::SungOrderTooLarge, nothing built.
Result<QStringList> sungOrder(const QStringList &lines, SungTags tags);

} // namespace tunovo
