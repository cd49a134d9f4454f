/*
 * Builds and walks a prefix trie over UTF-16 keys for dictionary matching. Entries gathers keys
 * and values as offsets into one buffer of UTF-16 units, decoding UTF-8 where needed. The
 * constructor sorts and dedupes those entries. It then has build() lay the trie out in flat node,
 * unit and value tables, and points m_tables at them. match() walks from the first-unit table down
 * through each node's sorted block of children, keeping the best key it passes.
 */
#include "PrefixMatcher.h"

#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace tunovo {

void PrefixMatcher::Entries::add(QStringView key, QStringView value, int layer)
{
    Entry entry;
    // Key and value are stored back to back in m_text; the entry records offsets and lengths into
    // it, not pointers, so later growth of m_text does not invalidate them.
    entry.key = std::uint32_t(m_text.size());
    entry.keyLength = std::uint32_t(key.size());
    m_text.insert(m_text.end(), key.utf16(), key.utf16() + key.size());
    entry.value = std::uint32_t(m_text.size());
    entry.valueLength = std::uint32_t(value.size());
    m_text.insert(m_text.end(), value.utf16(), value.utf16() + value.size());
    entry.layer = layer;
    m_entries.push_back(entry);
}

std::uint32_t PrefixMatcher::Entries::append(const std::string &utf8)
{
    const std::size_t start = m_text.size();
    // UTF-8 never takes fewer bytes than UTF-16 takes units.
    m_text.resize(start + utf8.size());
    // A key or value may start with U+FEFF, which a decoder would otherwise take for a mark.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless |
                               QStringDecoder::Flag::ConvertInitialBom);
    // Decodes straight into the space just reserved at the end of m_text, so no temporary string
    // is made.
    auto *const out = reinterpret_cast<QChar *>(m_text.data() + start);
    const QChar *const end =
        decoder.appendToBuffer(out, QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    // Shrinks to the units actually written; for example, a 6-byte UTF-8 key of two CJK characters
    // leaves 2 units and 4 spare are dropped.
    m_text.resize(start + std::size_t(end - out));
    return std::uint32_t(end - out);
}

void PrefixMatcher::Entries::addUtf8(const std::string &key, const std::string &value, int layer)
{
    Entry entry;
    // The offset is read before append() grows m_text, so it marks where the decoded key begins.
    entry.key = std::uint32_t(m_text.size());
    entry.keyLength = append(key);
    entry.value = std::uint32_t(m_text.size());
    entry.valueLength = append(value);
    entry.layer = layer;
    m_entries.push_back(entry);
}

namespace {

// The first-unit table of a matcher that has no keys: every block is the empty block 0.
const std::uint16_t noFirstBlocks[PrefixMatcher::blockCount] = {};
const std::uint32_t noFirstNodes[PrefixMatcher::blockSize] = {};
// valueStarts needs valueCount + 1 entries; with no keys that is one zero.
const std::uint32_t noValueStarts[1] = {};

} // namespace

// The node table stays null: every first unit maps to node 0, so match() returns before it reads
// any node.
PrefixMatcher::PrefixMatcher()
{
    m_tables.firstBlocks = noFirstBlocks;
    m_tables.firstNodes = noFirstNodes;
    m_tables.firstBlockCount = 1;
    m_tables.valueStarts = noValueStarts;
}

PrefixMatcher::PrefixMatcher(Entries entries)
    : m_storage(std::make_unique<Storage>())
{
    m_storage->keyText = std::move(entries.m_text);
    std::vector<Entries::Entry> &list = entries.m_entries;
    // Checked before anything is built, so a bad layer throws without leaving a half-built
    // matcher.
    for (const Entries::Entry &entry : list)
        if (entry.layer < 0 || entry.layer > maxLayer)
            throw std::invalid_argument("a dictionary layer out of range");
    // Taken after the move into storage; keyText is not touched again, so the pointer stays valid
    // while building.
    const char16_t *const text = m_storage->keyText.data();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const Entries::Entry &entry) { return entry.keyLength == 0; }),
               list.end());
    const auto keyOf = [text](const Entries::Entry &entry) {
        return std::u16string_view(text + entry.key, entry.keyLength);
    };
    std::sort(list.begin(), list.end(), [&](const Entries::Entry &a, const Entries::Entry &b) {
        const int order = keyOf(a).compare(keyOf(b));
        // Sorting by unit value makes keys with a common prefix contiguous and puts the lowest
        // layer of a duplicate first, where unique() keeps it.
        return order != 0 ? order < 0 : a.layer < b.layer;
    });
    // A key in several layers answers from the first of them; the others can never be found.
    list.erase(std::unique(list.begin(), list.end(),
                           [&](const Entries::Entry &a, const Entries::Entry &b) {
                               return keyOf(a) == keyOf(b);
                           }),
               list.end());

    Storage &storage = *m_storage;
    m_keys.reserve(list.size());
    storage.valueStarts.reserve(list.size() + 1);
    storage.nodes.reserve(list.size() * 2);
    storage.childUnits.reserve(list.size() * 2);
    storage.nodes.emplace_back(); // index 0 stands for "no node"
    // childUnits is parallel to nodes, so node 0 needs a placeholder unit too.
    storage.childUnits.push_back(0);
    // The first units' nodes, one block, as every node's children are.
    std::vector<std::uint32_t> firstNode(unitCount, 0);
    // The sort makes keys with the same first unit a run; each run gets one node, and build()
    // fills its subtree.
    for (std::size_t begin = 0; begin < list.size();) {
        const char16_t unit = text[list[begin].key];
        std::size_t end = begin + 1;
        while (end < list.size() && text[list[end].key] == unit)
            ++end;
        const auto node = std::uint32_t(storage.nodes.size());
        storage.nodes.emplace_back();
        storage.childUnits.push_back(unit);
        firstNode[unit] = node;
        build(list, begin, end, 1, node);
        begin = end;
    }

    // The table starts with the all-zero block 0, which every empty block shares.
    storage.firstNodes.assign(blockSize, 0);
    for (std::size_t block = 0; block < blockCount; ++block) {
        const auto begin = firstNode.begin() + std::ptrdiff_t(block * blockSize);
        const auto end = begin + std::ptrdiff_t(blockSize);
        if (std::all_of(begin, end, [](std::uint32_t node) { return node == 0; }))
            continue;
        // For example, if block 0x4E is the first with any node, firstBlocks[0x4E] becomes 1 and
        // unit 0x4E2D is found at firstNodes[256 + 0x2D].
        storage.firstBlocks[block] = std::uint16_t(storage.firstNodes.size() / blockSize);
        storage.firstNodes.insert(storage.firstNodes.end(), begin, end);
    }

    m_tables.firstBlocks = storage.firstBlocks.data();
    m_tables.firstNodes = storage.firstNodes.data();
    m_tables.firstBlockCount = std::uint32_t(storage.firstNodes.size() / blockSize);
    m_tables.nodes = storage.nodes.data();
    m_tables.childUnits = storage.childUnits.data();
    // A closing offset so the last value's end can be read as valueStarts[i + 1].
    storage.valueStarts.push_back(std::uint32_t(storage.text.size()));
    m_tables.valueStarts = storage.valueStarts.data();
    m_tables.text = storage.text.data();
    m_tables.nodeCount = std::uint32_t(storage.nodes.size());
    m_tables.valueCount = std::uint32_t(storage.valueStarts.size() - 1);
    m_tables.textSize = std::uint32_t(storage.text.size());
}

void PrefixMatcher::build(const std::vector<Entries::Entry> &entries, std::size_t begin,
                          std::size_t end, std::uint32_t depth, std::uint32_t node)
{
    Storage &storage = *m_storage;
    const char16_t *const text = storage.keyText.data();
    // Only the first entry of a run can end here: the entries are sorted and unique, so the key of
    // exactly this length comes first.
    if (entries[begin].keyLength == depth) {
        const Entries::Entry &entry = entries[begin];
        // found is the next value index. Values and m_keys are appended in this preorder, which
        // follows sorted key order, so key(i) and value(i) refer to the same entry.
        storage.nodes[node].found = std::int32_t(storage.valueStarts.size());
        storage.nodes[node].countAndLayer |= std::uint32_t(entry.layer) << layerShift;
        m_keys.push_back({ entry.key, entry.keyLength });
        storage.valueStarts.push_back(std::uint32_t(storage.text.size()));
        storage.text.insert(storage.text.end(), text + entry.value,
                            text + entry.value + entry.valueLength);
        ++begin;
    }
    // The keys left are sorted and longer than depth: those with the same unit there are a run.
    const auto unitAt = [&](std::size_t i) { return text[entries[i].key + depth]; };
    // All children are created before any recursion, so they form one contiguous block. Their
    // units are ascending, which match() relies on for lower_bound; deeper nodes go after the
    // block.
    const auto first = std::uint32_t(storage.nodes.size());
    std::uint32_t children = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (i == begin || unitAt(i) != unitAt(i - 1)) {
            storage.nodes.emplace_back();
            storage.childUnits.push_back(unitAt(i));
            ++children;
        }
    }
    storage.nodes[node].firstChild = first;
    // At most 65536 distinct units can follow, which fits in the 17 low bits below the layer.
    storage.nodes[node].countAndLayer |= children;
    std::uint32_t child = first;
    for (std::size_t i = begin; i < end;) {
        std::size_t runEnd = i + 1;
        while (runEnd < end && unitAt(runEnd) == unitAt(i))
            ++runEnd;
        build(entries, i, runEnd, depth + 1, child++);
        i = runEnd;
    }
}

bool PrefixMatcher::match(const char16_t *begin, const char16_t *end, Match &found) const
{
    // Reads *begin unchecked, so the range must not be empty. Found is left untouched when no key
    // starts with this unit.
    std::uint32_t node = firstNode(*begin);
    if (node == 0)
        return false;
    found.value = -1;
    int bestLayer = INT_MAX;
    const char16_t *position = begin + 1;
    for (;;) {
        const Node &current = m_tables.nodes[node];
        // Deeper nodes come later, so with <= a key of the same or a lower layer replaces a
        // shorter one, while a higher layer's longer key does not. For example, with layer 0 "AB"
        // and layer 1 "ABC" on "ABCD", the match has length 2.
        if (current.found >= 0 && current.layer() <= bestLayer) {
            bestLayer = current.layer();
            found.value = current.found;
            found.length = position - begin;
        }
        const std::uint32_t childCount = current.childCount();
        if (position == end || childCount == 0)
            break;
        const char16_t *units = m_tables.childUnits + current.firstChild;
        const char16_t *child = std::lower_bound(units, units + childCount, *position);
        if (child == units + childCount || *child != *position)
            break;
        // The child's index is its parent's firstChild plus its offset within the sorted block.
        node = current.firstChild + std::uint32_t(child - units);
        ++position;
    }
    return found.value >= 0;
}

} // namespace tunovo
