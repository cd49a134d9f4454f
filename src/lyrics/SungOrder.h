#pragma once

#include <QStringList>

namespace tunovo {

enum class SungTags { Remove, KeepOne };

// The lines in the order they are sung. A line's times are the bracketed time tags at its start
// (after any blanks and byte-order mark, which stay in front), in every form timeTagAt() knows (word tags time words, not lines). A line with several is
// written once for each, without them, or with that one tag in front as the file spells it
// (KeepOne). Timed lines are ordered by time, equal times in file order, so a translation stays
// under its original. Untimed lines before the first timed line stay at the top; an untimed line
// after a timed one follows each copy of it. Tags elsewhere in a line are left to the tag passes.
QStringList sungOrder(const QStringList &lines, SungTags tags);

} // namespace tunovo
