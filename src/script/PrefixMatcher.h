#pragma once

#include <QStringView>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tunovo {

// One dictionary as OpenCC matches it: a list of layers, each a set of key-to-value entries. At a
// position the first layer with a key there wins, with its longest key; a later layer's longer
// key does not. The layers share one trie over UTF-16 units, reached through a table of first
// units (in blocks of 256, the empty ones shared), so a lookup costs one step per unit of the key
// it finds. The trie lies in a few flat
// tables that the matcher walks as they are: built from entries at run time (the user's phrases),
// or compiled into the program (the dictionaries), where nothing is built at all.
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

    // 12 bytes: the tables are mostly nodes.
    struct Node
    {
        std::uint32_t firstChild = 0;
        std::int32_t found = -1;
        // The number of children in the low bits, the layer of the key found here above them.
        std::uint32_t countAndLayer = 0;

        std::uint32_t childCount() const { return countAndLayer & childCountMask; }
        int layer() const { return int(countAndLayer >> layerShift); }
    };
    static constexpr unsigned layerShift = 17;
    static constexpr std::uint32_t childCountMask = (std::uint32_t(1) << layerShift) - 1;
    // Layers of entries must lie in [0, maxLayer].
    static constexpr int maxLayer = (1 << (32 - layerShift)) - 1;
    static constexpr std::size_t unitCount = 0x10000;
    static constexpr std::size_t blockSize = 0x100;
    static constexpr std::size_t blockCount = unitCount / blockSize;

    // The tables a matcher walks. Node 0 stands for "no node"; a node's children are a block,
    // sorted by their units.
    struct Tables
    {
        // The node of each first unit, or 0: firstNodes[firstBlocks[unit / 256] * 256 + unit %
        // 256]. Block 0 is all zeros.
        const std::uint16_t *firstBlocks = nullptr; // blockCount
        const std::uint32_t *firstNodes = nullptr; // firstBlockCount * blockSize
        const Node *nodes = nullptr;
        const char16_t *childUnits = nullptr; // parallel to nodes: the unit that leads to each
        // Key i's value is text[valueStarts[i], valueStarts[i + 1]).
        const std::uint32_t *valueStarts = nullptr; // valueCount + 1
        const char16_t *text = nullptr;
        std::uint32_t firstBlockCount = 0;
        std::uint32_t nodeCount = 0;
        std::uint32_t valueCount = 0;
        std::uint32_t textSize = 0;
    };

    // Matches nothing.
    PrefixMatcher();
    // Throws std::invalid_argument for a layer outside [0, maxLayer].
    explicit PrefixMatcher(Entries entries);
    // Walks tables that outlive it, as they lie.
    explicit PrefixMatcher(const Tables &tables)
        : m_tables(tables)
    { }
    PrefixMatcher(PrefixMatcher &&) = default;
    PrefixMatcher &operator=(PrefixMatcher &&) = default;

    // Whether some key starts with this unit: false lets a caller pass a unit by at once.
    bool mayStart(char16_t unit) const { return firstNode(unit) != 0; }
    // The key that OpenCC's DictGroup::MatchPrefix finds at the start of [begin, end).
    bool match(const char16_t *begin, const char16_t *end, Match &found) const;
    qsizetype count() const { return qsizetype(m_tables.valueCount); }
    QStringView value(int index) const
    {
        const std::uint32_t *const start = m_tables.valueStarts + index;
        return QStringView(m_tables.text + start[0], qsizetype(start[1] - start[0]));
    }
    // The keys, in the order of their indexes: kept only by a matcher built from entries.
    QStringView key(int index) const
    {
        const Span &span = m_keys[std::size_t(index)];
        return QStringView(m_storage->keyText.data() + span.start, qsizetype(span.length));
    }
    const Tables &tables() const { return m_tables; }

private:
    struct Span
    {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    };
    struct Storage
    {
        std::vector<std::uint16_t> firstBlocks = std::vector<std::uint16_t>(blockCount, 0);
        std::vector<std::uint32_t> firstNodes;
        std::vector<Node> nodes;
        std::vector<char16_t> childUnits;
        std::vector<std::uint32_t> valueStarts;
        std::vector<char16_t> text; // the values, in the order of their keys
        std::vector<char16_t> keyText; // the entries' keys and values as they were given
    };

    std::uint32_t firstNode(char16_t unit) const
    {
        return m_tables.firstNodes[std::size_t(m_tables.firstBlocks[unit / blockSize]) * blockSize +
                                   unit % blockSize];
    }
    void build(const std::vector<Entries::Entry> &entries, std::size_t begin, std::size_t end,
               std::uint32_t depth, std::uint32_t node);

    Tables m_tables;
    // Where the tables lie when they were built here; on the heap, so moving keeps them in place.
    std::unique_ptr<Storage> m_storage;
    std::vector<Span> m_keys;
};

} // namespace tunovo
