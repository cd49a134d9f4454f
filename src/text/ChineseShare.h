#pragma once

// How much of a decoded text is common Chinese: what tells the right reading of Chinese bytes from
// a wrong one. Inside src/text only.

#include <QStringView>

namespace tunovo {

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

CommonShare commonShare(QStringView text);

// The punctuation Chinese text uses beyond ASCII: the middle dot, dashes and quotes, CJK and
// full-width punctuation.
bool isCommonPunctuation(char32_t c);

} // namespace tunovo
