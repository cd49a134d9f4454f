#include "TextDecoding.h"

#include "Decoders.h"
#include "DecodingLoss.h"
#include "EncodingDetection.h"
#include "LineSplitter.h"

#include <QStringDecoder>
#include <QSysInfo>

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

// Decodes body, which stands at bodyOffset in the input, up to its first zero unit.
DecodedText decodeBody(QByteArrayView body, qsizetype bodyOffset, TextEncoding encoding)
{
    DecodedText decoded;
    decoded.encoding = encoding;
    decoded.encodingName = encodingName(encoding);
    const qsizetype zero = firstZeroUnit(body, unitSize(encoding));
    if (zero >= 0) {
        decoded.loss.zeroOffset = bodyOffset + zero;
        decoded.loss.bytesAfterZero = nonZeroFrom(body, zero);
        body = body.first(zero);
    }
    decoded.text = decodeWhole(body, encoding);
    if (unitSize(encoding) > 1)
        replaceLoneSurrogates(decoded.text);
    findUndecodable(body, decoded.text, encodingName(encoding), bodyOffset, decoded.loss);
    return decoded;
}

// The mark that Qt's own decoder for the named encoding drops from the start of bytes, if any.
const Mark *droppedMark(QByteArrayView bytes, std::optional<QStringConverter::Encoding> named)
{
    const Mark *mark = markOf(bytes);
    if (!mark || !named)
        return nullptr;
    const TextEncoding found = mark->encoding;
    switch (*named) {
    case QStringConverter::Utf8:
        return found == TextEncoding::Utf8 ? mark : nullptr;
    case QStringConverter::Utf16:
        return found == TextEncoding::Utf16LE || found == TextEncoding::Utf16BE ? mark : nullptr;
    case QStringConverter::Utf16LE:
        return found == TextEncoding::Utf16LE ? mark : nullptr;
    case QStringConverter::Utf16BE:
        return found == TextEncoding::Utf16BE ? mark : nullptr;
    case QStringConverter::Utf32:
        return found == TextEncoding::Utf32LE || found == TextEncoding::Utf32BE ? mark : nullptr;
    case QStringConverter::Utf32LE:
        return found == TextEncoding::Utf32LE ? mark : nullptr;
    case QStringConverter::Utf32BE:
        return found == TextEncoding::Utf32BE ? mark : nullptr;
    default:
        return nullptr;
    }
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
    case TextEncoding::ShiftJis:
        return "Shift_JIS";
    case TextEncoding::EucKr:
        return "EUC-KR";
    case TextEncoding::Windows1252:
        return "windows-1252";
    case TextEncoding::Windows1250:
        return "windows-1250";
    case TextEncoding::Iso8859_2:
        return "ISO-8859-2";
    }
    return "UTF-8";
}

TextEncoding detectEncoding(QByteArrayView bytes)
{
    return *decodeText(bytes).encoding; // always detected here
}

DecodedText decodeText(QByteArrayView bytes)
{
    if (const Mark *mark = markOf(bytes))
        return decodeBody(bytes.sliced(mark->bytes.size()), mark->bytes.size(), mark->encoding);
    const qsizetype zero = firstZeroUnit(bytes, 1);
    if (const std::optional<GuessedEncoding> utf16 = unmarkedUtf16(bytes, zero)) {
        DecodedText decoded = decodeBody(bytes, 0, utf16->encoding);
        decoded.loss.encodingGuessed = utf16->guessed;
        return decoded;
    }

    DecodedText decoded;
    const QByteArrayView head = zero < 0 ? bytes : bytes.first(zero);
    decoded.loss.zeroOffset = zero;
    decoded.loss.bytesAfterZero = zero >= 0 && nonZeroFrom(bytes, zero);
    EightBitText eightBit = decodeEightBit(head);
    if (zero < 0 && bytes.size() % 2 == 0 && bytes.size() <= zeroFreeUtf16Limit) {
        // Text that also reads as UTF-16 made of common Chinese: where its 8-bit reading is
        // implausible too, it is UTF-16; where that is plain ASCII without a space or line end
        // (你好 is 60 4F 7D 59, `O}Y), it stays so, but as a guess.
        const bool implausible = eightBit.guessed || holdsControls(bytes);
        const std::optional<TextEncoding> utf16 =
            implausible || !holdsWhitespace(bytes) ? zeroFreeUtf16(bytes) : std::nullopt;
        if (utf16 && implausible) {
            decoded = decodeBody(bytes, 0, *utf16);
            decoded.loss.encodingGuessed = true;
            return decoded;
        }
        eightBit.guessed = eightBit.guessed || utf16;
    }
    decoded.loss.encodingGuessed = eightBit.guessed;
    decoded.encoding = eightBit.encoding;
    decoded.encodingName = encodingName(eightBit.encoding);
    decoded.text = std::move(eightBit.text);
    if (!eightBit.noReplacement)
        findUndecodable(head, decoded.text, decoded.encodingName.constData(), 0, decoded.loss);
    return decoded;
}

DecodedText decodeTextAs(QByteArrayView bytes, const QByteArray &encodingName)
{
    const std::optional<QStringConverter::Encoding> named =
        QStringConverter::encodingForName(encodingName.constData());
    qsizetype unit = 1;
    switch (named.value_or(QStringConverter::Utf8)) {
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
    DecodedText decoded;
    decoded.encodingName = encodingName;
    const qsizetype zero = firstZeroUnit(bytes, unit);
    decoded.loss.zeroOffset = zero;
    decoded.loss.bytesAfterZero = zero >= 0 && nonZeroFrom(bytes, zero);
    const QByteArrayView body = zero < 0 ? bytes : bytes.first(zero);
    // Qt's own decoders drop their encoding's mark; the others never have one.
    const Mark *mark = droppedMark(body, named);
    if (unit == 4) {
        bool bigEndian = mark ? mark->encoding == TextEncoding::Utf32BE
                              : *named == QStringConverter::Utf32BE ||
                (*named == QStringConverter::Utf32 && QSysInfo::ByteOrder == QSysInfo::BigEndian);
        decoded.text = decodeUtf32(body.sliced(mark ? mark->bytes.size() : 0), bigEndian);
    } else {
        QStringDecoder decoder(encodingName.constData());
        Q_ASSERT(decoder.isValid());
        decoded.text = decodeWhole(body, decoder, unit);
        replaceLoneSurrogates(decoded.text);
    }
    // The offsets are measured past a dropped mark, in the byte order it names.
    if (mark)
        findUndecodable(body.sliced(mark->bytes.size()), decoded.text,
                        tunovo::encodingName(mark->encoding), mark->bytes.size(), decoded.loss);
    else
        findUndecodable(body, decoded.text, encodingName.constData(), 0, decoded.loss);
    return decoded;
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
    // A valid UTF-8 name is the system's own spelling, and Save As maps what is shown back to
    // these bytes: the guess that short text is legacy Chinese by chance is for file contents.
    if (std::optional<QString> utf8 = decodeIfUtf8(bytes))
        return std::move(*utf8);
    return decodeEightBit(bytes).text;
}

} // namespace tunovo
