// Arbitrary bytes as a lyrics file: decoded into lines and their time tags removed. Besides the
// sanitizers' checks it traps when a line keeps a line break, a zero or a lone surrogate, when the
// tag passes leave anything else than a plain scan for the two tag forms does, when text taken for
// UTF-8 is not decoded as QString::fromUtf8 does and split by the line-end rules, when 8-bit text
// does not end at its first zero byte, or when the reported undecodable byte is not where a U+FFFD
// came from, or when what follows the zero is misreported. Valid UTF-8 may only give way to a
// legacy reading of common characters, or to UTF-16 when it holds controls or looked like chance;
// either is a guess, and a text with a mark never is. Some inputs are also decoded behind a
// megabyte of ASCII, so that they straddle the edge of the slices the UTF-8 check works in, and
// some with an encoding named instead of detected.

#include "FuzzSupport.h"
#include "lyrics/LyricsFile.h"
#include "lyrics/WindowTagPasses.h"
#include "text/CommonHanzi.h"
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

bool holdsControls(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        if ((uchar(byte) < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F)
            return true;
    }
    return false;
}

// What a legacy reading that beat valid UTF-8 is made of.
bool onlyCommonCharacters(const QStringList &lines)
{
    for (const QString &line : lines) {
        for (const QChar unit : line) {
            const char16_t c = unit.unicode();
            check(c != QChar::ReplacementCharacter);
            if (c >= 0x80 && !tunovo::isCommonHanzi(c) && !(c >= 0x2010 && c <= 0x2027) &&
                !(c >= 0x3000 && c <= 0x301F) && !(c >= 0xFF01 && c <= 0xFF5E) && c != 0xB7)
                return false;
        }
    }
    return true;
}

bool holdsReplacement(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.contains(QChar::ReplacementCharacter))
            return true;
    }
    return false;
}

// The loss reported for text decoded from bytes: a zero byte where the text ended, an
// undecodable byte only where some U+FFFD came out.
void checkLoss(QByteArrayView bytes, const tunovo::DecodingLoss &loss, bool replacementOut)
{
    bool nonZeroAfter = false;
    if (loss.zeroOffset >= 0) {
        check(loss.zeroOffset < bytes.size() && bytes[loss.zeroOffset] == 0);
        for (qsizetype i = loss.zeroOffset; i < bytes.size() && !nonZeroAfter; ++i)
            nonZeroAfter = bytes[i] != 0;
    }
    check(loss.bytesAfterZero == nonZeroAfter);
    if (loss.undecodableOffset >= 0) {
        check(replacementOut);
        check(loss.undecodableOffset < bytes.size());
        check(quint8(bytes[loss.undecodableOffset]) == loss.undecodableByte);
        check(loss.zeroOffset < 0 || loss.undecodableOffset < loss.zeroOffset);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const tunovo::DecodedText decoded = tunovo::decodeText(bytes);
    const QStringList lines = tunovo::splitTextLines(decoded.text);
    for (const QString &line : lines) {
        check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        check(!line.contains(QChar(0)));
        check(!fuzz::hasLoneSurrogate(line));
    }
    checkLoss(bytes, decoded.loss, holdsReplacement(lines));
    using tunovo::TextEncoding;
    const bool eightBit = decoded.encoding == TextEncoding::Gb18030 ||
        decoded.encoding == TextEncoding::Big5 || decoded.encoding == TextEncoding::ShiftJis ||
        decoded.encoding == TextEncoding::EucKr || decoded.encoding == TextEncoding::Windows1252 ||
        decoded.encoding == TextEncoding::Windows1250 ||
        decoded.encoding == TextEncoding::Iso8859_2 ||
        (decoded.encoding == TextEncoding::Utf8 && !startsWithMark(bytes));
    if (eightBit)
        check(decoded.loss.zeroOffset == bytes.indexOf('\0'));
    if (startsWithMark(bytes))
        check(!decoded.loss.encodingGuessed);

    if (isPlainUtf8(bytes)) {
        if (decoded.encoding == TextEncoding::Utf8) {
            const QString text = withReplacementRunsJoined(QString::fromUtf8(bytes));
            check(withReplacementRunsJoined(lines) == referenceLines(text));
        } else if (eightBit) {
            check(size <= 4096 && onlyCommonCharacters(lines));
            check(decoded.loss.encodingGuessed);
        } else {
            check(decoded.encoding == TextEncoding::Utf16LE ||
                  decoded.encoding == TextEncoding::Utf16BE);
            // Where it holds controls, or where its valid UTF-8 looked like chance.
            check(decoded.loss.encodingGuessed && (holdsControls(bytes) || size <= 4096));
        }

        // The same text behind ASCII that ends just before the UTF-8 check's 1 MiB slice edge.
        if (size > 0 && data[0] % 32 == 0) {
            constexpr qsizetype sliceSize = 1024 * 1024;
            const qsizetype shift = qsizetype(data[0] / 32) % qMin<qsizetype>(size, 16);
            const QByteArray padded = QByteArray(sliceSize - shift, 'a').append(bytes);
            const tunovo::DecodedText paddedText = tunovo::decodeText(padded);
            const QStringList paddedLines = tunovo::splitTextLines(paddedText.text);
            check(paddedText.encoding == TextEncoding::Utf8);
            QStringList expected =
                referenceLines(QString(sliceSize - shift, QLatin1Char('a')) +
                               withReplacementRunsJoined(QString::fromUtf8(bytes)));
            check(withReplacementRunsJoined(paddedLines) == expected);
        }
    }

    // The encoding named instead of detected, as --from-encoding does it.
    if (size > 0 && data[0] % 8 == 1) {
        static const char *const names[] = { "GB18030", "Big5", "UTF-16LE", "UTF-16", "UTF-8" };
        const QByteArray name = names[(data[0] / 8) % 5];
        const tunovo::DecodedText named = tunovo::decodeTextAs(bytes, name);
        check(!named.text.contains(QChar(0)) && !fuzz::hasLoneSurrogate(named.text));
        checkLoss(bytes, named.loss, named.text.contains(QChar::ReplacementCharacter));
    }

    QStringList cleaned = lines;
    tunovo::removeWindowTags(cleaned);
    check(cleaned.size() == lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        check(cleaned.at(i) == fuzz::referenceTagPasses(lines.at(i)));
    return 0;
}
