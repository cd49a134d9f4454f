// Arbitrary bytes as an audio file held in memory, read for its lyrics through TagLib as a file of
// that kind would be: the first byte picks the extension, the rest is the file. Besides the
// sanitizers' checks it traps when the reading fails with another kind of error than the ones an
// audio file can give, or when the lyrics it gives are not lines as a lyrics file's are.

#include "FuzzSupport.h"
#include "lyrics/LyricsFile.h"

#include <QByteArray>

namespace {

using fuzz::check;

bool isAudioError(tunovo::ErrorKind kind)
{
    using tunovo::ErrorKind;
    return kind == ErrorKind::NotAudio || kind == ErrorKind::NoLyrics ||
        kind == ErrorKind::TooLarge || kind == ErrorKind::TooManyLines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char *const names[] = { "a.mp3", "a.flac", "a.ogg",  "a.opus", "a.spx",
                                         "a.m4a", "a.wav",  "a.aiff", "a.ape",  "a.wv",
                                         "a.mpc", "a.wma",  "a.OGA",  "a.Mp4",  "a.aif" };
    const QByteArray name = names[data[0] % (sizeof names / sizeof *names)];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const tunovo::Result<tunovo::LyricsRead> read = tunovo::readAudioLyricsBytes(name, bytes);
    if (!read.ok()) {
        check(isAudioError(read.error().kind) && read.error().path == name &&
              !read.error().reason.isEmpty());
        return 0;
    }
    check(read.value().fromAudio);
    // The tag's own encoding, or the legacy one its bytes were read in: nothing else.
    const QByteArray &encoding = read.value().encodingName;
    check(encoding == "UTF-8" || encoding == "UTF-16" || encoding == "ISO-8859-1" ||
          encoding == "GB18030" || encoding == "Big5");
    check(read.value().lines.size() <= tunovo::maxLyricsLines);
    bool blank = true;
    for (const QString &line : read.value().lines) {
        check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        check(!line.contains(QChar(0)));
        blank = blank && line.trimmed().isEmpty();
    }
    // Lyrics of nothing but white space are no lyrics, unless a zero cut them short.
    check(!blank || read->loss.zeroOffset >= 0);
    return 0;
}
