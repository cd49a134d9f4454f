// Arbitrary bytes as a lyrics file: decoded into lines and their time tags removed. Besides the
// sanitizers' checks it traps when a line keeps a line break, a zero or a lone surrogate, when the
// tag passes leave anything else than a plain scan for the two tag forms does, or when text taken
// for UTF-8 is not decoded as QString::fromUtf8 does and split by the line-end rules. Some inputs
// are also decoded behind a megabyte of ASCII, so that they straddle the edge of the slices the
// UTF-8 check works in.

#include "FuzzSupport.h"
#include "lyrics/LyricsFile.h"
#include "lyrics/TRegExp.h"
#include "lyrics/WindowTagPasses.h"
#include "text/TextDecoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringDecoder>

#include <cstring>

namespace {

using fuzz::check;

bool startsWithMark(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)) ||
        bytes.startsWith(QByteArrayView("\xFF\xFE", 2)) ||
        bytes.startsWith(QByteArrayView("\xFE\xFF", 2)) ||
        bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4));
}

// The lines of a text by another route than the product's: CR LF and lone CR become LF, one line
// end at the very end adds no line, and an empty text has none.
QStringList referenceLines(QString text)
{
    if (text.isEmpty())
        return {};
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// How many U+FFFD a cut-short sequence gives is the decoder's choice; that there is one is not.
QString withReplacementRunsJoined(QString text)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QChar::ReplacementCharacter && kept > 0 &&
            text.at(kept - 1) == QChar::ReplacementCharacter)
            continue;
        text[kept++] = text.at(i);
    }
    text.truncate(kept);
    return text;
}

QStringList withReplacementRunsJoined(const QStringList &lines)
{
    QStringList joined;
    for (const QString &line : lines)
        joined.append(withReplacementRunsJoined(line));
    return joined;
}

bool isPlainUtf8(QByteArrayView bytes)
{
    if (startsWithMark(bytes) || (!bytes.isEmpty() && std::memchr(bytes.data(), 0, bytes.size())))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString unused = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    tunovo::Result<tunovo::DecodedLines> decoded = tunovo::decodeLines(bytes);
    check(decoded.ok() || decoded.value.lines.isEmpty());
    for (const QString &line : decoded.value.lines) {
        check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        check(!line.contains(QChar(0)));
        check(!fuzz::hasLoneSurrogate(line));
    }

    const bool plainUtf8 = isPlainUtf8(bytes);
    if (plainUtf8) {
        const QString text = withReplacementRunsJoined(QString::fromUtf8(bytes));
        check(decoded.ok() && decoded.value.encoding == tunovo::TextEncoding::Utf8);
        check(withReplacementRunsJoined(decoded.value.lines) == referenceLines(text));

        // The same text behind ASCII that ends just before the UTF-8 check's 1 MiB slice edge.
        if (size > 0 && data[0] % 32 == 0) {
            constexpr qsizetype sliceSize = 1024 * 1024;
            const qsizetype shift = qsizetype(data[0] / 32) % qMin<qsizetype>(size, 16);
            const QByteArray padded = QByteArray(sliceSize - shift, 'a').append(bytes);
            const tunovo::Result<tunovo::DecodedLines> paddedLines = tunovo::decodeLines(padded);
            check(paddedLines.ok() && paddedLines.value.encoding == tunovo::TextEncoding::Utf8);
            QStringList expected =
                referenceLines(QString(sliceSize - shift, QLatin1Char('a')) + text);
            check(withReplacementRunsJoined(paddedLines.value.lines) == expected);
        }
    }

    const QStringList before = decoded.value.lines;
    tunovo::removeWindowTags(decoded.value.lines);
    check(decoded.value.lines.size() == before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        check(decoded.value.lines.at(i) == fuzz::referenceTagPasses(before.at(i)));
    return 0;
}
