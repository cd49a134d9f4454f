#pragma once

#include "TimeTags.h"
#include "text/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TRegExp;

namespace tunovo {

// Lyrics files are a few kilobytes. The limits keep every accepted file quick to show (the text
// area pays for each line in time and memory far more than for its bytes) while leaving room for
// the largest real files, whole albums with translations, many times over.
constexpr qint64 maxLyricsFileSize = 8 * 1024 * 1024;
constexpr qsizetype maxLyricsLines = 100'000;
// A long line is laid out whole to be shown: 8 MiB of one line took 15 s, 3 million characters
// take about a second.
constexpr qsizetype maxShownLineLength = 3'000'000;

// Reads the file whole and decodes its lines, within the limits above. Errors read "Cannot open
// file "<full path>". <reason>".
Result<QStringList> readLyricsFile(const QByteArray &path);

// The same, with the file's encoding named instead of detected (a name QStringDecoder knows).
Result<QStringList> readLyricsFileAs(const QByteArray &path, const QByteArray &encodingName);

// The same from an open stream (standard input), with the encoding detected when encodingName is
// empty; shownName is what the errors call it.
Result<QStringList> readLyricsStream(int fd, const QByteArray &encodingName,
                                     const QString &shownName);

// Whether lines can be shown, their tags removed: none longer than maxShownLineLength. The error
// reads "Cannot open file "<full path>". <reason>".
Result<void> checkShownLines(const QByteArray &path, const QStringList &lines);

// Removes every [mm:ss] tag, then every [mm:ss.xx] tag, each where it stands. regExp is set up as
// the window's component is (Global, Pattern, IgnoreCase) and keeps those settings.
void removeTimeTags(QStringList &lines, TRegExp &regExp);

} // namespace tunovo
