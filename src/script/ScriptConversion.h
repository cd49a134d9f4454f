#pragma once

#include "ChainConverter.h"

#include "text/Result.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace tunovo {

class PhraseOverrides;

enum class ChineseScript { Simplified, Traditional };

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

// Converts text to one script over the tables built into the program: nothing is loaded or built,
// so a converter is ready at once and may be opened wherever one is needed.
class ScriptConverter final
{
public:
    // ConverterUnavailable, with the reason, when the built-in tables cannot be used.
    static Result<ScriptConverter> open(ChineseScript target);

    ChineseScript target() const { return m_target; }
    // Converts each line; a text of many lines is converted on every core. Pass the lines with
    // std::move where they are not needed after: they are let go as they are converted.
    QStringList convertLines(QStringList lines, const ConversionOptions &options = {}) const;

private:
    ScriptConverter(ChineseScript target, ChainConverter chain);

    ChineseScript m_target;
    ChainConverter m_chain;
};

} // namespace tunovo

// The window's one-line mappings. A line comes back as it is only in a program whose built-in
// tables are broken, which ScriptConverter::open() reports.
// One line to Simplified characters, in mainland forms (tw2s: 看著 becomes 看着, 著名 stays).
QString ToSimplified(const QString &line);
// One line to Traditional characters, in Taiwan's standard forms (s2tw: 里面 becomes 裡面).
QString ToTraditional(const QString &line);
