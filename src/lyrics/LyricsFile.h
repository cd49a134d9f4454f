#pragma once

#include "text/FileReading.h"
#include "text/Result.h"

#include <QByteArray>
#include <QStringList>

namespace tunovo {

// Lyrics files are a few kilobytes. The limits keep every accepted file quick to show (the text
// area pays for each line in time and memory far more than for its bytes) while leaving room for
// the largest real files, whole albums with translations, many times over.
constexpr qint64 maxLyricsFileSize = 8 * 1024 * 1024;
constexpr qsizetype maxLyricsLines = 100'000;
// A long line is laid out whole to be shown: 8 MiB of one line took 15 s, 3 million characters
// take about a second.
constexpr qsizetype maxShownLineLength = 3'000'000;

// A lyrics file's lines, and what the reading noticed on the way.
struct LyricsRead
{
    QStringList lines;
    QByteArray encodingName; // as QStringDecoder knows it
    qsizetype zeroOffset = -1; // the byte offset of the zero that ended the text
    bool bytesAfterZero = false; // whether bytes other than zero follow it
    qsizetype lossOffset = -1; // the byte offset of the first byte that could not be decoded
    uchar lossByte = 0; // and its value
    bool encodingGuessed = false; // whether the encoding was a guess that may misread the text
    bool fromAudio = false; // the lyrics inside an audio file, which is never written
};

// Reads the file whole and decodes its lines, within the limits above; with expected, only that
// file (see readFileBytes()). A file named as audio (isAudioFileName) gives the lyrics in its tags
// instead (readEmbeddedLyrics), as its lines within the same limits, the size counted in UTF-8; a
// zero in them ends them as in a file.
Result<LyricsRead> readLyricsFile(const QByteArray &path, const ExpectedFile *expected = nullptr);

// The same, with the file's encoding named instead of detected (a name QStringDecoder knows).
// Audio files are read as above: each of their frames says its own encoding.
Result<LyricsRead> readLyricsFileAs(const QByteArray &path, const QByteArray &encodingName,
                                    const ExpectedFile *expected = nullptr);

// The lyrics of an audio file held in memory, as readLyricsFile gives them from the file.
Result<LyricsRead> readAudioLyricsBytes(const QByteArray &path, const QByteArray &bytes);

// The same from standard input (or any open stream), with the encoding detected when
// encodingName is empty. Its errors have no path.
Result<LyricsRead> readLyricsStream(int fd, const QByteArray &encodingName);

// Whether lines can be shown, their tags removed: none longer than maxShownLineLength.
Result<void> checkShownLines(const QByteArray &path, const QStringList &lines);

} // namespace tunovo
