#pragma once

#include "text/Result.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace tunovo {

class PhraseOverrides;

enum class ChineseScript { Simplified, Traditional };

// Whether the converter to `target` can be used, with the reason when not. Its tables are built
// into the program, so it is ready at once: nothing is loaded or built.
Result<void> prepareScriptConverter(ChineseScript target);

struct ConversionOptions
{
    // The user's own phrases, which win over the dictionaries; none when null.
    std::shared_ptr<const PhraseOverrides> overrides;
    // Lines with Japanese kana are Japanese, whose kanji must not be converted: they are left as
    // they are. The window converts everything.
    bool skipKanaLines = false;
};

// Whether the line holds a hiragana or katakana letter (the marks shared with Chinese, such as
// the middle dot and the long-vowel mark, do not count).
bool holdsKana(QStringView line);

// Converts each line; a text of many lines is converted on every core. Lines come back unchanged
// when the converter cannot be used. Pass the lines with std::move where they are not needed
// after: they are let go as they are converted.
QStringList convertLines(QStringList lines, ChineseScript target,
                         const ConversionOptions &options = {});

} // namespace tunovo

// One line to Simplified characters, in mainland forms (tw2s: 看著 becomes 看着, 著名 stays).
QString ToSimplified(const QString &line);
// One line to Traditional characters, in Taiwan's standard forms (s2tw: 里面 becomes 裡面).
QString ToTraditional(const QString &line);
