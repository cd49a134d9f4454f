#include "LyricsFile.h"

#include "audio/AudioLyrics.h"
#include "text/FileReading.h"
#include "text/TextDecoding.h"

#include <QLocale>

namespace tunovo {

namespace {

QString englishNumber(qsizetype number)
{
    return QLocale(QLocale::English).toString(number);
}

// The lines are counted before they are made: a file of nothing but line ends would otherwise
// cost a string for each before it could be refused.
Result<LyricsRead> linesWithinLimit(const QByteArray &path, const QString &text,
                                    const char *encodingName, const DecodingLoss &loss)
{
    std::optional<QStringList> lines = splitTextLines(text, maxLyricsLines);
    if (!lines)
        return Error { ErrorKind::TooManyLines, path,
                       QStringLiteral("The file has too many lines for a lyrics file (the "
                                      "limit is %1)")
                           .arg(englishNumber(maxLyricsLines)),
                       path.isEmpty() };
    LyricsRead read;
    read.lines = std::move(*lines);
    read.encodingName = encodingName;
    read.zeroOffset = loss.zeroOffset;
    read.bytesAfterZero = loss.bytesAfterZero;
    read.lossOffset = loss.undecodableOffset;
    read.lossByte = loss.undecodableByte;
    read.encodingGuessed = loss.encodingGuessed;
    return read;
}

Result<LyricsRead> decodeDetected(const QByteArray &path, QByteArray bytes)
{
    const DecodedText decoded = decodeText(bytes);
    bytes = QByteArray(); // only the text is needed from here on
    return linesWithinLimit(path, decoded.text, encodingName(decoded.encoding), decoded.loss);
}

Result<LyricsRead> decodeNamed(const QByteArray &path, QByteArray bytes,
                               const QByteArray &encodingName)
{
    const NamedDecodedText decoded = decodeTextAs(bytes, encodingName);
    bytes = QByteArray();
    return linesWithinLimit(path, decoded.text, encodingName.constData(), decoded.loss);
}

qsizetype utf8Size(const QString &text)
{
    qsizetype size = 0;
    for (const QChar c : text)
        size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    return size;
}

Result<LyricsRead> linesOfEmbedded(const QByteArray &path, Result<EmbeddedLyrics> lyrics)
{
    if (!lyrics.ok())
        return std::move(lyrics).takeError();
    QString &text = lyrics.value().text;
    if (utf8Size(text) > maxLyricsFileSize)
        return Error { ErrorKind::TooLarge, path,
                       QStringLiteral("Its lyrics are too large for a lyrics file (the limit "
                                      "is %1)")
                           .arg(QLocale::c().formattedDataSize(maxLyricsFileSize, 0)) };
    DecodingLoss loss;
    loss.zeroOffset = text.indexOf(QChar(0));
    if (loss.zeroOffset >= 0)
        text.truncate(loss.zeroOffset);
    TUNOVO_TRY_ASSIGN(LyricsRead read,
                      linesWithinLimit(path, text, lyrics->encodingName.constData(), loss));
    read.fromAudio = true;
    return read;
}

} // namespace

Result<LyricsRead> readAudioLyricsBytes(const QByteArray &path, const QByteArray &bytes)
{
    return linesOfEmbedded(path, readEmbeddedLyrics(path, bytes));
}

Result<LyricsRead> readLyricsFile(const QByteArray &path, const ExpectedFile *expected)
{
    if (isAudioFileName(path))
        return linesOfEmbedded(path, readEmbeddedLyrics(path, expected));
    TUNOVO_TRY_ASSIGN(QByteArray bytes, readFileBytes(path, maxLyricsFileSize, expected));
    return decodeDetected(path, std::move(bytes));
}

Result<LyricsRead> readLyricsFileAs(const QByteArray &path, const QByteArray &encodingName,
                                    const ExpectedFile *expected)
{
    if (isAudioFileName(path))
        return linesOfEmbedded(path, readEmbeddedLyrics(path, expected));
    TUNOVO_TRY_ASSIGN(QByteArray bytes, readFileBytes(path, maxLyricsFileSize, expected));
    return decodeNamed(path, std::move(bytes), encodingName);
}

Result<LyricsRead> readLyricsStream(int fd, const QByteArray &encodingName)
{
    TUNOVO_TRY_ASSIGN(QByteArray bytes, readStreamBytes(fd, maxLyricsFileSize));
    if (encodingName.isEmpty())
        return decodeDetected({}, std::move(bytes));
    return decodeNamed({}, std::move(bytes), encodingName);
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
