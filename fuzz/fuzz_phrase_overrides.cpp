// Arbitrary bytes as a phrase file: no crash; when the file is taken, every phrase in it converts
// to its own value, whichever way, since the user's phrases win over the dictionaries.

#include "FuzzSupport.h"
#include "script/PhraseOverrides.h"
#include "script/ScriptConversion.h"

#include <QByteArray>

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto loaded = tunovo::parsePhraseOverrides(bytes, QByteArrayLiteral("fuzz.txt"));
    if (!loaded.ok()) {
        check(loaded.error().kind == tunovo::ErrorKind::InvalidPhrases &&
              loaded.error().reason.startsWith(QLatin1String("Line ")));
        return 0;
    }
    const tunovo::PrefixMatcher &matcher = loaded.value()->matcher();
    check(matcher.count() == loaded.value()->count());
    tunovo::ConversionOptions options;
    options.overrides = loaded.value();
    for (int i = 0; i < matcher.count() && i < 8; ++i) {
        const QString key = matcher.key(i).toString();
        const QString value = matcher.value(i).toString();
        for (const auto target :
             { tunovo::ChineseScript::Simplified, tunovo::ChineseScript::Traditional }) {
            const auto converter = tunovo::ScriptConverter::open(target);
            check(converter.ok() &&
                  converter->convertLines({ key }, options).constFirst() == value);
        }
    }
    return 0;
}
