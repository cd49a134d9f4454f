#pragma once

#include <QStringList>

namespace tunovo {

// Which lines of a bilingual file stay. Such a file writes a translation under each line, with
// the same time tags.
enum class TranslationChoice {
    Both, // every line, as the file holds them
    Original, // the first line of each group of lines with the same time tags
    Translation, // the second line of each such group
};

// The lines chosen. A group is a run of consecutive lines that start with exactly the same time
// tags (in every form timeTagAt() knows, spelled alike, after any blanks and byte-order mark) and
// have text after them: [00:00:00] under [00:00.000] is a lyric line under the credits, not a
// translation. A credit ("作曲：周杰伦": a label of Chinese characters, then a colon) is no partner
// either, since a song's credits often share one time. A line that is no partner ends a group and
// always stays, as does a group of one line. From a group of three or more lines (a romanisation
// under the translation, say), only the chosen line stays.
QStringList chooseTranslations(QStringList lines, TranslationChoice choice);

} // namespace tunovo
