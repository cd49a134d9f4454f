#pragma once

#include "ChainConverter.h"

#include "text/Result.h"

#include <QString>

#include <cstdint>

namespace tunovo {

// The conversion data in the form the converters walk as it lies: made at build time from OpenCC's
// configurations and dictionaries with Tunovo's own layered before them
// (GenerateConversionTables.cpp), and built into the programs as read-only data, so nothing is
// read, parsed or built at run time and the pages are shared between processes.
namespace conversiontables {

constexpr char magic[8] = { 'T', 'u', 'n', 'o', 'v', 'o', 'C', 'T' };
// Raised whenever the layout changes.
constexpr std::uint32_t version = 3;
// Every table starts at a multiple of this, counted from the start of the data.
constexpr std::uint32_t alignment = 16;
constexpr std::uint32_t maxChainLength = 4;

// Byte offsets from the start of the data, and counts of items.
struct MatcherLayout
{
    std::uint32_t firstBlocks = 0;
    std::uint32_t firstNodes = 0;
    std::uint32_t nodes = 0;
    std::uint32_t childUnits = 0;
    std::uint32_t valueStarts = 0;
    std::uint32_t text = 0;
    std::uint32_t firstBlockCount = 0;
    std::uint32_t nodeCount = 0;
    std::uint32_t valueCount = 0;
    std::uint32_t textSize = 0;
};

struct ConverterLayout
{
    // Its values are what each key becomes through the whole chain.
    MatcherLayout segmentation;
    std::uint32_t chainLength = 0;
    MatcherLayout chain[maxChainLength];
    // PrefixMatcher::unitCount bits, 64 to a word: the units that occur in no key.
    std::uint32_t inert = 0;
};

enum Direction : std::uint32_t { ToTraditional = 0, ToSimplified = 1, DirectionCount = 2 };

struct Header
{
    char magic[8] = {};
    std::uint32_t version = 0;
    std::uint32_t size = 0; // of the whole data, this header included
    ConverterLayout converters[DirectionCount];
};

} // namespace conversiontables

// The converter to Traditional (s2tw) or to Simplified (tw2s) over the built-in tables, or
// ConverterUnavailable when the tables are not what this program expects.
Result<ChainConverter> builtInConverter(conversiontables::Direction direction);

} // namespace tunovo
