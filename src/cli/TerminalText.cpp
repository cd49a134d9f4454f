/*
 * Makes bytes such as file paths printable on a terminal, and trims them to a column width.
 * terminalText escapes backslashes, control characters and malformed bytes as C-style escapes. It
 * decodes UTF-8 itself and hands any other locale encoding to mbrtowc(). terminalTail decodes the
 * text in the system encoding and counts display columns. When the text does not fit, it keeps the
 * end of the text behind "...".
 */
#include "TerminalText.h"

#include "text/SystemText.h"

#include <QList>
#include <QString>
#include <QStringEncoder>

#include <cwchar>
#include <cwctype>

namespace tunovo::cli {

namespace {

void appendEscaped(QByteArray &out, unsigned char byte)
{
    out += '\\';
    // Bytes 7 to 13 have letter escapes; a tab (9) becomes "\t" through "abtnvfr"[2].
    if (byte >= '\a' && byte <= '\r') {
        out += "abtnvfr"[byte - '\a'];
        return;
    }
    // Any other byte becomes three octal digits: 0x1b becomes "\033".
    out += char('0' + (byte >> 6));
    out += char('0' + ((byte >> 3) & 7));
    out += char('0' + (byte & 7));
}

// An ASCII byte, or a character's bytes whose code point is a control character.
void appendCharacter(QByteArray &out, QByteArrayView character, bool isControl)
{
    // A backslash is doubled, so it cannot be read as the start of an escape.
    if (character.size() == 1 && character[0] == '\\') {
        out += "\\\\";
    } else if (isControl) {
        // Every byte of a control character is escaped; U+0085 in UTF-8 gives "\302\205".
        for (const char byte : character)
            appendEscaped(out, static_cast<unsigned char>(byte));
    } else {
        out += character;
    }
}

bool isControl(char32_t codePoint)
{
    // Covers the C0 controls, DEL and the C1 range.
    return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f);
}

// The length of the well-formed UTF-8 sequence at `at` and its code point; 0 when the byte there
// starts none (overlong forms, surrogates and values past U+10FFFF are not well formed).
qsizetype utf8Sequence(QByteArrayView bytes, qsizetype at, char32_t &codePoint)
{
    const auto byteAt = [&](qsizetype index) { return static_cast<unsigned char>(bytes[index]); };
    const unsigned char lead = byteAt(at);
    qsizetype length = 0;
    char32_t minimum = 0;
    // The lead byte sets the length, the payload bits and the smallest code point that length may
    // carry. Leads 0x80 to 0xc1, and 0xf5 upward, start no sequence.
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        codePoint = lead & 0x1f;
        minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        codePoint = lead & 0x0f;
        minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is not well formed.
    if (at + length > bytes.size())
        return 0;
    for (qsizetype index = at + 1; index < at + length; ++index) {
        if ((byteAt(index) & 0xc0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byteAt(index) & 0x3f);
    }
    // E0 80 80 decodes to 0, below the minimum of 0x800 for its length, so this overlong form is
    // rejected.
    if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

bool isUtf8(const QByteArray &encodingName)
{
    // Only these two spellings, compared ignoring case, take the UTF-8 path.
    return qstricmp(encodingName.constData(), "UTF-8") == 0 ||
        qstricmp(encodingName.constData(), "UTF8") == 0;
}

// The C library knows every locale's encoding (GB18030, Big5, the ISO 8859 sets).
QByteArray escapeInLocale(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    std::mbstate_t state {};
    for (qsizetype at = 0; at < bytes.size();) {
        wchar_t character = 0;
        const std::size_t length =
            std::mbrtowc(&character, bytes.data() + at, std::size_t(bytes.size() - at), &state);
        // A null character, an invalid byte or an incomplete sequence escapes only the byte at
        // hand. The shift state is then reset for the next byte.
        if (length == 0 || length == std::size_t(-1) || length == std::size_t(-2)) {
            appendEscaped(out, static_cast<unsigned char>(bytes[at]));
            state = {};
            ++at;
            continue;
        }
        appendCharacter(out, bytes.sliced(at, qsizetype(length)),
                        std::iswcntrl(wint_t(character)) || isControl(char32_t(character)));
        at += qsizetype(length);
    }
    return out;
}

// Columns of a character on the terminal: two for East Asian wide ones, none for combining marks.
int columnsOf(char32_t codePoint)
{
    // Non-spacing marks combine with the previous character and take no column.
    if (QChar::category(codePoint) == QChar::Mark_NonSpacing)
        return 0;
    const bool wide = (codePoint >= 0x1100 && codePoint <= 0x115f) ||
        (codePoint >= 0x2e80 && codePoint <= 0xa4cf && codePoint != 0x303f) ||
        (codePoint >= 0xac00 && codePoint <= 0xd7a3) ||
        (codePoint >= 0xf900 && codePoint <= 0xfaff) ||
        (codePoint >= 0xfe30 && codePoint <= 0xfe4f) ||
        (codePoint >= 0xff00 && codePoint <= 0xff60) ||
        (codePoint >= 0xffe0 && codePoint <= 0xffe6) ||
        (codePoint >= 0x1f300 && codePoint <= 0x1f64f) ||
        (codePoint >= 0x20000 && codePoint <= 0x3fffd);
    return wide ? 2 : 1;
}

} // namespace

QByteArray terminalText(QByteArrayView bytes)
{
    // The C/POSIX locale counts as UTF-8 here, as everywhere in the program.
    if (!isUtf8(systemEncodingName()))
        return escapeInLocale(bytes);
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        const qsizetype length = utf8Sequence(bytes, at, codePoint);
        // A byte that starts no well-formed sequence is escaped alone. Decoding resumes at the
        // next byte, so one bad byte does not hide the text after it.
        if (length == 0) {
            appendEscaped(out, static_cast<unsigned char>(bytes[at]));
            ++at;
            continue;
        }
        appendCharacter(out, bytes.sliced(at, length), isControl(codePoint));
        at += length;
    }
    return out;
}

QByteArray terminalTail(QByteArrayView shown, int columns)
{
    const QByteArray encodingName = systemEncodingName();
    const QString text = decodeSystemText(shown, encodingName);
    const QList<uint> codePoints = text.toUcs4();
    int used = 0;
    for (const uint codePoint : codePoints)
        used += columnsOf(codePoint);
    // Text that fits is returned unchanged, in its own encoding.
    if (used <= columns)
        return shown.toByteArray();
    constexpr int ellipsis = 3;
    // Too narrow even for the ellipsis, so nothing is shown.
    if (columns < ellipsis)
        return {};
    used = 0;
    qsizetype start = codePoints.size();
    // Walks back from the end while each character still fits beside the ellipsis. With 10
    // columns, 7 remain for the tail, so "abcdefghijkl" (12) becomes "...fghijkl".
    while (start > 0 && used + columnsOf(codePoints[start - 1]) <= columns - ellipsis)
        used += columnsOf(codePoints[--start]);
    const QString tail =
        QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()) + start,
                          codePoints.size() - start);
    QStringEncoder encoder(encodingName.constData());
    // The tail is encoded back to the system encoding, or to UTF-8 when Qt has no encoder for it.
    return "..." + (encoder.isValid() ? QByteArray(encoder.encode(tail)) : tail.toUtf8());
}

} // namespace tunovo::cli
