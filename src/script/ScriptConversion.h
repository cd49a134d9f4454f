#pragma once

#include "text/Result.h"

#include <QString>
#include <QStringList>

namespace tunovo {

enum class ChineseScript { Simplified, Traditional };

// Where OpenCC's configuration and dictionaries are read from. Converters already built from
// another folder stay as they are.
QString scriptDataDirectory();
void setScriptDataDirectory(const QString &directory);

// Builds the converter to `target` on first use, which loads OpenCC's dictionaries (tens of
// milliseconds), and keeps it. Fails with the reason when it cannot be used.
Result<void> prepareScriptConverter(ChineseScript target);

// Converts each line. OpenCC works phrase by phrase and no phrase spans a line break, so the lines
// go through it several at a time, which saves its per-call overhead; a text of several such pieces
// is converted on every core. Lines come back unchanged when the converter cannot be used. Pass
// the lines with std::move where they are not needed after: they are let go as they are converted.
QStringList convertLines(QStringList lines, ChineseScript target);

} // namespace tunovo

// One line to Simplified characters, in mainland forms (tw2s: 看著 becomes 看着, 著名 stays).
QString ToSimplified(const QString &line);
// One line to Traditional characters, in Taiwan's standard forms (s2tw: 里面 becomes 裡面).
QString ToTraditional(const QString &line);
