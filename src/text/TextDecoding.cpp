#include "TextDecoding.h"

#include "LineSplitter.h"

#include <QStringDecoder>

#include <uchardet.h>

#include <cstring>
#include <memory>

namespace tunovo {

namespace {

constexpr char utf8Mark[] = "\xEF\xBB\xBF";
constexpr char utf16LEMark[] = "\xFF\xFE";
constexpr char utf16BEMark[] = "\xFE\xFF";

bool startsWith(QByteArrayView bytes, const char *mark)
{
    return bytes.startsWith(QByteArrayView(mark, qsizetype(std::strlen(mark))));
}

qsizetype markLength(QByteArrayView bytes)
{
    if (startsWith(bytes, utf8Mark))
        return 3;
    if (startsWith(bytes, utf16LEMark) || startsWith(bytes, utf16BEMark))
        return 2;
    return 0;
}

bool isUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

// A sequence cut short by the end of the text still counts as UTF-8: a truncated download is better
// shown with one U+FFFD than wholly as GB18030.
bool isValidUtf8(QByteArrayView bytes)
{
    // In slices, so that a large file needs no second copy and a legacy one stops at its first
    // Chinese character.
    constexpr qsizetype sliceSize = 1024 * 1024;
    QStringDecoder decoder(QStringDecoder::Utf8);
    for (qsizetype start = 0; start < bytes.size(); start += sliceSize) {
        // decode() is lazy: the conversion runs only when its result becomes a QString.
        const QString decoded =
            decoder.decode(bytes.sliced(start, qMin(sliceSize, bytes.size() - start)));
        if (decoder.hasError())
            return false;
    }
    return true;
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

QByteArrayView upToFirstNul(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return bytes;
    const auto nul = static_cast<const char *>(std::memchr(bytes.data(), 0, size_t(bytes.size())));
    return nul ? bytes.first(nul - bytes.data()) : bytes;
}

// Decodes in one call. A line end is appended and taken off again so that a multi-byte sequence
// cut short by the end of the text still comes out as U+FFFD instead of vanishing.
QString decodeWhole(QByteArrayView bytes, TextEncoding encoding)
{
    QStringDecoder decoder(encodingName(encoding));
    QString text = decoder.decode(bytes);
    if (!isUtf16(encoding)) {
        // The decoder may take the line end into the broken sequence, so only a line end that
        // came out is taken off.
        QString tail = decoder.decode(QByteArrayView("\n", 1));
        if (tail.endsWith(QLatin1Char('\n')))
            tail.chop(1);
        text += tail;
    } else if (bytes.size() % 2 != 0) {
        text += QChar::ReplacementCharacter;
    }
    return text;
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
    case TextEncoding::Gb18030:
        return "GB18030";
    case TextEncoding::Big5:
        return "Big5";
    }
    return "UTF-8";
}

TextEncoding detectEncoding(QByteArrayView bytes)
{
    if (startsWith(bytes, utf8Mark))
        return TextEncoding::Utf8;
    if (startsWith(bytes, utf16LEMark))
        return TextEncoding::Utf16LE;
    if (startsWith(bytes, utf16BEMark))
        return TextEncoding::Utf16BE;
    if (isValidUtf8(bytes))
        return TextEncoding::Utf8;
    return detectorSaysBig5(bytes) ? TextEncoding::Big5 : TextEncoding::Gb18030;
}

DecodedText decodeLines(QByteArrayView bytes)
{
    DecodedText result;
    const qsizetype mark = markLength(bytes);
    QByteArrayView body = bytes.sliced(mark);
    if (mark > 0) {
        result.encoding = detectEncoding(bytes);
        // The NUL rule is for 8-bit text: a UTF-16 file is full of zero bytes.
        if (!isUtf16(result.encoding))
            body = upToFirstNul(body);
    } else {
        body = upToFirstNul(body);
        result.encoding = detectEncoding(body);
    }

    QString text = decodeWhole(body, result.encoding);
    if (isUtf16(result.encoding)) {
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
    }
    // Legacy Chinese encodings never use CR or LF inside a character, so splitting the decoded text
    // gives the same lines as splitting the bytes first.
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    splitLines(units, text.size(), [&](qsizetype start, qsizetype length) {
        result.lines.append(text.sliced(start, length));
    });
    return result;
}

QString decodeText(QByteArrayView bytes)
{
    const TextEncoding encoding = detectEncoding(bytes);
    return decodeWhole(bytes.sliced(markLength(bytes)), encoding);
}

} // namespace tunovo
