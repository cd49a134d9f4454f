#include "ChainConverter.h"

#include <utility>

namespace tunovo {

namespace {

void append(QString &out, const char16_t *begin, const char16_t *end)
{
    out.append(reinterpret_cast<const QChar *>(begin), end - begin);
}

// One dictionary of the chain over a segment, as opencc::Conversion does it.
void convertStep(const PrefixMatcher &dict, const char16_t *begin, const char16_t *end,
                 QString &out)
{
    PrefixMatcher::Match found;
    while (begin < end) {
        if (dict.mayStart(*begin) && dict.match(begin, end, found)) {
            out += dict.value(found.value);
            begin += found.length;
            continue;
        }
        const char16_t *const start = begin++;
        while (begin < end && !dict.mayStart(*begin))
            ++begin;
        append(out, start, begin);
    }
}

} // namespace

ChainConverter::ChainConverter(PrefixMatcher segmentation, std::vector<PrefixMatcher> chain,
                               const std::uint64_t *inert)
    : m_segmentation(std::move(segmentation))
    , m_chain(std::move(chain))
    , m_inert(inert)
{ }

void ChainConverter::convertSegment(const std::vector<PrefixMatcher> &chain, const char16_t *begin,
                                    const char16_t *end, QString &out)
{
    if (chain.empty()) {
        append(out, begin, end);
        return;
    }
    if (chain.size() == 1) {
        convertStep(chain.front(), begin, end, out);
        return;
    }
    // Each step reads what the one before it wrote; the buffers are kept for the next segment.
    thread_local QString buffers[2];
    QString *from = &buffers[0];
    QString *to = &buffers[1];
    from->clear();
    convertStep(chain.front(), begin, end, *from);
    for (std::size_t step = 1; step + 1 < chain.size(); ++step) {
        to->clear();
        const auto *text = reinterpret_cast<const char16_t *>(from->utf16());
        convertStep(chain[step], text, text + from->size(), *to);
        std::swap(from, to);
    }
    const auto *text = reinterpret_cast<const char16_t *>(from->utf16());
    convertStep(chain.back(), text, text + from->size(), out);
}

void ChainConverter::convert(QStringView text, QString &out, const PrefixMatcher *overrides,
                             std::vector<Segment> *segments) const
{
    const char16_t *position = text.utf16();
    const char16_t *const end = position + text.size();
    const qsizetype outStart = out.size();
    const auto startSegment = [&](const char16_t *at) {
        if (segments)
            segments->push_back({ at - text.utf16(), out.size() - outStart });
    };
    const auto overrideAt = [&](const char16_t *at, PrefixMatcher::Match &found) {
        return overrides && overrides->mayStart(*at) && overrides->match(at, end, found);
    };
    PrefixMatcher::Match found;
    // A segmentation match found where a run of unmatched characters ended, kept for the next
    // round instead of being looked up again.
    const char16_t *matchedAt = nullptr;
    PrefixMatcher::Match matched;
    while (position < end) {
        if (position != matchedAt && overrideAt(position, found)) {
            startSegment(position);
            out += overrides->value(found.value);
            position += found.length;
            continue;
        }
        const char16_t *const start = position++;
        startSegment(start);
        if (start == matchedAt ||
            (!inert(*start) && m_segmentation.mayStart(*start) &&
             m_segmentation.match(start, end, matched))) {
            out += m_segmentation.value(matched.value);
            position = start + matched.length;
            continue;
        }
        if (inert(*start)) {
            while (position < end && inert(*position) &&
                   !(overrides && overrides->mayStart(*position)))
                ++position;
            append(out, start, position);
            continue;
        }
        // Characters where no key starts make one segment, as in OpenCC; an inert character
        // ends it early, which changes nothing, since no key can reach across it.
        while (position < end && !inert(*position) && !overrideAt(position, found)) {
            if (m_segmentation.mayStart(*position) &&
                m_segmentation.match(position, end, matched)) {
                matchedAt = position;
                break;
            }
            ++position;
        }
        convertSegment(m_chain, start, position, out);
    }
}

} // namespace tunovo
