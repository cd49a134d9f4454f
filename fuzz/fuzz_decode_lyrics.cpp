// Arbitrary bytes as a lyrics file: decoded into lines, their time tags removed, and decoded again
// as a file name. Besides the sanitizers' checks it traps when a line keeps a line break or a NUL,
// when tag removal lengthens a line, or when text taken for UTF-8 is not decoded as
// QString::fromUtf8 does (bad bytes as U+FFFD) and split by the line-end rules.

#include "lyrics/LyricsFile.h"
#include "lyrics/TRegExp.h"
#include "text/TextDecoding.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool startsWithMark(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)) ||
        bytes.startsWith(QByteArrayView("\xFF\xFE", 2)) ||
        bytes.startsWith(QByteArrayView("\xFE\xFF", 2));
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

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    tunovo::DecodedLines decoded = tunovo::decodeLines(bytes).value;
    for (const QString &line : decoded.lines) {
        check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        check(!line.contains(QChar(0)));
    }

    // Taken for UTF-8 as the detector does it: no mark, no NUL, no error from Qt's decoder, which
    // also lets through a sequence cut short by the end.
    const bool noNul = size == 0 || std::memchr(data, 0, size) == nullptr;
    const bool plainUtf8 = !startsWithMark(bytes) && noNul && [&] {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString unused = decoder.decode(bytes);
        return !decoder.hasError();
    }();
    if (plainUtf8) {
        const QString text = withReplacementRunsJoined(QString::fromUtf8(bytes));
        check(decoded.encoding == tunovo::TextEncoding::Utf8);
        check(withReplacementRunsJoined(decoded.lines) == referenceLines(text));
        check(withReplacementRunsJoined(tunovo::decodeText(bytes).value.text) == text);
    } else {
        (void)tunovo::decodeText(bytes);
    }

    // Kept from one input to the next, as the window keeps its one component across loads.
    static TRegExp regExp;
    const QStringList before = decoded.lines;
    tunovo::removeTimeTags(decoded.lines, regExp);
    check(decoded.lines.size() == before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        check(decoded.lines.at(i).size() <= before.at(i).size());
        if (!before.at(i).contains(QLatin1Char('[')))
            check(decoded.lines.at(i) == before.at(i));
    }
    return 0;
}
