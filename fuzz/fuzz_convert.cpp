// Arbitrary text through both conversions: no crash, as many lines out as in, every zero
// character kept (OpenCC stops at one), and lines of ASCII alone unchanged.

#include "FuzzSupport.h"
#include "script/ScriptConversion.h"

#include <QString>

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = fuzz::arbitraryText(data, size);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const tunovo::ChineseScript target :
         { tunovo::ChineseScript::Simplified, tunovo::ChineseScript::Traditional }) {
        check(tunovo::prepareScriptConverter(target).ok());
        const QStringList converted = tunovo::convertLines(lines, target);
        check(converted.size() == lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            check(converted.at(i).count(QChar(0)) == line.count(QChar(0)));
            bool ascii = true;
            for (const QChar unit : line)
                ascii = ascii && unit.unicode() < 0x80;
            if (ascii)
                check(converted.at(i) == line);
        }
    }
    return 0;
}
