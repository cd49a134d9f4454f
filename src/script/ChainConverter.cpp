#include "ChainConverter.h"

#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/DictGroup.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/MaxMatchSegmentation.hpp>

#include <stdexcept>
#include <utility>

namespace tunovo {

namespace {

// A group's dictionaries in order, nested groups opened: DictGroup asks them in this order and
// takes the first that has a key at the place.
void collectLayers(const opencc::DictPtr &dict, PrefixMatcher::Entries &entries, int &layer)
{
    if (const auto group = std::dynamic_pointer_cast<opencc::DictGroup>(dict)) {
        for (const opencc::DictPtr &member : group->GetDicts())
            collectLayers(member, entries, layer);
        return;
    }
    // Held here: a group's lexicon is made for the call and gone after the statement.
    const opencc::LexiconPtr lexicon = dict->GetLexicon();
    for (const auto &entry : *lexicon)
        entries.addUtf8(entry->Key(), entry->GetDefault(), layer);
    ++layer;
}

PrefixMatcher matcherFor(const opencc::DictPtr &dict)
{
    PrefixMatcher::Entries entries;
    int layer = 0;
    collectLayers(dict, entries, layer);
    return PrefixMatcher(std::move(entries));
}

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

ChainConverter::ChainConverter(const opencc::Converter &openCC)
{
    const auto segmentation =
        std::dynamic_pointer_cast<opencc::MaxMatchSegmentation>(openCC.GetSegmentation());
    if (!segmentation)
        throw std::runtime_error("only the segmentation \"mmseg\" is supported");
    m_segmentation = matcherFor(segmentation->GetDict());
    for (const opencc::ConversionPtr &conversion : openCC.GetConversionChain()->GetConversions())
        m_chain.push_back(matcherFor(conversion->GetDict()));

    const auto takeKeyUnits = [this](const PrefixMatcher &dict) {
        for (std::size_t unit = 0; unit < m_inert.size(); ++unit)
            m_inert[unit] = m_inert[unit] && !dict.keyUnits()[unit];
    };
    takeKeyUnits(m_segmentation);
    for (const PrefixMatcher &dict : m_chain)
        takeKeyUnits(dict);

    // All in one string: a string each would cost more to make than the conversions.
    QString values;
    m_segmentValueStarts.reserve(std::size_t(m_segmentation.count()) + 1);
    for (int i = 0; i < m_segmentation.count(); ++i) {
        m_segmentValueStarts.push_back(values.size());
        const QStringView key = m_segmentation.key(i);
        convertSegment(key.utf16(), key.utf16() + key.size(), values);
    }
    m_segmentValueStarts.push_back(values.size());
    values.squeeze();
    m_segmentValues = values;
}

void ChainConverter::convertSegment(const char16_t *begin, const char16_t *end, QString &out) const
{
    if (m_chain.empty()) {
        append(out, begin, end);
        return;
    }
    if (m_chain.size() == 1) {
        convertStep(m_chain.front(), begin, end, out);
        return;
    }
    // Each step reads what the one before it wrote; the buffers are kept for the next segment.
    thread_local QString buffers[2];
    QString *from = &buffers[0];
    QString *to = &buffers[1];
    from->clear();
    convertStep(m_chain.front(), begin, end, *from);
    for (std::size_t step = 1; step + 1 < m_chain.size(); ++step) {
        to->clear();
        const auto *text = reinterpret_cast<const char16_t *>(from->utf16());
        convertStep(m_chain[step], text, text + from->size(), *to);
        std::swap(from, to);
    }
    const auto *text = reinterpret_cast<const char16_t *>(from->utf16());
    convertStep(m_chain.back(), text, text + from->size(), out);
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
            (!m_inert[*start] && m_segmentation.mayStart(*start) &&
             m_segmentation.match(start, end, matched))) {
            const auto index = std::size_t(matched.value);
            out += QStringView(m_segmentValues)
                       .sliced(m_segmentValueStarts[index],
                               m_segmentValueStarts[index + 1] - m_segmentValueStarts[index]);
            position = start + matched.length;
            continue;
        }
        if (m_inert[*start]) {
            while (position < end && m_inert[*position] &&
                   !(overrides && overrides->mayStart(*position)))
                ++position;
            append(out, start, position);
            continue;
        }
        // Characters where no key starts make one segment, as in OpenCC; an inert character
        // ends it early, which changes nothing, since no key can reach across it.
        while (position < end && !m_inert[*position] && !overrideAt(position, found)) {
            if (m_segmentation.mayStart(*position) &&
                m_segmentation.match(position, end, matched)) {
                matchedAt = position;
                break;
            }
            ++position;
        }
        convertSegment(start, position, out);
    }
}

} // namespace tunovo
