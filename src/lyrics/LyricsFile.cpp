/*
 * Reads lyrics from a file, standard input or the tags of an audio file into decoded lines, and
 * refuses text past the size, line-count and line-length limits. Every source ends in
 * linesWithinLimit: linesOfBytes decodes raw bytes in the named or detected encoding,
 * linesOfEmbedded checks embedded text by its UTF-8 size and cuts it at a zero, and the split into
 * lines gives up once the line limit is passed. Errors carry the path, which is empty for a
 * stream.
 */
#include "LyricsFile.h"

#include "audio/AudioLyrics.h"
#include "text/FileReading.h"
#include "text/TextDecoding.h"

#include <QLocale>

namespace tunovo {

namespace {

QString englishNumber(qsizetype number)
{
    // English grouping whatever the locale, so 100000 reads as 100,000.
    return QLocale(QLocale::English).toString(number);
}

// The lines are counted before they are made: a file of nothing but line ends would otherwise
// cost a string for each before it could be refused.
Result<LyricsRead> linesWithinLimit(const QByteArray &path, DecodedText decoded)
{
    std::optional<QStringList> lines = splitTextLines(decoded.text, maxLyricsLines);
    // No list means the text has more than maxLyricsLines lines; the error's last field is set
    // only when the path is empty, as for a stream.
    if (!lines)
        return Error { ErrorKind::TooManyLines, path,
                       QStringLiteral("The file has too many lines for a lyrics file (the "
                                      "limit is %1)")
                           .arg(englishNumber(maxLyricsLines)),
                       path.isEmpty() };
    decoded.text = QString(); // only the lines are needed from here on
    return LyricsRead { std::move(*lines), std::move(decoded.encodingName), decoded.loss, false };
}

qsizetype utf8Size(const QString &text)
{
    qsizetype size = 0;
    // UTF-8 bytes per UTF-16 unit: below 0x80 one, below 0x800 two, others three; each half of a
    // surrogate pair counts two, the four its character takes.
    for (const QChar c : text)
        size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    return size;
}

Result<LyricsRead> linesOfEmbedded(const QByteArray &path, Result<EmbeddedLyrics> lyrics)
{
    TUNOVO_TRY_ASSIGN(EmbeddedLyrics embedded, std::move(lyrics));
    if (utf8Size(embedded.text) > maxLyricsFileSize)
        return Error { ErrorKind::TooLarge, path,
                       QStringLiteral("Its lyrics are too large for a lyrics file (the limit "
                                      "is %1)")
                           .arg(QLocale::c().formattedDataSize(maxLyricsFileSize, 0)) };
    DecodedText decoded;
    // The offset of the first zero, or -1. The text from it on is dropped, as a zero ends a file's
    // lyrics.
    decoded.loss.zeroOffset = embedded.text.indexOf(QChar(0));
    if (decoded.loss.zeroOffset >= 0)
        embedded.text.truncate(decoded.loss.zeroOffset);
    decoded.text = std::move(embedded.text);
    decoded.encodingName = std::move(embedded.encodingName);
    TUNOVO_TRY_ASSIGN(LyricsRead read, linesWithinLimit(path, std::move(decoded)));
    read.fromAudio = true;
    return read;
}

// In the encoding named, or detected.
Result<LyricsRead> linesOfBytes(const QByteArray &path, QByteArray bytes,
                                const QByteArray &encodingName)
{
    DecodedText text =
        encodingName.isEmpty() ? decodeText(bytes) : decodeTextAs(bytes, encodingName);
    bytes = QByteArray(); // only the text is needed from here on
    return linesWithinLimit(path, std::move(text));
}

} // namespace

Result<LyricsRead> readAudioLyricsBytes(const QByteArray &path, const QByteArray &bytes)
{
    return linesOfEmbedded(path, readEmbeddedLyrics(path, bytes));
}

Result<LyricsRead> readLyrics(const LyricsSource &source)
{
    if (source.stream >= 0) {
        TUNOVO_TRY_ASSIGN(QByteArray bytes, readStreamBytes(source.stream, maxLyricsFileSize));
        return linesOfBytes({}, std::move(bytes), source.encodingName);
    }
    // Chosen by the file name alone; encodingName is not passed, as audio files say their own.
    if (isAudioFileName(source.path))
        return linesOfEmbedded(source.path, readEmbeddedLyrics(source.path, source.expected));
    TUNOVO_TRY_ASSIGN(QByteArray bytes,
                      readFileBytes(source.path, maxLyricsFileSize, source.expected));
    return linesOfBytes(source.path, std::move(bytes), source.encodingName);
}

Result<void> checkShownLines(const QByteArray &path, const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).size() > maxShownLineLength)
            return Error { ErrorKind::LineTooLong, path,
                           QStringLiteral("Line %1 is too long for a lyrics file (the limit is %2 "
                                          "characters)")
                               .arg(englishNumber(i + 1), englishNumber(maxShownLineLength)) };
    }
    return {};
}

} // namespace tunovo
