#include "TextDecoding.h"

#include "LineSplitter.h"

#include <QStringDecoder>

#include <uchardet.h>

#include <cstring>
#include <memory>
#include <optional>

namespace tunovo {

namespace {

struct Mark
{
    QByteArrayView bytes;
    TextEncoding encoding;
};

// UTF-32LE's mark begins with UTF-16LE's, so it is looked for first.
const Mark marks[] = {
    { QByteArrayView("\xFF\xFE\x00\x00", 4), TextEncoding::Utf32LE },
    { QByteArrayView("\x00\x00\xFE\xFF", 4), TextEncoding::Utf32BE },
    { QByteArrayView("\xEF\xBB\xBF", 3), TextEncoding::Utf8 },
    { QByteArrayView("\xFF\xFE", 2), TextEncoding::Utf16LE },
    { QByteArrayView("\xFE\xFF", 2), TextEncoding::Utf16BE },
};

const Mark *markOf(QByteArrayView bytes)
{
    for (const Mark &mark : marks) {
        if (bytes.startsWith(mark.bytes))
            return &mark;
    }
    return nullptr;
}

qsizetype unitSize(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return 2;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        return 4;
    default:
        return 1;
    }
}

// Text without a mark is taken for UTF-16 only when zero bytes, which 8-bit text never holds,
// stand in the high-byte places of many code units (every ASCII character and line end) and
// hardly ever in the others (CJK characters such as U+4E00).
std::optional<TextEncoding> plainUtf16(QByteArrayView bytes)
{
    if (bytes.isEmpty() || !std::memchr(bytes.data(), 0, size_t(bytes.size())))
        return std::nullopt; // the usual case, found at memchr's speed
    const qsizetype units = bytes.size() / 2;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype unit = 0; unit < units; ++unit) {
        const bool evenZero = bytes[2 * unit] == 0;
        const bool oddZero = bytes[2 * unit + 1] == 0;
        if (evenZero && oddZero)
            return std::nullopt; // U+0000 is not text
        evenZeros += evenZero;
        oddZeros += oddZero;
    }
    const auto plainly = [units](qsizetype high, qsizetype low) {
        return high >= 2 && high * 64 >= units && low * 8 <= high;
    };
    if (plainly(oddZeros, evenZeros))
        return TextEncoding::Utf16LE;
    if (plainly(evenZeros, oddZeros))
        return TextEncoding::Utf16BE;
    return std::nullopt;
}

// UTF-8 whose last sequence is cut short by the end of the text still counts: a truncated
// download is better shown with one U+FFFD than wholly as GB18030. What the check decodes is kept,
// so a UTF-8 file is decoded once; a legacy file stops at the first slice with an error.
std::optional<QString> decodeIfUtf8(QByteArrayView bytes)
{
    // QString::fromUtf8 is the faster decoder but says nothing of errors. Every error it meets
    // becomes U+FFFD, so a result without one came from valid UTF-8 and is what the checking
    // decoder below would give (which would also drop a leading mark, hence the exception).
    if (!bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3))) {
        QString text = QString::fromUtf8(bytes);
        if (!text.contains(QChar::ReplacementCharacter))
            return text;
    }
    constexpr qsizetype sliceSize = 1024 * 1024;
    // Any mark has been dealt with by now: a U+FEFF here is part of the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *end = text.data();
    for (qsizetype start = 0; start < bytes.size(); start += sliceSize) {
        end =
            decoder.appendToBuffer(end, bytes.sliced(start, qMin(sliceSize, bytes.size() - start)));
        if (decoder.hasError())
            return std::nullopt;
    }
    text.truncate(end - text.constData());
    if (decoder.isValid() && !bytes.isEmpty()) {
        // Flushes a sequence cut short at the end into U+FFFD; the line end only pushes it out.
        QString tail = decoder.decode(QByteArrayView("\n", 1));
        if (tail.endsWith(QLatin1Char('\n')))
            tail.chop(1);
        text += tail;
    }
    return text;
}

// uchardet guesses wildly on short input, so only its naming of Big5 is taken at its word.
bool detectorSaysBig5(QByteArrayView bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector)
        return false;
    if (uchardet_handle_data(detector.get(), bytes.data(), size_t(bytes.size())) != 0)
        return false;
    uchardet_data_end(detector.get());
    const char *charset = uchardet_get_charset(detector.get());
    return charset && qstricmp(charset, "BIG5") == 0;
}

TextEncoding legacyEncoding(QByteArrayView bytes)
{
    return detectorSaysBig5(bytes) ? TextEncoding::Big5 : TextEncoding::Gb18030;
}

// Decodes in one call. A multi-byte sequence cut short by the end of the text comes out as U+FFFD
// instead of vanishing.
QString decodeWhole(QByteArrayView bytes, QStringDecoder decoder, qsizetype unit)
{
    QString text = decoder.decode(bytes);
    if (unit == 1) {
        // A line end is appended to flush the decoder; it may be taken into the broken sequence,
        // so only a line end that came out is taken off.
        QString tail = decoder.decode(QByteArrayView("\n", 1));
        if (tail.endsWith(QLatin1Char('\n')))
            tail.chop(1);
        text += tail;
    } else if (bytes.size() % unit != 0) {
        text += QChar::ReplacementCharacter;
    }
    return text;
}

// A surrogate without its pair is not a character: the tag passes would not match its line and
// no encoding could save it.
void replaceLoneSurrogates(QString &text)
{
    for (qsizetype at = firstLoneSurrogate(text); at >= 0; at = firstLoneSurrogate(text, at + 1))
        text[at] = QChar::ReplacementCharacter;
}

// Zero characters at the end are padding and go; text after one means this is not a text file.
Result<QString> withoutTrailingZeros(QString text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero < 0)
        return { std::move(text), {} };
    for (qsizetype i = zero; i < text.size(); ++i) {
        if (text.at(i) != QChar(0))
            return Result<QString>::failure(
                { ErrorKind::NotText, {}, QStringLiteral("It is not a text file") });
    }
    text.truncate(zero);
    return { std::move(text), {} };
}

Result<QString> decodeBody(QByteArrayView body, TextEncoding encoding)
{
    QString text = decodeWhole(
        body, QStringDecoder(encodingName(encoding), QStringDecoder::Flag::ConvertInitialBom),
        unitSize(encoding));
    if (unitSize(encoding) > 1)
        replaceLoneSurrogates(text);
    return withoutTrailingZeros(std::move(text));
}

} // namespace

const char *encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Utf16LE:
        return "UTF-16LE";
    case TextEncoding::Utf16BE:
        return "UTF-16BE";
    case TextEncoding::Utf32LE:
        return "UTF-32LE";
    case TextEncoding::Utf32BE:
        return "UTF-32BE";
    case TextEncoding::Gb18030:
        return "GB18030";
    case TextEncoding::Big5:
        return "Big5";
    }
    return "UTF-8";
}

TextEncoding detectEncoding(QByteArrayView bytes)
{
    if (const Mark *mark = markOf(bytes))
        return mark->encoding;
    if (const std::optional<TextEncoding> utf16 = plainUtf16(bytes))
        return *utf16;
    if (decodeIfUtf8(bytes))
        return TextEncoding::Utf8;
    return legacyEncoding(bytes);
}

Result<DecodedText> decodeText(QByteArrayView bytes)
{
    const auto decoded = [](TextEncoding encoding, Result<QString> text) {
        return Result<DecodedText> { { encoding, std::move(text.value) }, std::move(text.error) };
    };
    if (const Mark *mark = markOf(bytes))
        return decoded(mark->encoding,
                       decodeBody(bytes.sliced(mark->bytes.size()), mark->encoding));
    if (const std::optional<TextEncoding> utf16 = plainUtf16(bytes))
        return decoded(*utf16, decodeBody(bytes, *utf16));
    if (std::optional<QString> utf8 = decodeIfUtf8(bytes))
        return decoded(TextEncoding::Utf8, withoutTrailingZeros(std::move(*utf8)));
    // The detector must not see the padding.
    const qsizetype zero = bytes.indexOf('\0');
    const TextEncoding legacy = legacyEncoding(zero < 0 ? bytes : bytes.first(zero));
    return decoded(legacy, decodeBody(bytes, legacy));
}

Result<QString> decodeTextAs(QByteArrayView bytes, const QByteArray &encodingName)
{
    // Qt's own decoders drop their encoding's mark; the others never have one.
    QStringDecoder decoder(encodingName.constData());
    Q_ASSERT(decoder.isValid());
    qsizetype unit = 1;
    switch (QStringConverter::encodingForName(encodingName.constData())
                .value_or(QStringConverter::Utf8)) {
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
        unit = 2;
        break;
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        unit = 4;
        break;
    default:
        break;
    }
    QString text = decodeWhole(bytes, std::move(decoder), unit);
    replaceLoneSurrogates(text);
    return withoutTrailingZeros(std::move(text));
}

QStringList splitTextLines(const QString &text)
{
    return *splitTextLines(text, -1);
}

std::optional<QStringList> splitTextLines(const QString &text, qsizetype maxLines)
{
    QStringList lines;
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    bool tooMany = false;
    // No encoding read here uses CR or LF inside a character, so splitting the decoded text gives
    // the same lines as splitting the bytes first.
    splitLines(units, text.size(), [&](qsizetype start, qsizetype length) {
        if (tooMany || (maxLines >= 0 && lines.size() == maxLines)) {
            tooMany = true;
            return;
        }
        lines.append(text.sliced(start, length));
    });
    if (tooMany)
        return std::nullopt;
    return lines;
}

Result<DecodedLines> decodeLines(QByteArrayView bytes)
{
    Result<DecodedText> decoded = decodeText(bytes);
    return { { decoded.value.encoding, splitTextLines(decoded.value.text) },
             std::move(decoded.error) };
}

qsizetype firstLoneSurrogate(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (!unit.isSurrogate())
            continue;
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else
            return i;
    }
    return -1;
}

QString decodeFileName(QByteArrayView bytes)
{
    if (std::optional<QString> utf8 = decodeIfUtf8(bytes))
        return *utf8;
    const TextEncoding legacy = legacyEncoding(bytes);
    return decodeWhole(bytes, QStringDecoder(encodingName(legacy)), 1);
}

} // namespace tunovo
