/*
 * Reads embedded lyrics from an audio file or from its bytes in memory, both ending in
 * readStream(): the kind comes from the name, the stream is capped at maxAudioTagBytes, and the
 * named kind is tried first. Each failure maps to its own ErrorKind, checked in a fixed order.
 */
#include "AudioLyrics.h"

#include "AudioKinds.h"
#include "FoundLyrics.h"
#include "TagLibStreams.h"

#include "text/FileReading.h"
#include "text/SystemText.h"

#include <taglib/tbytevectorstream.h>

#include <QLocale>

#include <sys/stat.h>

namespace tunovo {

namespace {

using audio::Kind;

Result<EmbeddedLyrics> readStream(const QByteArray &path, Kind named, TagLib::IOStream &source)
{
    audio::silenceTagLib();
    audio::BoundedStream stream(source, path.constData(), maxAudioTagBytes);
    audio::Found found;
    // The kind its name says first; a file misnamed as another kind of audio still reads.
    bool read = audio::readAs(named, stream, found);
    // Falls back through every other kind in enumeration order, Mpeg to Asf, stopping at the first
    // that reads or when the cap is reached.
    for (int other = 0; !read && !stream.exhausted() && other <= int(Kind::Asf); ++other) {
        if (Kind(other) != named)
            read = audio::readAs(Kind(other), stream, found);
    }
    // Checked before read: once the cap was hit the result is TooLarge, even when a kind did read.
    if (stream.exhausted())
        return Error { ErrorKind::TooLarge, path,
                       QStringLiteral("Its tags are too large or too damaged to read (they may "
                                      "take at most %1)")
                           .arg(QLocale::c().formattedDataSize(maxAudioTagBytes, 0)) };
    // The message names the kind the extension claimed, though every kind was tried.
    if (!read)
        return Error { ErrorKind::NotAudio, path,
                       QStringLiteral("It is damaged or not an audio file: its content is "
                                      "not that of %1 audio")
                           .arg(audio::kindName(named)) };
    std::optional<EmbeddedLyrics> chosen = audio::chooseLyrics(found);
    if (!chosen)
        return Error { ErrorKind::NoLyrics, path, QStringLiteral("It holds no lyrics") };
    return std::move(*chosen);
}

} // namespace

bool isAudioFileName(QByteArrayView path)
{
    return audio::kindOfName(path).has_value();
}

Result<EmbeddedLyrics> readEmbeddedLyrics(const QByteArray &path, const ExpectedFile *expected)
{
    const std::optional<Kind> kind = audio::kindOfName(path);
    // The name is checked before anything is opened.
    if (!kind)
        return Error { ErrorKind::NotAudio, path, QStringLiteral("It is not an audio file") };
    // The same checked open as a lyrics file's: regular files only, the one the walk saw.
    struct stat status
    { };
    TUNOVO_TRY_ASSIGN(const int fd, openRegularFile(path, expected, status));
    audio::FileReadStream stream(fd, long(status.st_size), path.constData());
    Result<EmbeddedLyrics> lyrics = readStream(path, *kind, stream);
    // A read error on the file overrides readStream()'s result, so that it is reported as
    // Unreadable rather than as whatever the readers made of the bytes they did not get.
    if (stream.failed() != 0)
        return Error { ErrorKind::Unreadable, path, systemErrorText(stream.failed()) };
    return lyrics;
}

Result<EmbeddedLyrics> readEmbeddedLyrics(const QByteArray &path, const QByteArray &bytes)
{
    const std::optional<Kind> kind = audio::kindOfName(path);
    if (!kind)
        return Error { ErrorKind::NotAudio, path, QStringLiteral("It is not an audio file") };
    // No file is opened: path only chooses the kind and names the errors.
    TagLib::ByteVectorStream stream(
        TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size())));
    return readStream(path, *kind, stream);
}

} // namespace tunovo
