#pragma once

// The decoders behind TextDecoding: Qt's for most encodings, with a sequence cut short by the end
// kept as U+FFFD, and our own for UTF-32. Inside src/text only.

#include "TextDecoding.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace tunovo {

// Bytes a code unit of the encoding takes: 1, 2 or 4.
qsizetype unitSize(TextEncoding encoding);

// The text when bytes are valid UTF-8, a last sequence cut short by the end allowed (it becomes
// U+FFFD); *noReplacement, when given, is set when the text is known to hold no U+FFFD.
std::optional<QString> decodeIfUtf8(QByteArrayView bytes, bool *noReplacement = nullptr);

// Decodes in one call; a sequence cut short by the end comes out as U+FFFD.
QString decodeWhole(QByteArrayView bytes, QStringDecoder &decoder, qsizetype unit);
QString decodeWhole(QByteArrayView bytes, TextEncoding encoding);

// UTF-32 in either byte order: a unit that is no character, or is cut short, becomes U+FFFD.
QString decodeUtf32(QByteArrayView bytes, bool bigEndian);

} // namespace tunovo
