#include "ChineseShare.h"

#include "CommonHanzi.h"

namespace tunovo {

namespace {

// Besides common characters, what Chinese lyrics in GB18030 or Big5 hold: kana, and the Latin
// (pinyin), Greek and Cyrillic letters of the symbol rows.
bool fitsChineseText(char32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
        (c >= 0x391 && c <= 0x3C9) || (c >= 0x401 && c <= 0x45F);
}

} // namespace

bool isCommonPunctuation(char32_t c)
{
    return c == 0xB7 || (c >= 0x2010 && c <= 0x2027) || (c >= 0x3000 && c <= 0x3011) ||
        (c >= 0x3014 && c <= 0x301F) || (c >= 0xFF01 && c <= 0xFF5E);
}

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

} // namespace tunovo
