#pragma once

#include "text/FileReading.h"
#include "text/Result.h"
#include "text/TextDecoding.h"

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
    DecodingLoss loss; // byte offsets in the file; for an audio file, only where a zero ended it
    bool fromAudio = false; // the lyrics inside an audio file, which is never written
};

// Where lyrics are read from, and how: a file, or an open stream (standard input) read to its end.
struct LyricsSource
{
    // The file at path; with expected, only that file (see readFileBytes()).
    LyricsSource(QByteArray path_, QByteArray encodingName_ = {},
                 const ExpectedFile *expected_ = nullptr)
        : path(std::move(path_))
        , encodingName(std::move(encodingName_))
        , expected(expected_)
    { }
    static LyricsSource ofStream(int fd, QByteArray encodingName = {})
    {
        LyricsSource source({}, std::move(encodingName));
        source.stream = fd;
        return source;
    }

    QByteArray path; // unless stream is set
    QByteArray encodingName; // empty: detected; audio files always say their own
    const ExpectedFile *expected = nullptr;
    int stream = -1;
};

// Reads the lyrics whole and decodes their lines, within the limits above. A file named as audio
// (isAudioFileName) gives the lyrics in its tags instead (readEmbeddedLyrics), as its lines within
// the same limits, the size counted in UTF-8; a zero in them ends them as in a file. Errors from a
// stream have no path.
Result<LyricsRead> readLyrics(const LyricsSource &source);

// The lyrics of an audio file held in memory, as readLyrics gives them from the file.
Result<LyricsRead> readAudioLyricsBytes(const QByteArray &path, const QByteArray &bytes);

// Whether lines can be shown, their tags removed: none longer than maxShownLineLength.
Result<void> checkShownLines(const QByteArray &path, const QStringList &lines);

} // namespace tunovo
