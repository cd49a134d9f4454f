#include "EncodingDetection.h"

#include "CommonHanzi.h"
#include "Decoders.h"
#include "DecodingLoss.h"

#include <QStringDecoder>

#include <uchardet.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <memory>

namespace tunovo {

namespace {

bool isCommonPunctuation(char32_t c)
{
    return c == 0xB7 || (c >= 0x2010 && c <= 0x2027) || (c >= 0x3000 && c <= 0x3011) ||
        (c >= 0x3014 && c <= 0x301F) || (c >= 0xFF01 && c <= 0xFF5E);
}

// Besides common characters, what Chinese lyrics in GB18030 or Big5 hold: kana, and the Latin
// (pinyin), Greek and Cyrillic letters of the symbol rows.
bool fitsChineseText(char32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
        (c >= 0x391 && c <= 0x3C9) || (c >= 0x401 && c <= 0x45F);
}

// Among a text's characters beyond ASCII, how many are common Chinese characters or punctuation:
// the right decoding of Chinese text gives mostly these, a wrong one mostly rare or odd ones.
struct CommonShare
{
    qsizetype common = 0;
    qsizetype fitting = 0; // common, or fitting Chinese text otherwise
    // U+FFFD, private-use characters (pairs outside the assigned ranges) and C1 controls.
    qsizetype unassigned = 0;
    qsizetype total = 0;

    double value() const { return total ? double(common) / double(total) : 0.0; }
    // The share with each unassigned character weighing against it as ten common ones: one is a
    // stray byte, not the whole reading, while the wrong encoding gives them by the dozen.
    double weighed() const
    {
        return total ? double(common - 10 * unassigned) / double(total) : 0.0;
    }
    // Whether it reads as Chinese text at all: most of its characters fit.
    bool plausible() const { return fitting * 5 >= total * 3; }
};

CommonShare commonShare(QStringView text)
{
    CommonShare share;
    for (const QChar unit : text) {
        if (unit.unicode() < 0x80)
            continue;
        ++share.total;
        const char16_t c = unit.unicode();
        const bool common = isCommonHanzi(c) || isCommonPunctuation(c);
        share.common += common;
        share.unassigned +=
            c < 0xA0 || c == QChar::ReplacementCharacter || (c >= 0xE000 && c <= 0xF8FF);
        share.fitting += common || fitsChineseText(c);
    }
    return share;
}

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

// What uchardet takes the bytes for, upper case; empty when it cannot tell. It guesses wildly on
// short input, so it never decides alone.
QByteArray detectorCharset(QByteArrayView bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector)
        return {};
    if (uchardet_handle_data(detector.get(), bytes.data(), size_t(bytes.size())) != 0)
        return {};
    uchardet_data_end(detector.get());
    const char *charset = uchardet_get_charset(detector.get());
    return charset ? QByteArray(charset).toUpper() : QByteArray();
}

// uchardet only breaks ties between the two readings.
bool detectorSaysBig5(QByteArrayView bytes)
{
    return detectorCharset(bytes) == "BIG5";
}

// How many Hangul syllables of EUC-KR (B0A1 to C8FE) the bytes are, when every byte beyond ASCII
// pairs into one; else 0. Those pairs are also GBK's most common characters: short Korean text
// reads as Chinese that way.
qsizetype eucKrHangulCount(QByteArrayView bytes)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar lead = uchar(bytes[i]);
        if (lead < 0x80)
            continue;
        if (lead < 0xB0 || lead > 0xC8 || i + 1 == bytes.size() || uchar(bytes[i + 1]) < 0xA1 ||
            uchar(bytes[i + 1]) == 0xFF)
            return 0;
        ++i;
        ++count;
    }
    return count;
}

struct LegacyReading
{
    TextEncoding encoding = TextEncoding::Gb18030;
    QString text; // empty unless the sample was the whole input
    CommonShare share;
    // Not plausibly Chinese, as plausibly Korean, or a tie that only uchardet broke.
    bool guessed = false;
    qsizetype hangul = 0; // eucKrHangulCount() of the sample
};

// Which of GB18030 and Big5 the bytes are: the one that gives the larger share of common
// characters (a Big5 pair is nearly always a valid GBK pair too, and Qt's Big5 decoder takes
// nearly any pair, giving private-use characters outside Big5's assigned ranges).
// The first 16 KiB decide, thousands of characters, so the cost stays linear.
LegacyReading legacyReading(QByteArrayView bytes)
{
    constexpr qsizetype sampleSize = 16 * 1024;
    const QByteArrayView sample = bytes.first(qMin(bytes.size(), sampleSize));
    const bool whole = sample.size() == bytes.size();
    const auto read = [sample, whole](TextEncoding encoding) {
        QStringDecoder decoder(encodingName(encoding));
        // A character cut by the end of a partial sample is no error.
        return whole ? decodeWhole(sample, decoder, 1) : decoder.decode(sample);
    };
    QString gb = read(TextEncoding::Gb18030);
    QString big5 = read(TextEncoding::Big5);
    const CommonShare gbShare = commonShare(gb);
    const CommonShare big5Share = commonShare(big5);
    bool isBig5 = false;
    bool tie = false;
    if (gbShare.weighed() != big5Share.weighed()) {
        isBig5 = big5Share.weighed() > gbShare.weighed();
    } else {
        tie = gbShare.total > 0;
        isBig5 = tie && detectorSaysBig5(sample);
    }
    LegacyReading reading;
    reading.encoding = isBig5 ? TextEncoding::Big5 : TextEncoding::Gb18030;
    reading.share = isBig5 ? big5Share : gbShare;
    reading.hangul = eucKrHangulCount(sample);
    reading.guessed = tie || !reading.share.plausible() || reading.hangul > 0;
    if (whole)
        reading.text = isBig5 ? std::move(big5) : std::move(gb);
    return reading;
}

// Valid UTF-8 without control characters: text as it is written.
bool isPlainUtf8(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        if (uchar(byte) < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return false;
    }
    return bool(decodeIfUtf8(bytes));
}

bool isControlByte(uchar byte)
{
    return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
}

enum class Script {
    Neutral,
    Latin,
    Greek,
    Cyrillic,
    Armenian,
    Hebrew,
    Arabic,
    Syriac,
    Thaana,
    Nko
};

// The script of a character that UTF-8 writes in two bytes. Symbols and modifier letters go with
// any script, and so do combining marks, which take their base letter's.
Script twoByteScript(char16_t c)
{
    if (c < 0xC0 || c == 0xD7 || c == 0xF7 || (c >= 0x2B0 && c < 0x370))
        return Script::Neutral;
    if (c < 0x2B0)
        return Script::Latin; // Latin-1 letters, Latin Extended-A and -B, IPA
    if (c < 0x400)
        return Script::Greek;
    if (c < 0x530)
        return Script::Cyrillic;
    if (c < 0x590)
        return Script::Armenian;
    if (c < 0x600)
        return Script::Hebrew;
    if (c < 0x700 || (c >= 0x750 && c < 0x780))
        return Script::Arabic;
    if (c < 0x750)
        return Script::Syriac;
    if (c < 0x7C0)
        return Script::Thaana;
    return Script::Nko;
}

// Short GBK or Big5 text can be valid UTF-8 by chance (飘摇 in GBK is C6 AE D2 A1, which is Ʈҡ):
// two-byte sequences only, giving what no writing does. Every assigned character of those is a
// letter, mark or symbol of some script, so none alone is odd: what is odd is a C1 control, an
// unassigned code point, or letters of two scripts side by side without a space.
bool looksLikeChanceUtf8(QStringView text)
{
    bool odd = false;
    Script previous = Script::Neutral;
    for (const QChar unit : text) {
        const char16_t c = unit.unicode();
        if (c < 0x80) {
            previous = Script::Neutral;
            continue;
        }
        if (c >= 0x800)
            return false;
        if (c < 0xA0 || QChar::category(c) == QChar::Other_NotAssigned) {
            odd = true;
            continue;
        }
        const Script script = twoByteScript(c);
        if (script == Script::Neutral)
            continue;
        odd = odd || (previous != Script::Neutral && script != previous);
        previous = script;
    }
    return odd;
}

// Japanese as Shift_JIS writes it: kana, ideographs, Japanese punctuation and full-width forms,
// at least a quarter of them kana. GBK read as Shift_JIS gives half-width katakana instead.
bool isPlainJapanese(QStringView text)
{
    qsizetype kana = 0;
    qsizetype total = 0;
    for (const QChar unit : text) {
        const char16_t c = unit.unicode();
        if (c < 0x80)
            continue;
        ++total;
        if (c >= 0x3041 && c <= 0x30FF)
            ++kana;
        else if (!((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x303F) ||
                   (c >= 0xFF01 && c <= 0xFF5E)))
            return false;
    }
    return kana > 0 && kana * 4 >= total;
}

// Latin text as Windows-1252 (Latin-1) or Central European code pages write it: every byte beyond
// ASCII a letter, and more
// ASCII letters than those. GBK read so gives symbols (its second bytes A1 to BF) and runs of
// accented letters.
bool isPlainLatin(QStringView text)
{
    qsizetype ascii = 0;
    qsizetype accented = 0;
    for (const QChar unit : text) {
        const char16_t c = unit.unicode();
        if (c < 0x80) {
            ascii += unit.isLetter();
            continue;
        }
        if (c < 0xC0 || c > 0x17F || c == 0xD7 || c == 0xF7 || !unit.isLetter())
            return false;
        ++accented;
    }
    return accented > 0 && ascii > accented;
}

// A reading of 8-bit text that is not Chinese: Shift_JIS, EUC-KR or Windows-1252 where uchardet
// names it (or, for Shift_JIS, where the reading is plain Japanese) and the reading is plain.
std::optional<TextEncoding> otherEightBit(QByteArrayView bytes, const LegacyReading &legacy)
{
    constexpr qsizetype sampleSize = 16 * 1024;
    const QByteArrayView sample = bytes.first(qMin(bytes.size(), sampleSize));
    const auto plainIn = [sample](TextEncoding encoding, bool (*plain)(QStringView)) {
        QStringDecoder decoder(encodingName(encoding));
        const QString text = decoder.decode(sample);
        return !decoder.hasError() && plain(text);
    };
    // Eight syllables: GBK text that short can be all Hangul pairs by chance.
    if (legacy.hangul >= 8) {
        const QByteArray charset = detectorCharset(sample);
        return charset == "UHC" || charset == "EUC-KR" ? std::optional(TextEncoding::EucKr)
                                                       : std::nullopt;
    }
    if (legacy.share.plausible())
        return std::nullopt;
    if (plainIn(TextEncoding::ShiftJis, isPlainJapanese))
        return TextEncoding::ShiftJis;
    // On short text uchardet mistakes one Latin code page for another ("Café" for ISO-8859-2), but
    // the reading in the one it names must still be plain letters.
    const QByteArray charset = detectorCharset(sample);
    if (!charset.startsWith("ISO-8859-") && !charset.startsWith("WINDOWS-125"))
        return std::nullopt;
    const TextEncoding latin = charset == "ISO-8859-2" ? TextEncoding::Iso8859_2
        : charset == "WINDOWS-1250"                    ? TextEncoding::Windows1250
                                                       : TextEncoding::Windows1252;
    if (plainIn(latin, isPlainLatin))
        return latin;
    return std::nullopt;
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
    const CommonShare legacyShare = legacyReading(text).share;
    if (utf16Share.value() > legacyShare.value() ||
        (utf16Share.value() == legacyShare.value() && utf16Share.common > legacyShare.common))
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

// 8-bit text: UTF-8 where valid, else GB18030 or Big5. Valid UTF-8 that looks like chance gives
// way to a legacy reading made wholly of common characters.
EightBitText decodeEightBit(QByteArrayView bytes)
{
    constexpr qsizetype chanceLimit = 4096; // the chance is nil in longer text
    bool noReplacement = false;
    std::optional<QString> utf8 = decodeIfUtf8(bytes, &noReplacement);
    if (utf8 && !(bytes.size() <= chanceLimit && looksLikeChanceUtf8(*utf8)))
        return { TextEncoding::Utf8, std::move(*utf8), noReplacement };
    LegacyReading legacy = legacyReading(bytes);
    if (utf8 && legacy.share.common < legacy.share.total)
        return { TextEncoding::Utf8, std::move(*utf8), noReplacement };
    if (!utf8 && legacy.guessed) {
        if (const std::optional<TextEncoding> other = otherEightBit(bytes, legacy))
            return { *other, decodeWhole(bytes, *other), false, true };
    }
    QString text =
        legacy.text.isNull() ? decodeWhole(bytes, legacy.encoding) : std::move(legacy.text);
    // Valid UTF-8 read as Chinese is a guess however common its characters.
    return { legacy.encoding, std::move(text), false, legacy.guessed || utf8.has_value() };
}

} // namespace tunovo
