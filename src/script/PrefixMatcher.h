#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace tunovo {

// One dictionary as OpenCC matches it: a list of layers, each a set of key-to-value entries. At a
// position the first layer with a key there wins, with its longest key; a later layer's longer
// key does not. The layers share one trie over UTF-16 units, reached through a table of first
// units, so a lookup costs one step per unit of the key it finds.
class PrefixMatcher final
{
public:
    struct Entry
    {
        QString key;
        QString value;
        int layer = 0;
    };
    struct Match
    {
        qsizetype length = 0;
        int value = -1; // index of the value, for value()
    };

    PrefixMatcher() = default;
    explicit PrefixMatcher(std::vector<Entry> entries);

    // Whether some key starts with this unit: false lets a caller pass a unit by at once.
    bool mayStart(char16_t unit) const { return m_firstNode[unit] != 0; }
    // The key that OpenCC's DictGroup::MatchPrefix finds at the start of [begin, end).
    bool match(const char16_t *begin, const char16_t *end, Match &found) const;
    QStringView value(int index) const
    {
        return QStringView(m_values.data() + m_valueStarts[std::size_t(index)],
                           m_valueStarts[std::size_t(index) + 1] - m_valueStarts[std::size_t(index)]);
    }
    qsizetype valueCount() const { return qsizetype(m_valueStarts.size()) - 1; }
    // Every unit that occurs anywhere in a key.
    const std::vector<bool> &keyUnits() const { return m_keyUnits; }
    // The key of each value, for those who precompute what a key becomes.
    const std::vector<QString> &keys() const { return m_keys; }

private:
    struct Node
    {
        std::uint32_t firstChild = 0;
        std::uint32_t childCount = 0;
        std::int32_t value = -1;
        std::int32_t layer = 0;
    };

    void build(std::vector<Entry> &entries, std::size_t begin, std::size_t end, qsizetype depth,
               std::uint32_t node);

    std::vector<std::uint32_t> m_firstNode = std::vector<std::uint32_t>(0x10000, 0);
    std::vector<Node> m_nodes;
    std::vector<char16_t> m_childUnits; // parallel to m_nodes: the unit that leads to each node
    std::vector<char16_t> m_values;
    std::vector<qsizetype> m_valueStarts { 0 };
    std::vector<QString> m_keys;
    std::vector<bool> m_keyUnits = std::vector<bool>(0x10000, false);
};

} // namespace tunovo
