#pragma once

#include "Result.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tunovo {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Gb18030, Big5 };

// The name QStringDecoder and QStringEncoder know the encoding by.
const char *encodingName(TextEncoding encoding);

// Decides once for the whole byte string: a byte-order mark, else UTF-16 when the bytes plainly
// are (zero bytes in alternate places), else valid UTF-8, else Big5 when the detector names it,
// else GB18030.
TextEncoding detectEncoding(QByteArrayView bytes);

struct DecodedText
{
    TextEncoding encoding = TextEncoding::Utf8;
    QString text;
};

struct DecodedLines
{
    TextEncoding encoding = TextEncoding::Utf8;
    QStringList lines;
};

// A lyrics file's bytes as text. A mark is dropped. Zero characters at the end are ignored; text
// after a zero character means the file is not text, which is the error. Bytes that cannot be
// decoded, and UTF-16 surrogates without their pair, become U+FFFD.
Result<DecodedText> decodeText(QByteArrayView bytes);

// The same with the encoding named by the caller (any name QStringDecoder knows, which the caller
// has checked) instead of detected; a mark of that encoding is still dropped.
Result<QString> decodeTextAs(QByteArrayView bytes, const QByteArray &encodingName);

// A decoded text's lines: CR, LF and CR LF each end one line, LF CR is two line ends, and a line
// end at the very end adds no empty line.
QStringList splitTextLines(const QString &text);
// The same, or nothing when there are more than maxLines lines: lines past the limit are not
// made, and a text of nothing but line ends makes empty lines, which take no memory of their own.
std::optional<QStringList> splitTextLines(const QString &text, qsizetype maxLines);

// decodeText() and splitTextLines() in one.
Result<DecodedLines> decodeLines(QByteArrayView bytes);

// The position of the first UTF-16 surrogate without its pair at or after from, or -1.
qsizetype firstLoneSurrogate(QStringView text, qsizetype from = 0);

// A file name's bytes as text: UTF-8 where valid, else Big5 when the detector names it, else
// GB18030. Byte-order marks mean nothing in a name.
QString decodeFileName(QByteArrayView bytes);

} // namespace tunovo
