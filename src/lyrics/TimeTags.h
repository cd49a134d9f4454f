#pragma once

#include <QString>

namespace tunovo {

// [mm:ss] and [mm:ss.xx]; the "." of the second is the wildcard, so any character may stand there.
inline const QString shortTimeTagPattern = QStringLiteral(R"(\[[0-9][0-9]:[0-9][0-9]])");
inline const QString longTimeTagPattern = QStringLiteral(R"(\[[0-9][0-9]:[0-9][0-9].[0-9][0-9]])");

enum class TimeTagForm { Short, Long };

// A matcher for exactly the two patterns above that finds what QRegularExpression finds: its "."
// takes a surrogate pair as one character and never a line feed, and it matches nothing at all in
// a text that holds a surrogate without its pair (hasLoneSurrogate), which callers check.
// Returns where the first tag at or after `from` starts, or -1; its length goes to *length.
qsizetype findTimeTag(const char16_t *units, qsizetype size, qsizetype from, TimeTagForm form,
                      qsizetype *length);

bool hasLoneSurrogate(const char16_t *units, qsizetype size);

} // namespace tunovo
