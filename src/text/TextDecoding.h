#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace tunovo {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Gb18030, Big5 };

// The name QStringDecoder and QStringEncoder know the encoding by.
const char *encodingName(TextEncoding encoding);

// Decides once for the whole byte string: a byte-order mark, else valid UTF-8, else Big5 when the
// detector names it, else GB18030.
TextEncoding detectEncoding(QByteArrayView bytes);

struct DecodedText
{
    TextEncoding encoding = TextEncoding::Utf8;
    QStringList lines;
};

// A lyrics file's bytes as lines of text. The mark is dropped; in 8-bit text the first NUL ends
// the text. Bytes that cannot be decoded become U+FFFD.
DecodedText decodeLines(QByteArrayView bytes);

// The same decision for a short string of bytes such as a file name, decoded whole.
QString decodeText(QByteArrayView bytes);

} // namespace tunovo
