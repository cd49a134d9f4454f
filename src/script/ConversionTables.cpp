/*
 * Checks the conversion tables linked into the program and builds a ChainConverter whose matchers
 * point straight into them. builtInConverter copies out the header and checks its magic, version,
 * size and the requested direction. usable then checks that every table of each matcher lies
 * inside the data with the right alignment. Only after that does matcher turn the offsets into
 * PrefixMatcher::Tables. holds must pass for an offset before at is used on it.
 */
#include "ConversionTables.h"

#include <cstring>
#include <utility>

// The tables as the build made them, placed by ConversionTablesData.cpp.
extern "C" const unsigned char tunovo_conversion_tables[];
extern "C" const unsigned char tunovo_conversion_tables_end[];

namespace tunovo {

namespace {

using namespace conversiontables;

struct Data
{
    const unsigned char *begin;
    std::size_t size;

    // Whether `count` items of T at `offset` lie inside, aligned as T needs.
    template<typename T> bool holds(std::uint32_t offset, std::size_t count) const
    {
        // offset <= size is tested first so size - offset cannot wrap, and dividing instead of
        // multiplying count by sizeof(T) cannot overflow. Example: size 100 and offset 96 for
        // uint32 give (100 - 96) / 4 = 1, so a count of 1 fits and 2 does not.
        return offset % alignof(T) == 0 && offset <= size && count <= (size - offset) / sizeof(T);
    }
    template<typename T> const T *at(std::uint32_t offset) const
    {
        return reinterpret_cast<const T *>(begin + offset);
    }
};

bool usable(const Data &data, const MatcherLayout &layout)
{
    if (!data.holds<std::uint16_t>(layout.firstBlocks, PrefixMatcher::blockCount) ||
        !data.holds<std::uint32_t>(layout.firstNodes,
                                   std::size_t(layout.firstBlockCount) * PrefixMatcher::blockSize))
        return false;
    const auto *blocks = data.at<std::uint16_t>(layout.firstBlocks);
    // The firstNodes range checked above covers only firstBlockCount blocks, so an entry that
    // names a block at or beyond that count is refused.
    for (std::size_t block = 0; block < PrefixMatcher::blockCount; ++block)
        if (blocks[block] >= layout.firstBlockCount)
            return false;
    // valueStarts needs valueCount + 1 entries because each value ends where the next one starts.
    // childUnits holds one unit per node.
    return data.holds<PrefixMatcher::Node>(layout.nodes, layout.nodeCount) &&
        data.holds<char16_t>(layout.childUnits, layout.nodeCount) &&
        data.holds<std::uint32_t>(layout.valueStarts, std::size_t(layout.valueCount) + 1) &&
        data.holds<char16_t>(layout.text, layout.textSize);
}

// Does no checking of its own, so it is only called on a layout that usable has accepted.
PrefixMatcher matcher(const Data &data, const MatcherLayout &layout)
{
    PrefixMatcher::Tables tables;
    tables.firstBlocks = data.at<std::uint16_t>(layout.firstBlocks);
    tables.firstNodes = data.at<std::uint32_t>(layout.firstNodes);
    tables.firstBlockCount = layout.firstBlockCount;
    tables.nodes = data.at<PrefixMatcher::Node>(layout.nodes);
    tables.childUnits = data.at<char16_t>(layout.childUnits);
    tables.valueStarts = data.at<std::uint32_t>(layout.valueStarts);
    tables.text = data.at<char16_t>(layout.text);
    tables.nodeCount = layout.nodeCount;
    tables.valueCount = layout.valueCount;
    tables.textSize = layout.textSize;
    return PrefixMatcher(tables);
}

// The path is left empty because the tables are not read from a file.
Error unavailable(const QString &reason)
{
    return { ErrorKind::ConverterUnavailable, {}, reason };
}

} // namespace

// The tables are part of the program, so this only guards against a build that went wrong; the
// nodes themselves are trusted, as the program's code is. Nothing is copied: the checks cost a few
// microseconds, so no converter needs to be kept for later.
Result<ChainConverter> builtInConverter(Direction direction)
{
    const Data data { tunovo_conversion_tables,
                      std::size_t(tunovo_conversion_tables_end - tunovo_conversion_tables) };
    Header header;
    if (data.size < sizeof header)
        return unavailable(
            QStringLiteral("Tunovo's conversion tables are missing from the program"));
    // The header is copied out rather than cast, so its fields are read at their own alignment
    // whatever the alignment of the bytes is.
    std::memcpy(&header, data.begin, sizeof header);
    // The size must equal the whole linked data exactly, so truncated data or data with extra
    // bytes is refused.
    if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.version != version ||
        header.size != data.size)
        return unavailable(QStringLiteral("Tunovo's conversion tables are not of this program"));
    // Checked before indexing header.converters with the direction.
    if (direction >= DirectionCount)
        return unavailable(QStringLiteral("Tunovo has no such conversion"));
    const ConverterLayout &layout = header.converters[direction];
    // chainLength is bounded before the loop below indexes chain[step]. The inert table must hold
    // unitCount / 64 words, because ChainConverter::inert can read the word for any UTF-16 unit.
    bool ok = layout.chainLength <= maxChainLength && usable(data, layout.segmentation) &&
        data.holds<std::uint64_t>(layout.inert, PrefixMatcher::unitCount / 64);
    for (std::uint32_t step = 0; ok && step < layout.chainLength; ++step)
        ok = usable(data, layout.chain[step]);
    if (!ok)
        return unavailable(QStringLiteral("Tunovo's conversion tables are damaged"));
    std::vector<PrefixMatcher> chain;
    for (std::uint32_t step = 0; step < layout.chainLength; ++step)
        chain.push_back(matcher(data, layout.chain[step]));
    // The inert pointer points into the program's static data, which outlives any converter, as
    // the constructor requires.
    return ChainConverter(matcher(data, layout.segmentation), std::move(chain),
                          data.at<std::uint64_t>(layout.inert));
}

} // namespace tunovo
