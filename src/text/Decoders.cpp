#include "Decoders.h"

namespace tunovo {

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

// UTF-8 whose last sequence is cut short by the end of the text still counts: a truncated
// download is better shown with one U+FFFD than wholly as GB18030. What the check decodes is kept,
// so a UTF-8 file is decoded once; a legacy file stops at the first slice with an error.
std::optional<QString> decodeIfUtf8(QByteArrayView bytes, bool *noReplacement)
{
    // QString::fromUtf8 is the faster decoder but says nothing of errors. Every error it meets
    // becomes U+FFFD, so a result without one came from valid UTF-8 and is what the checking
    // decoder below would give (which would also drop a leading mark, hence the exception).
    if (!bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3))) {
        QString text = QString::fromUtf8(bytes);
        if (!text.contains(QChar::ReplacementCharacter)) {
            if (noReplacement)
                *noReplacement = true;
            return text;
        }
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

// Decodes in one call. A multi-byte sequence cut short by the end of the text comes out as U+FFFD
// instead of vanishing.
QString decodeWhole(QByteArrayView bytes, QStringDecoder &decoder, qsizetype unit)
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

// Qt's UTF-32 decoder turns a code point past U+10FFFF into a zero and lone surrogates, so UTF-32
// is decoded here: a unit that is no character, or is cut short, becomes U+FFFD.
QString decodeUtf32(QByteArrayView bytes, bool bigEndian)
{
    QString text;
    text.reserve(bytes.size() / 4 + 1);
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4) {
        const auto byte = [bytes, at](qsizetype i) { return char32_t(uchar(bytes[at + i])); };
        const char32_t c = bigEndian ? byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3)
                                     : byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
        if (c > 0x10FFFF || QChar::isSurrogate(c)) {
            text += QChar::ReplacementCharacter;
        } else if (QChar::requiresSurrogates(c)) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(char16_t(c));
        }
    }
    if (bytes.size() % 4 != 0)
        text += QChar::ReplacementCharacter;
    return text;
}

QString decodeWhole(QByteArrayView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf32LE || encoding == TextEncoding::Utf32BE)
        return decodeUtf32(bytes, encoding == TextEncoding::Utf32BE);
    QStringDecoder decoder(encodingName(encoding), QStringDecoder::Flag::ConvertInitialBom);
    return decodeWhole(bytes, decoder, unitSize(encoding));
}

} // namespace tunovo
