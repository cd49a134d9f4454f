#include "LyricsFile.h"

#include "TRegExp.h"
#include "text/FilePaths.h"
#include "text/FileReading.h"
#include "text/TextDecoding.h"

#include <QLocale>

namespace tunovo {

namespace {

// The lines are counted before they are made: a file of nothing but line ends would otherwise
// cost a string for each before it could be refused.
Result<QStringList> linesWithinLimit(const QString &shownName, Result<QString> text)
{
    using R = Result<QStringList>;
    if (!text.ok())
        return R::failure(cannotOpenFile(shownName, text.error));
    std::optional<QStringList> lines = splitTextLines(text.value, maxLyricsLines);
    if (!lines)
        return R::failure(cannotOpenFile(
            shownName,
            QStringLiteral("The file has too many lines for a lyrics file (the limit is %1)")
                .arg(QLocale(QLocale::English).toString(maxLyricsLines))));
    return { std::move(*lines), {} };
}

} // namespace

Result<QStringList> readLyricsFile(const QByteArray &path)
{
    Result<QByteArray> bytes = readFileBytes(path, maxLyricsFileSize);
    if (!bytes.ok())
        return Result<QStringList>::failure(bytes.error);
    DecodedText decoded = decodeText(bytes.value);
    bytes.value = QByteArray(); // only the text is needed from here on
    return linesWithinLimit(displayPath(path), { std::move(decoded.text), {} });
}

Result<QStringList> readLyricsFileAs(const QByteArray &path, const QByteArray &encodingName)
{
    Result<QByteArray> bytes = readFileBytes(path, maxLyricsFileSize);
    if (!bytes.ok())
        return Result<QStringList>::failure(bytes.error);
    NamedDecodedText decoded = decodeTextAs(bytes.value, encodingName);
    bytes.value = QByteArray();
    return linesWithinLimit(displayPath(path), { std::move(decoded.text), {} });
}

Result<QStringList> readLyricsStream(int fd, const QByteArray &encodingName,
                                     const QString &shownName)
{
    Result<QByteArray> bytes = readStreamBytes(fd, maxLyricsFileSize, shownName);
    if (!bytes.ok())
        return Result<QStringList>::failure(bytes.error);
    if (!encodingName.isEmpty()) {
        NamedDecodedText decoded = decodeTextAs(bytes.value, encodingName);
        bytes.value = QByteArray();
        return linesWithinLimit(shownName, { std::move(decoded.text), {} });
    }
    DecodedText decoded = decodeText(bytes.value);
    bytes.value = QByteArray();
    return linesWithinLimit(shownName, { std::move(decoded.text), {} });
}

Result<void> checkShownLines(const QByteArray &path, const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).size() > maxShownLineLength)
            return Result<void>::failure(cannotOpenFile(
                path,
                QStringLiteral("Line %1 is too long for a lyrics file (the limit is %2 "
                               "characters)")
                    .arg(QLocale(QLocale::English).toString(i + 1),
                         QLocale(QLocale::English).toString(maxShownLineLength))));
    }
    return {};
}

void removeTimeTags(QStringList &lines, TRegExp &regExp)
{
    // The component is set up for the passes as the window's always was; the passes themselves go
    // through the matcher made for exactly these two patterns, which finds what it would.
    regExp.setGlobal(true);
    regExp.setPattern(shortTimeTagPattern);
    regExp.setIgnoreCase(true);
    regExp.setPattern(longTimeTagPattern);
    for (QString &line : lines)
        removeTimeTagsFromLine(line);
}

} // namespace tunovo
