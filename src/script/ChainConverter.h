#pragma once

#include "PrefixMatcher.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace opencc {
class Converter;
}

namespace tunovo {

// OpenCC's conversion, done over dictionaries it has loaded: the text is cut into segments by
// longest match in the segmentation dictionary (characters between matches make one segment),
// then each segment goes through every dictionary of the chain in turn. What a matched segment
// becomes is worked out once, when the converter is built. Equals opencc::Converter::Convert on
// the same configuration for any text without a zero character; this one also takes text with
// zero characters and unpaired surrogates, and passes them through.
class ChainConverter final
{
public:
    // Throws std::runtime_error when the configuration uses a segmentation other than OpenCC's
    // longest match.
    explicit ChainConverter(const opencc::Converter &openCC);

    // Where a piece of the text that is converted as a whole starts, in the text and in what was
    // appended for it.
    struct Segment
    {
        qsizetype source = 0;
        qsizetype output = 0;
    };

    // Appends `text` converted to `out`; keys of `overrides`, when given, win over everything at
    // the place where they start, and their values go out as they are. `segments`, when given,
    // receives the start of every piece in order, for placing marks that were taken out of the
    // text.
    void convert(QStringView text, QString &out, const PrefixMatcher *overrides = nullptr,
                 std::vector<Segment> *segments = nullptr) const;

private:
    void convertSegment(const char16_t *begin, const char16_t *end, QString &out) const;

    PrefixMatcher m_segmentation;
    std::vector<PrefixMatcher> m_chain;
    // What each key of the segmentation dictionary becomes through the chain, one after another.
    QString m_segmentValues;
    std::vector<qsizetype> m_segmentValueStarts;
    // Units that occur in no key: nothing is ever matched across them.
    std::vector<bool> m_inert = std::vector<bool>(0x10000, true);
};

} // namespace tunovo
