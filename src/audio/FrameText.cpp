#include "FrameText.h"

#include "text/CommonHanzi.h"
#include "text/TextDecoding.h"

#include <QStringDecoder>

#include <algorithm>

namespace tunovo::audio {

namespace {

// A legacy reading of Latin-1 bytes is taken only when most of what it makes of the high bytes
// is common Chinese: real Latin-1 text ("fæðing") makes rare characters or undecodable bytes.
bool readsAsCommonChinese(const QString &text)
{
    qsizetype common = 0;
    qsizetype other = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (c < 0x80)
            continue;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const bool punctuation = (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF) ||
            (c >= 0x2010 && c <= 0x2027);
        ++((isCommonHanzi(c) || punctuation) ? common : other);
    }
    return common > 0 && common >= 2 * other;
}

EmbeddedLyrics fromLatin1Frame(const TagLib::String &text)
{
    const QByteArray bytes = latin1Bytes(text);
    QByteArray encoding = latin1FrameEncoding(bytes);
    return { decodedAs(bytes, encoding), std::move(encoding) };
}

} // namespace

QString fromTagLib(const TagLib::String &text)
{
    const std::string utf8 = text.to8Bit(true);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QByteArray latin1Bytes(const TagLib::String &text)
{
    const TagLib::ByteVector raw = text.data(TagLib::String::Latin1);
    return QByteArray(raw.data(), qsizetype(raw.size()));
}

// Bytes that are not plain ASCII go through the same detection as a file's, and a legacy Chinese
// reading wins if it is whole and made of common characters.
QByteArray legacyChineseEncoding(QByteArrayView bytes)
{
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return {};
    const DecodedText decoded = decodeText(bytes);
    if ((decoded.encoding == TextEncoding::Gb18030 || decoded.encoding == TextEncoding::Big5) &&
        decoded.loss.undecodableOffset < 0 && decoded.loss.zeroOffset < 0 &&
        readsAsCommonChinese(decoded.text))
        return decoded.encodingName;
    return {};
}

QByteArray latin1FrameEncoding(QByteArrayView bytes)
{
    QByteArray legacy = legacyChineseEncoding(bytes);
    return legacy.isEmpty() ? QByteArrayLiteral("ISO-8859-1") : legacy;
}

QString decodedAs(QByteArrayView bytes, const QByteArray &encoding)
{
    return encoding == "ISO-8859-1" ? QString::fromLatin1(bytes)
                                    : decodeTextAs(bytes, encoding).text;
}

bool isUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

EmbeddedLyrics fromUtf8Field(QByteArrayView bytes)
{
    if (isUtf8(bytes)) {
        const qsizetype zero = bytes.indexOf('\0');
        return { QString::fromUtf8(zero >= 0 ? bytes.first(zero) : bytes),
                 QByteArrayLiteral("UTF-8") };
    }
    QByteArray legacy = legacyChineseEncoding(bytes);
    if (legacy.isEmpty())
        return { QString(), QByteArrayLiteral("UTF-8") };
    QString text = decodeTextAs(bytes, legacy).text;
    return { std::move(text), std::move(legacy) };
}

// The encoding as a number, never held as TagLib's enumeration: TagLib keeps a frame's encoding
// byte as it was, so a damaged frame can declare a value that is none of the enumeration's.
EmbeddedLyrics fromFrame(const TagLib::String &text, int encoding)
{
    switch (encoding) {
    case TagLib::String::Latin1:
        return fromLatin1Frame(text);
    case TagLib::String::UTF8:
        return { fromTagLib(text), QByteArrayLiteral("UTF-8") };
    default:
        return { fromTagLib(text), QByteArrayLiteral("UTF-16") };
    }
}

} // namespace tunovo::audio
