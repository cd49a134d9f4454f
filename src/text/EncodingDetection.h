#pragma once

// How the bytes of a text without a byte-order mark tell their encoding: UTF-16 by its plausible
// characters, else UTF-8 where valid, else legacy Chinese or another 8-bit encoding; and whether
// that was a guess. Inside src/text only; TextDecoding.h is the public face. UTF-16 is told in
// Utf16Detection.cpp, 8-bit encodings in EightBitDetection.cpp.

#include "ChineseShare.h"
#include "TextDecoding.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tunovo {

struct GuessedEncoding
{
    TextEncoding encoding;
    bool guessed = false;
};

// UTF-16 without a mark, judged on the whole of bytes, whose 8-bit text would end at its first
// zero byte, head (-1 for none: then never).
std::optional<GuessedEncoding> unmarkedUtf16(QByteArrayView bytes, qsizetype head);

// Whether bytes hold control characters other than tab and line ends.
bool holdsControls(QByteArrayView bytes);

// Whether bytes hold a space, tab or line end.
bool holdsWhitespace(QByteArrayView bytes);

// Text longer than this is never taken for UTF-16 without a zero byte.
constexpr qsizetype zeroFreeUtf16Limit = 64 * 1024;

// UTF-16 without a zero byte, which only its characters tell: valid and mostly common Chinese.
std::optional<TextEncoding> zeroFreeUtf16(QByteArrayView bytes);

struct EightBitText
{
    TextEncoding encoding = TextEncoding::Utf8;
    QString text;
    bool noReplacement = false; // known to hold no U+FFFD, so nothing to look for
    bool guessed = false;
};

// Valid UTF-8 without control characters: text as it is written.
bool isPlainUtf8(QByteArrayView bytes);

// The share of common Chinese characters in the better of the GB18030 and Big5 readings of bytes.
CommonShare legacyShare(QByteArrayView bytes);

// 8-bit text: UTF-8 where valid, else GB18030 or Big5, or another 8-bit encoding where that
// reading is plain. Valid UTF-8 that looks like chance gives way to a legacy reading made wholly
// of common characters.
EightBitText decodeEightBit(QByteArrayView bytes);

} // namespace tunovo
