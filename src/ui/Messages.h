#pragma once

#include <QString>

namespace tunovo {

// The application's title, the caption of its error boxes: the program file's name without its
// folder, cut at its first full stop, lower case after the first character (LYRICS.EXE: Lyrics).
QString applicationTitle(const QString &programPath);

// Error messages end with a full stop unless they are empty or end in a character that sorts
// before or at "." (such as ")", "-" or a blank).
QString withFullStop(const QString &message);

// The About text: four lines with an empty line between each two.
QString aboutText();

} // namespace tunovo
