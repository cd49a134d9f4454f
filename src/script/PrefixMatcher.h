#pragma once

#include <QStringView>

#include <cstdint>
#include <string>
#include <vector>

namespace tunovo {

// One dictionary as OpenCC matches it: a list of layers, each a set of key-to-value entries. At a
// position the first layer with a key there wins, with its longest key; a later layer's longer
// key does not. The layers share one trie over UTF-16 units, reached through a table of first
// units, so a lookup costs one step per unit of the key it finds. Keys and values live in one
// block of text: OpenCC's phrase lists have tens of thousands of entries, and a string each would
// cost more to build than the trie.
class PrefixMatcher final
{
public:
    class Entries final
    {
    public:
        void add(QStringView key, QStringView value, int layer);
        // Valid UTF-8, as OpenCC's dictionaries hold it.
        void addUtf8(const std::string &key, const std::string &value, int layer);
        std::size_t size() const { return m_entries.size(); }

    private:
        friend class PrefixMatcher;
        struct Entry
        {
            std::uint32_t key = 0;
            std::uint32_t keyLength = 0;
            std::uint32_t value = 0;
            std::uint32_t valueLength = 0;
            std::int32_t layer = 0;
        };
        std::uint32_t append(const std::string &utf8);
        std::vector<char16_t> m_text;
        std::vector<Entry> m_entries;
    };

    struct Match
    {
        qsizetype length = 0;
        int value = -1; // index of the key and its value, for key() and value()
    };

    PrefixMatcher() = default;
    explicit PrefixMatcher(Entries entries);

    // Whether some key starts with this unit: false lets a caller pass a unit by at once.
    bool mayStart(char16_t unit) const { return m_firstNode[unit] != 0; }
    // The key that OpenCC's DictGroup::MatchPrefix finds at the start of [begin, end).
    bool match(const char16_t *begin, const char16_t *end, Match &found) const;
    qsizetype count() const { return qsizetype(m_found.size()); }
    QStringView key(int index) const { return text(m_found[std::size_t(index)].key); }
    QStringView value(int index) const { return text(m_found[std::size_t(index)].value); }
    // Every unit that occurs anywhere in a key.
    const std::vector<bool> &keyUnits() const { return m_keyUnits; }

private:
    struct Node
    {
        std::uint32_t firstChild = 0;
        std::uint32_t childCount = 0;
        std::int32_t found = -1;
        std::int32_t layer = 0;
    };
    struct Span
    {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    };

    QStringView text(Span span) const
    {
        return QStringView(m_text.data() + span.start, qsizetype(span.length));
    }
    void build(const std::vector<Entries::Entry> &entries, std::size_t begin, std::size_t end,
               std::uint32_t depth, std::uint32_t node);

    std::vector<std::uint32_t> m_firstNode = std::vector<std::uint32_t>(0x10000, 0);
    std::vector<Node> m_nodes;
    std::vector<char16_t> m_childUnits; // parallel to m_nodes: the unit that leads to each node
    std::vector<char16_t> m_text;
    struct Found
    {
        Span key;
        Span value;
    };
    std::vector<Found> m_found;
    std::vector<bool> m_keyUnits = std::vector<bool>(0x10000, false);
};

} // namespace tunovo
