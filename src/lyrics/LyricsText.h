#pragma once

#include <QString>
#include <QStringList>

namespace tunovo {

// The text a list of lines makes: every line followed by a line break ("\n"), the last one too.
QString textFromLines(const QStringList &lines);

// The lines of a text: a text that ends with a line break has no empty line after it, and an
// empty text has no lines.
QStringList linesFromText(const QString &text);

} // namespace tunovo
