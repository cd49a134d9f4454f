#pragma once

// What decoding leaves out: the zero that ends a text, surrogates without their pair, and where
// an undecodable byte stood. Inside src/text only.

#include "TextDecoding.h"

#include <QByteArrayView>
#include <QString>

namespace tunovo {

// The offset of the first code unit that is all zero bytes, counting units from the start, or -1.
qsizetype firstZeroUnit(QByteArrayView bytes, qsizetype unit);

// Whether a byte other than zero stands at or after from.
bool nonZeroFrom(QByteArrayView bytes, qsizetype from);

// Each UTF-16 surrogate without its pair becomes U+FFFD.
void replaceLoneSurrogates(QString &text);

// Records in loss the first byte of body (which stands at bodyOffset in the input) that became a
// U+FFFD of text, decoded from body in the named encoding.
void findUndecodable(QByteArrayView body, const QString &text, const char *encoding,
                     qsizetype bodyOffset, DecodingLoss &loss);

} // namespace tunovo
