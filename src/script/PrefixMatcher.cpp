#include "PrefixMatcher.h"

#include <algorithm>
#include <climits>

namespace tunovo {

PrefixMatcher::PrefixMatcher(std::vector<Entry> entries)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const Entry &entry) { return entry.key.isEmpty(); }),
                  entries.end());
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int order = QStringView(a.key).compare(QStringView(b.key));
        return order != 0 ? order < 0 : a.layer < b.layer;
    });
    // A key in several layers answers from the first of them; the others can never be found.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry &a, const Entry &b) { return a.key == b.key; }),
                  entries.end());

    for (const Entry &entry : entries)
        for (const QChar unit : entry.key)
            m_keyUnits[unit.unicode()] = true;

    m_nodes.emplace_back(); // index 0 stands for "no node"
    m_childUnits.push_back(0);
    // The first units' nodes, one block, as every node's children are.
    std::size_t begin = 0;
    while (begin < entries.size()) {
        const char16_t unit = entries[begin].key.at(0).unicode();
        std::size_t end = begin;
        while (end < entries.size() && entries[end].key.at(0).unicode() == unit)
            ++end;
        const auto node = std::uint32_t(m_nodes.size());
        m_nodes.emplace_back();
        m_childUnits.push_back(unit);
        m_firstNode[unit] = node;
        build(entries, begin, end, 1, node);
        begin = end;
    }
}

void PrefixMatcher::build(std::vector<Entry> &entries, std::size_t begin, std::size_t end,
                          qsizetype depth, std::uint32_t node)
{
    if (entries[begin].key.size() == depth) {
        m_nodes[node].value = std::int32_t(m_keys.size());
        m_nodes[node].layer = entries[begin].layer;
        const QString &value = entries[begin].value;
        m_values.insert(m_values.end(), value.utf16(), value.utf16() + value.size());
        m_valueStarts.push_back(qsizetype(m_values.size()));
        m_keys.push_back(std::move(entries[begin].key));
        ++begin;
    }
    std::vector<std::size_t> groupStarts;
    for (std::size_t i = begin; i < end; ++i)
        if (i == begin || entries[i].key.at(depth) != entries[i - 1].key.at(depth))
            groupStarts.push_back(i);
    groupStarts.push_back(end);
    const std::size_t children = groupStarts.size() - 1;
    const auto first = std::uint32_t(m_nodes.size());
    m_nodes[node].firstChild = first;
    m_nodes[node].childCount = std::uint32_t(children);
    for (std::size_t child = 0; child < children; ++child) {
        m_nodes.emplace_back();
        m_childUnits.push_back(entries[groupStarts[child]].key.at(depth).unicode());
    }
    for (std::size_t child = 0; child < children; ++child)
        build(entries, groupStarts[child], groupStarts[child + 1], depth + 1,
              first + std::uint32_t(child));
}

bool PrefixMatcher::match(const char16_t *begin, const char16_t *end, Match &found) const
{
    std::uint32_t node = m_firstNode[*begin];
    if (node == 0)
        return false;
    found.value = -1;
    int bestLayer = INT_MAX;
    const char16_t *position = begin + 1;
    for (;;) {
        const Node &current = m_nodes[node];
        if (current.value >= 0 && current.layer <= bestLayer) {
            bestLayer = current.layer;
            found.value = current.value;
            found.length = position - begin;
        }
        if (position == end || current.childCount == 0)
            break;
        const char16_t *units = m_childUnits.data() + current.firstChild;
        const char16_t *child = std::lower_bound(units, units + current.childCount, *position);
        if (child == units + current.childCount || *child != *position)
            break;
        node = current.firstChild + std::uint32_t(child - units);
        ++position;
    }
    return found.value >= 0;
}

} // namespace tunovo
