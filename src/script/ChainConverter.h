#pragma once

#include "PrefixMatcher.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace tunovo {

// OpenCC's conversion, over dictionaries taken from OpenCC's configuration at build time: the text
// is cut into segments by longest match in the segmentation dictionary (characters between
// matches make one segment), then each segment goes through every dictionary of the chain in
// turn. Equals opencc::Converter::Convert on the same configuration for any text without a zero
// character; this one also takes text with zero characters and unpaired surrogates, and passes
// them through.
class ChainConverter final
{
public:
    // segmentation's values are what each of its keys becomes through the chain, worked out when
    // the tables were made, so a matched segment is one append. inert holds a bit for each UTF-16
    // unit that occurs in no key of any of the dictionaries: nothing is ever matched across one.
    // The inert bits must outlive the converter.
    ChainConverter(PrefixMatcher segmentation, std::vector<PrefixMatcher> chain,
                   const std::uint64_t *inert);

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

    // What the chain makes of one segment: how the segmentation's values are worked out.
    static void convertSegment(const std::vector<PrefixMatcher> &chain, const char16_t *begin,
                               const char16_t *end, QString &out);

private:
    bool inert(char16_t unit) const { return (m_inert[unit >> 6] >> (unit & 63)) & 1; }

    PrefixMatcher m_segmentation;
    std::vector<PrefixMatcher> m_chain;
    const std::uint64_t *m_inert;
};

} // namespace tunovo
