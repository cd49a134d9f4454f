#pragma once

#include <QString>
#include <QStringList>

namespace tunovo {

// [mm:ss] and [mm:ss.xx]; the "." of the second is the wildcard, so any character may stand there.
inline const QString shortTimeTagPattern = QStringLiteral(R"(\[[0-9][0-9]:[0-9][0-9]])");
inline const QString longTimeTagPattern = QStringLiteral(R"(\[[0-9][0-9]:[0-9][0-9].[0-9][0-9]])");

// Both tag passes on one line, as QRegularExpression does them with the two patterns above
// (global): every [mm:ss] tag found in the line is removed, then every [mm:ss.xx] tag found in
// what is left. Like QRegularExpression, the "." takes a surrogate pair as one character and never
// a line feed, and nothing at all matches in a line that holds a surrogate without its pair.
// A matcher of its own, made for these two patterns: one scan of the line in the usual case, and
// the removal in place (fuzz/fuzz_tag_passes_differential.cpp compares it with the expressions).
void removeWindowTagsFromLine(QString &line);

// The same on every line.
void removeWindowTags(QStringList &lines);

} // namespace tunovo
