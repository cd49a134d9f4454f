// Tunovo's converters, as built into the programs, against OpenCC's own Converter, built by
// libopencc from the configuration their tables were made from (s2tw.json and tw2s.json of
// Tunovo's data, with OpenCC's installed dictionaries), on text made of the
// dictionaries' own keys: whole keys, their beginnings, single characters of them, and arbitrary
// characters, so that overlapping phrases, near misses and the chain's later steps are met
// often. Traps on any difference. Text without zero characters and lone surrogates, which OpenCC
// cannot take.

#include "FuzzSupport.h"
#include "script/ChainConverter.h"
#include "script/ConversionConfig.h"
#include "script/ConversionTables.h"

#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Dict.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/MaxMatchSegmentation.hpp>

#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using fuzz::check;

struct Pair
{
    opencc::ConverterPtr openCC;
    std::optional<tunovo::ChainConverter> ours;
};

Pair load(const char *name, tunovo::conversiontables::Direction direction)
{
    const QString path = QStringLiteral(TUNOVO_CONVERSION_DATA_DIR "/") + QLatin1String(name);
    const tunovo::Result<std::string> config = tunovo::resolveConversionConfig(path);
    check(config.ok());
    Pair pair;
    pair.openCC = opencc::Config().NewFromString(config.value(),
                                                 QFileInfo(path).absolutePath().toStdString());
    auto ours = tunovo::builtInConverter(direction);
    check(ours.ok());
    pair.ours = std::move(ours).value();
    return pair;
}

void addKeys(const opencc::DictPtr &dict, QSet<QString> &keys)
{
    const opencc::LexiconPtr lexicon = dict->GetLexicon();
    for (const auto &entry : *lexicon)
        keys.insert(QString::fromStdString(entry->Key()));
}

struct Setup
{
    std::vector<Pair> pairs;
    std::vector<QString> keys;
    std::vector<QChar> characters;
};

const Setup &setup()
{
    static const Setup loaded = [] {
        Setup result;
        QSet<QString> keys;
        for (const auto &[name, direction] :
             { std::pair { "s2tw.json", tunovo::conversiontables::ToTraditional },
               std::pair { "tw2s.json", tunovo::conversiontables::ToSimplified } }) {
            result.pairs.push_back(load(name, direction));
            const opencc::Converter &openCC = *result.pairs.back().openCC;
            addKeys(
                std::dynamic_pointer_cast<opencc::MaxMatchSegmentation>(openCC.GetSegmentation())
                    ->GetDict(),
                keys);
            for (const opencc::ConversionPtr &conversion :
                 openCC.GetConversionChain()->GetConversions())
                addKeys(conversion->GetDict(), keys);
        }
        QSet<QChar> characters;
        for (const QString &key : std::as_const(keys))
            for (const QChar unit : key)
                if (!unit.isSurrogate())
                    characters.insert(unit);
        result.keys.assign(keys.cbegin(), keys.cend());
        std::sort(result.keys.begin(), result.keys.end());
        result.characters.assign(characters.cbegin(), characters.cend());
        std::sort(result.characters.begin(), result.characters.end());
        return result;
    }();
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Setup &loaded = setup();
    QString text;
    // Three bytes a piece: what kind of piece, then a number that picks it.
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        const unsigned number = unsigned(data[i + 1]) << 8 | data[i + 2];
        switch (data[i] % 8) {
        case 0:
        case 1:
        case 2: {
            // A key from anywhere in the list: the number scaled to it.
            const std::size_t scaled = std::size_t(number) * loaded.keys.size() / 65536;
            const QString &key = loaded.keys[(scaled + data[i] / 8 * 4099u) % loaded.keys.size()];
            text += key;
            break;
        }
        case 3: {
            const QString &key = loaded.keys[std::size_t(number) * loaded.keys.size() / 65536];
            text += key.first(std::max<qsizetype>(1, key.size() - 1 - data[i] / 8 % 2));
            break;
        }
        case 4:
        case 5:
            text += loaded.characters[std::size_t(number) % loaded.characters.size()];
            break;
        case 6:
            text += QChar(char16_t(number == 0 ? 0x20 : number));
            break;
        default:
            text += QLatin1String(data[i] / 8 % 2 ? " " : "\n");
            break;
        }
    }
    // What OpenCC cannot take: it stops at a zero character and needs valid UTF-8.
    text.replace(QChar(0), QLatin1Char(' '));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }

    for (const Pair &pair : loaded.pairs) {
        // Decoded with a U+FEFF at the start kept, as OpenCC keeps it; fromStdString drops it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString expected = decoder(pair.openCC->Convert(text.toStdString()));
        QString converted;
        pair.ours->convert(text, converted);
        if (converted != expected) {
            std::fprintf(stderr, "input:    %s\nOpenCC:   %s\nTunovo:   %s\n", qPrintable(text),
                         qPrintable(expected), qPrintable(converted));
            check(false);
        }
    }
    return 0;
}
