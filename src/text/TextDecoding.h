#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tunovo {

enum class TextEncoding {
    Utf8,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE,
    Gb18030,
    Big5,
    // Read only where the text is not plausibly Chinese and reads plainly in one of these, and
    // always as a guess.
    ShiftJis,
    EucKr,
    Windows1252,
    Windows1250,
    Iso8859_2,
};

// The name QStringDecoder and QStringEncoder know the encoding by.
const char *encodingName(TextEncoding encoding);

// Decides once for the whole byte string: a byte-order mark, else UTF-16 when the bytes are valid,
// plausible UTF-16 and not plausible 8-bit text, else valid UTF-8, else GB18030 or Big5, whichever
// decodes into a larger share of common Chinese characters. Text that neither reads as Chinese may
// be read as Shift_JIS, EUC-KR or a Latin code page where that reading is plain.
TextEncoding detectEncoding(QByteArrayView bytes);

// What decoding left out of the text, as byte offsets in the input (-1 for none), and whether it
// may have misread it.
struct DecodingLoss
{
    // The zero (byte, or code unit in UTF-16 and UTF-32) that ended the text.
    qsizetype zeroOffset = -1;
    // Whether a byte other than zero follows it: the text was cut short, not padded.
    bool bytesAfterZero = false;
    // The first byte that became U+FFFD, and its value; a U+FFFD the input holds is no loss.
    qsizetype undecodableOffset = -1;
    quint8 undecodableByte = 0;
    // Whether the encoding was a guess that may misread the text: 8-bit text that is not
    // plausibly Chinese or that another encoding reads as well, valid UTF-8 read as Chinese, and
    // UTF-16 without a mark that nothing but its characters tells from 8-bit text.
    bool encodingGuessed = false;
};

// A text decoded from bytes, how, and what the decoding left out or guessed.
struct DecodedText
{
    QString text;
    QByteArray encodingName; // as QStringDecoder knows it
    std::optional<TextEncoding> encoding; // the one detected; none when the caller named it
    DecodingLoss loss;
};

// A lyrics file's bytes as text. A mark is dropped. The first zero ends the text: it and
// everything after it are ignored. Bytes that cannot be decoded, and UTF-16 surrogates without
// their pair, become U+FFFD.
DecodedText decodeText(QByteArrayView bytes);

// The same with the encoding named by the caller (any name QStringDecoder knows, which the caller
// has checked) instead of detected; a mark of that encoding is still dropped.
DecodedText decodeTextAs(QByteArrayView bytes, const QByteArray &encodingName);

// A decoded text's lines: CR, LF and CR LF each end one line, LF CR is two line ends, and a line
// end at the very end adds no empty line.
QStringList splitTextLines(const QString &text);
// The same, or nothing when there are more than maxLines lines: lines past the limit are not
// made, and a text of nothing but line ends makes empty lines, which take no memory of their own.
std::optional<QStringList> splitTextLines(const QString &text, qsizetype maxLines);

// The position of the first UTF-16 surrogate without its pair at or after from, or -1.
qsizetype firstLoneSurrogate(QStringView text, qsizetype from = 0);

// A file name's bytes as text: UTF-8 where valid, else GB18030 or Big5 as for file contents.
// Byte-order marks mean nothing in a name.
QString decodeFileName(QByteArrayView bytes);

} // namespace tunovo
