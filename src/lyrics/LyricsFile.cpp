#include "LyricsFile.h"

#include "TRegExp.h"
#include "text/FilePaths.h"
#include "text/FileReading.h"
#include "text/TextDecoding.h"

#include <QLocale>

namespace tunovo {

namespace {

void removeMatches(QStringList &lines, const TRegExp &regExp)
{
    for (QString &line : lines) {
        const QList<TMatch> matches = regExp.Execute(line);
        // From the right, so the positions of the matches still to remove stay valid.
        for (auto match = matches.crbegin(); match != matches.crend(); ++match)
            line.remove(match->FirstIndex, match->Length);
    }
}

// The lines are counted before they are made: a file of nothing but line ends would otherwise
// cost a string for each before it could be refused.
Result<QStringList> linesWithinLimit(const QString &shownName, Result<QString> text)
{
    using R = Result<QStringList>;
    if (!text.ok())
        return R::failure(cannotOpenFile(shownName, text.error));
    if (countTextLines(text.value) > maxLyricsLines)
        return R::failure(cannotOpenFile(
            shownName,
            QStringLiteral("The file has too many lines for a lyrics file (the limit is %1)")
                .arg(QLocale(QLocale::English).toString(maxLyricsLines))));
    return { splitTextLines(text.value), {} };
}

} // namespace

Result<QStringList> readLyricsFile(const QByteArray &path)
{
    Result<QByteArray> bytes = readFileBytes(path, maxLyricsFileSize);
    if (!bytes.ok())
        return Result<QStringList>::failure(bytes.error);
    Result<DecodedText> decoded = decodeText(bytes.value);
    bytes.value = QByteArray(); // only the text is needed from here on
    return linesWithinLimit(displayPath(path),
                            { std::move(decoded.value.text), std::move(decoded.error) });
}

Result<QStringList> readLyricsFileAs(const QByteArray &path, const QByteArray &encodingName)
{
    Result<QByteArray> bytes = readFileBytes(path, maxLyricsFileSize);
    if (!bytes.ok())
        return Result<QStringList>::failure(bytes.error);
    Result<QString> decoded = decodeTextAs(bytes.value, encodingName);
    bytes.value = QByteArray();
    return linesWithinLimit(displayPath(path), std::move(decoded));
}

Result<QStringList> readLyricsStream(int fd, const QByteArray &encodingName,
                                     const QString &shownName)
{
    Result<QByteArray> bytes = readStreamBytes(fd, maxLyricsFileSize, shownName);
    if (!bytes.ok())
        return Result<QStringList>::failure(bytes.error);
    if (!encodingName.isEmpty()) {
        Result<QString> decoded = decodeTextAs(bytes.value, encodingName);
        bytes.value = QByteArray();
        return linesWithinLimit(shownName, std::move(decoded));
    }
    Result<DecodedText> decoded = decodeText(bytes.value);
    bytes.value = QByteArray();
    return linesWithinLimit(shownName, { std::move(decoded.value.text), std::move(decoded.error) });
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
    regExp.setGlobal(true);
    regExp.setPattern(shortTimeTagPattern);
    regExp.setIgnoreCase(true);
    removeMatches(lines, regExp);
    regExp.setPattern(longTimeTagPattern);
    removeMatches(lines, regExp);
}

} // namespace tunovo
