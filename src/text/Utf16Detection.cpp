#include "EncodingDetection.h"

#include "ChineseShare.h"
#include "CommonHanzi.h"
#include "Decoders.h"
#include "DecodingLoss.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tunovo {

namespace {

enum class Plausibility { Good, Neutral, Bad, Invalid };

// How a character read from two bytes looks in lyrics. 8-bit text read two bytes at a time gives
// controls, unassigned and private-use code points, rare ideographs and scripts no lyrics use.
// Each of those weighs as one unlikely character: real UTF-16 may hold a control, a private-use
// character or one newer than Qt's tables. Only the byte-swapped mark and U+FFFF are no text.
Plausibility plausibilityInUtf16(char32_t c)
{
    if (c == '\t' || c == '\n' || c == '\r')
        return Plausibility::Good;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return Plausibility::Bad;
    if (c < 0x100)
        return Plausibility::Good;
    if (c == 0xFFFE || c == 0xFFFF)
        return Plausibility::Invalid;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse)
        return Plausibility::Bad;
    if (c >= 0x4E00 && c <= 0x9FFF)
        return isCommonHanzi(c) ? Plausibility::Good : Plausibility::Bad;
    if (isCommonPunctuation(c))
        return Plausibility::Good;
    // Latin, Greek, Cyrillic, Hebrew, Arabic, Devanagari, Thai, symbols, kana, Hangul, full-width
    // forms and emoji.
    if (c <= 0x052F || (c >= 0x0590 && c <= 0x06FF) || (c >= 0x0900 && c <= 0x097F) ||
        (c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x1E00 && c <= 0x1EFF) ||
        (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3040 && c <= 0x33FF) ||
        (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFE30 && c <= 0xFE4F) ||
        (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x1F000 && c <= 0x1FAFF))
        return Plausibility::Neutral;
    return Plausibility::Bad;
}

struct Utf16Reading
{
    bool plausible = false;
    // Whether a character from U+0001 to U+00FF stands in it: a zero byte where UTF-16 puts one.
    bool anchored = false;
    qsizetype good = 0;
    qsizetype bad = 0;
    qsizetype characters = 0;
};

// Whether the bytes read as UTF-16 in one byte order are valid (surrogates paired, nothing but
// zero padding after a zero unit) and plausible text (more likely characters than unlikely ones).
Utf16Reading readAsUtf16(QByteArrayView bytes, bool bigEndian)
{
    Utf16Reading reading;
    const qsizetype zero = firstZeroUnit(bytes, 2);
    qsizetype end = bytes.size() - bytes.size() % 2;
    qsizetype &good = reading.good;
    qsizetype &bad = reading.bad;
    if (zero >= 0) {
        if (nonZeroFrom(bytes, zero))
            return reading;
        end = zero;
    } else if (end < bytes.size()) {
        ++bad; // a unit cut short
    }
    const auto unitAt = [bytes, bigEndian](qsizetype at) {
        const auto first = char16_t(uchar(bytes[at]));
        const auto second = char16_t(uchar(bytes[at + 1]));
        return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    };
    for (qsizetype at = 0; at < end; at += 2) {
        char32_t c = unitAt(at);
        if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || at + 4 > end ||
                !QChar::isLowSurrogate(unitAt(at + 2)))
                return reading;
            c = QChar::surrogateToUcs4(char16_t(c), unitAt(at + 2));
            at += 2;
        }
        reading.anchored = reading.anchored || c < 0x100;
        ++reading.characters;
        switch (plausibilityInUtf16(c)) {
        case Plausibility::Good:
            ++good;
            break;
        case Plausibility::Bad:
            ++bad;
            break;
        case Plausibility::Neutral:
            break;
        case Plausibility::Invalid:
            return reading;
        }
    }
    reading.plausible = good > bad;
    return reading;
}

bool isControlByte(uchar byte)
{
    return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
}

} // namespace

// The 8-bit text ends at its first zero byte, head; without a mark, UTF-16 is judged on the whole.
std::optional<GuessedEncoding> unmarkedUtf16(QByteArrayView bytes, qsizetype head)
{
    if (head < 0)
        return std::nullopt; // the usual case, found at memchr's speed
    Utf16Reading reading = readAsUtf16(bytes, false);
    TextEncoding utf16 = TextEncoding::Utf16LE;
    if (!reading.plausible) {
        reading = readAsUtf16(bytes, true);
        utf16 = TextEncoding::Utf16BE;
    }
    if (!reading.plausible)
        return std::nullopt;
    qsizetype nonZero = head;
    while (nonZero < bytes.size() && bytes[nonZero] == 0)
        ++nonZero;
    if (reading.anchored && nonZero < bytes.size())
        return GuessedEncoding { utf16, false };
    // Zeros only at the end may pad 8-bit text, as a fixed buffer writes it, and UTF-16 without
    // an ASCII character proves little: the reading that looks more like text wins.
    const QByteArrayView text = bytes.first(head);
    if (isPlainUtf8(text))
        return std::nullopt;
    const CommonShare utf16Share =
        commonShare(decodeWhole(bytes.first(qMin(bytes.size(), head + head % 2)), utf16));
    const CommonShare eightBitShare = legacyShare(text);
    if (utf16Share.value() > eightBitShare.value() ||
        (utf16Share.value() == eightBitShare.value() && utf16Share.common > eightBitShare.common))
        return GuessedEncoding { utf16, true };
    return std::nullopt;
}

// Control characters other than tab and line ends: 8-bit text does not hold them, while UTF-16
// read a byte at a time does. Every lyrics file is looked at, so sixteen bytes at a time.
bool holdsControls(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype at = 0;
#ifdef __SSE2__
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; at + 16 <= bytes.size(); at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block);
        const __m128i allowed = _mm_or_si128(
            _mm_cmpeq_epi8(block, tab),
            _mm_or_si128(_mm_cmpeq_epi8(block, lineFeed), _mm_cmpeq_epi8(block, carriageReturn)));
        const __m128i found =
            _mm_or_si128(_mm_andnot_si128(allowed, low), _mm_cmpeq_epi8(block, del));
        if (_mm_movemask_epi8(found) != 0)
            return true;
    }
#endif
    for (; at < bytes.size(); ++at) {
        if (isControlByte(data[at]))
            return true;
    }
    return false;
}

bool holdsWhitespace(QByteArrayView bytes)
{
    // Lyrics have one within their first line.
    for (const char byte : bytes) {
        if (byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t')
            return true;
    }
    return false;
}

// UTF-16 without a zero byte has neither ASCII nor line ends (我爱你 is 11 62 31 72 60 4F): only
// its characters tell it, so it must be valid and mostly common Chinese, with nothing unlikely.
// Being one line, it is short; longer text is not looked at again.
std::optional<TextEncoding> zeroFreeUtf16(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.size() % 2 != 0 || bytes.size() > zeroFreeUtf16Limit)
        return std::nullopt;
    const auto likely = [](const Utf16Reading &reading) {
        return reading.plausible && reading.bad == 0 && reading.good * 2 > reading.characters;
    };
    const Utf16Reading little = readAsUtf16(bytes, false);
    const Utf16Reading big = readAsUtf16(bytes, true);
    if (likely(little) && (!likely(big) || little.good >= big.good))
        return TextEncoding::Utf16LE;
    if (likely(big))
        return TextEncoding::Utf16BE;
    return std::nullopt;
}

} // namespace tunovo
