#include "LyricsFile.h"

#include "TRegExp.h"
#include "text/FileReading.h"
#include "text/TextDecoding.h"

#include <QLocale>

namespace tunovo {

namespace {

Result<QStringList> linesWithinLimit(const QByteArray &path, Result<QString> text)
{
    using R = Result<QStringList>;
    if (!text.ok())
        return R::failure(cannotOpenFile(path, text.error));
    std::optional<QStringList> lines = splitTextLines(text.value, maxLyricsLines);
    if (!lines)
        return R::failure(cannotOpenFile(
            path,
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
    Result<DecodedText> decoded = decodeText(bytes.value);
    bytes.value = QByteArray(); // only the text is needed from here on
    return linesWithinLimit(path, { std::move(decoded.value.text), std::move(decoded.error) });
}

Result<QStringList> readLyricsFileAs(const QByteArray &path, const QByteArray &encodingName)
{
    Result<QByteArray> bytes = readFileBytes(path, maxLyricsFileSize);
    if (!bytes.ok())
        return Result<QStringList>::failure(bytes.error);
    Result<QString> decoded = decodeTextAs(bytes.value, encodingName);
    bytes.value = QByteArray();
    return linesWithinLimit(path, std::move(decoded));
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
