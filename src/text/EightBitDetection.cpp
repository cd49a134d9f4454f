#include "EncodingDetection.h"

#include "ChineseShare.h"
#include "CommonHanzi.h"
#include "Decoders.h"
#include "DecodingLoss.h"

#include <QStringDecoder>

#include <uchardet.h>

#include <memory>

namespace tunovo {

namespace {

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

} // namespace

// Valid UTF-8 without control characters: text as it is written.
bool isPlainUtf8(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        if (uchar(byte) < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return false;
    }
    return bool(decodeIfUtf8(bytes));
}

namespace {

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

CommonShare legacyShare(QByteArrayView bytes)
{
    return legacyReading(bytes).share;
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
