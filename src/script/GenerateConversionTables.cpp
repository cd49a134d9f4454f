// Build-time tool: loads Tunovo's conversion configurations through libopencc, exactly as OpenCC
// reads them (Tunovo's dictionaries layered before OpenCC's installed ones), and writes everything
// the converters need in the form they walk as it lies (ConversionTables.h): for each direction
// the segmentation trie with what each of its keys becomes through the chain, the chain's tries,
// and the units that occur in no key.
// Usage: tunovo_conversion_tables OUTPUT S2TW_JSON TW2S_JSON

#include "ChainConverter.h"
#include "ConversionConfig.h"
#include "ConversionTables.h"
#include "PrefixMatcher.h"

#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/DictGroup.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/MaxMatchSegmentation.hpp>

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tunovo;
using namespace tunovo::conversiontables;

// A group's dictionaries in order, nested groups opened: DictGroup asks them in this order and
// takes the first that has a key at the place.
void collectLayers(const opencc::DictPtr &dict, PrefixMatcher::Entries &entries, int &layer)
{
    // Groups are flattened depth-first, so the leaf dictionaries are numbered in the order the
    // group asks them.
    if (const auto group = std::dynamic_pointer_cast<opencc::DictGroup>(dict)) {
        for (const opencc::DictPtr &member : group->GetDicts())
            collectLayers(member, entries, layer);
        return;
    }
    // Held here: a group's lexicon is made for the call and gone after the statement.
    const opencc::LexiconPtr lexicon = dict->GetLexicon();
    for (const auto &entry : *lexicon)
        entries.addUtf8(entry->Key(), entry->GetDefault(), layer);
    // The layer advances once per leaf dictionary, even for one with no entries.
    ++layer;
}

PrefixMatcher matcherFor(const opencc::DictPtr &dict)
{
    PrefixMatcher::Entries entries;
    int layer = 0;
    collectLayers(dict, entries, layer);
    return PrefixMatcher(std::move(entries));
}

class Writer final
{
public:
    // Room for the header is reserved at the start, so every table's offset counts from the start
    // of the data. main copies the header in at the end, once the size is known.
    Writer() { m_bytes.resize(sizeof(Header)); }

    template<typename T> std::uint32_t place(const T *items, std::size_t count)
    {
        // Zero padding puts each table at a multiple of alignment (16), which also meets the
        // loader's offset % alignof(T) check for every type placed here.
        while (m_bytes.size() % alignment != 0)
            m_bytes.push_back('\0');
        const std::size_t offset = m_bytes.size();
        const auto *bytes = reinterpret_cast<const char *>(items);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count * sizeof(T));
        // Checked after the insert because offsets and sizes are stored as uint32.
        if (m_bytes.size() > UINT32_MAX)
            throw std::runtime_error("the tables outgrow 4 GiB");
        return std::uint32_t(offset);
    }

    // The matcher's trie, with `values` as the text of its keys' values in their order.
    MatcherLayout placeMatcher(const PrefixMatcher &matcher, const std::vector<QString> &values)
    {
        const PrefixMatcher::Tables &tables = matcher.tables();
        std::vector<std::uint32_t> starts;
        std::u16string text;
        // The values are joined into one text, and starts[i] is where value i begins. The last
        // extra start ends the final value. Example: "ab" and "c" give the text "abc" with starts
        // 0, 2, 3.
        for (const QString &value : values) {
            starts.push_back(std::uint32_t(text.size()));
            text.append(reinterpret_cast<const char16_t *>(value.utf16()),
                        std::size_t(value.size()));
        }
        starts.push_back(std::uint32_t(text.size()));
        MatcherLayout layout;
        layout.firstBlocks = place(tables.firstBlocks, PrefixMatcher::blockCount);
        layout.firstNodes = place(tables.firstNodes,
                                  std::size_t(tables.firstBlockCount) * PrefixMatcher::blockSize);
        layout.firstBlockCount = tables.firstBlockCount;
        layout.nodes = place(tables.nodes, tables.nodeCount);
        layout.childUnits = place(tables.childUnits, tables.nodeCount);
        layout.valueStarts = place(starts.data(), starts.size());
        layout.text = place(text.data(), text.size());
        layout.nodeCount = tables.nodeCount;
        layout.valueCount = std::uint32_t(values.size());
        layout.textSize = std::uint32_t(text.size());
        return layout;
    }

    std::vector<char> &bytes() { return m_bytes; }

private:
    std::vector<char> m_bytes;
};

ConverterLayout placeConverter(Writer &writer, const QString &configPath)
{
    // Every failure here throws; main catches it, reports it and writes nothing.
    const Result<std::string> config = resolveConversionConfig(configPath);
    if (!config.ok())
        throw std::runtime_error(configPath.toStdString() + ": " +
                                 config.error().reason.toStdString());
    const opencc::ConverterPtr openCC = opencc::Config().NewFromString(
        config.value(), QFileInfo(configPath).absolutePath().toStdString());
    // Only max-match segmentation has a dictionary that this layout can carry.
    const auto segmentation =
        std::dynamic_pointer_cast<opencc::MaxMatchSegmentation>(openCC->GetSegmentation());
    if (!segmentation)
        throw std::runtime_error(configPath.toStdString() +
                                 ": only the segmentation \"mmseg\" is supported");
    const PrefixMatcher segments = matcherFor(segmentation->GetDict());
    std::vector<PrefixMatcher> chain;
    for (const opencc::ConversionPtr &conversion : openCC->GetConversionChain()->GetConversions())
        chain.push_back(matcherFor(conversion->GetDict()));
    if (chain.size() > maxChainLength)
        throw std::runtime_error(configPath.toStdString() + ": the chain is too long");

    // Every bit starts set, and each unit found in any key of the segmentation or the chain clears
    // its bit. Example: unit 0x4E00 (19968) clears bit 19968 & 63 = 0 of word 19968 >> 6 = 312.
    std::vector<std::uint64_t> inert(PrefixMatcher::unitCount / 64, ~std::uint64_t(0));
    const auto takeKeyUnits = [&inert](const PrefixMatcher &dict) {
        for (int i = 0; i < dict.count(); ++i)
            for (const QChar unit : dict.key(i))
                inert[unit.unicode() >> 6] &= ~(std::uint64_t(1) << (unit.unicode() & 63));
    };
    takeKeyUnits(segments);
    for (const PrefixMatcher &dict : chain)
        takeKeyUnits(dict);

    ConverterLayout layout;
    std::vector<QString> values;
    // The segmentation dictionary's own values are not kept. Each key's value is what
    // convertSegment makes of the key through the chain, gathered in key order to match
    // placeMatcher.
    for (int i = 0; i < segments.count(); ++i) {
        const QStringView key = segments.key(i);
        QString value;
        const auto *begin = reinterpret_cast<const char16_t *>(key.utf16());
        ChainConverter::convertSegment(chain, begin, begin + key.size(), value);
        values.push_back(value);
    }
    layout.segmentation = writer.placeMatcher(segments, values);
    layout.chainLength = std::uint32_t(chain.size());
    for (std::size_t step = 0; step < chain.size(); ++step) {
        values.clear();
        // The chain's values are written as the dictionaries hold them, in key order.
        for (int i = 0; i < chain[step].count(); ++i)
            values.push_back(chain[step].value(i).toString());
        layout.chain[step] = writer.placeMatcher(chain[step], values);
    }
    layout.inert = writer.place(inert.data(), inert.size());
    return layout;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT S2TW_JSON TW2S_JSON\n", argv[0]);
        return 2;
    }
    const QString output = QFile::decodeName(argv[1]);
    Writer writer;
    Header header;
    std::memcpy(header.magic, magic, sizeof magic);
    header.version = version;
    try {
        // ToTraditional is built from the second argument and ToSimplified from the third, and
        // their tables are placed in that order.
        header.converters[ToTraditional] = placeConverter(writer, QFile::decodeName(argv[2]));
        header.converters[ToSimplified] = placeConverter(writer, QFile::decodeName(argv[3]));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    std::vector<char> &bytes = writer.bytes();
    // The size includes the header, because the bytes began with its reserved room.
    header.size = std::uint32_t(bytes.size());
    std::memcpy(bytes.data(), &header, sizeof header);

    QFile file(output);
    // A short write or a failed flush counts as failure, and the partial file is removed so that
    // nothing incomplete is left at OUTPUT.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.flush()) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[1],
                     qPrintable(file.errorString()));
        file.remove();
        return 1;
    }
    return 0;
}
