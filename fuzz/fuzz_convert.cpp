// Arbitrary text through both conversions: no crash, as many lines out as in, every zero
// character kept (OpenCC stops at one), and lines of ASCII alone unchanged. The same lines with a
// word tag before each Chinese character convert as they do without: take the tags out of both
// results and they are equal.

#include "FuzzSupport.h"
#include "lyrics/TimeTagForms.h"
#include "script/ScriptConversion.h"

#include <QString>

using fuzz::check;

namespace {

// The line as the window's passes leave a word-timed line: a tag before each character from the
// CJK blocks on (never inside a surrogate pair), where it cannot join a tag of the text.
QString timed(const QString &line)
{
    QString out;
    for (const QChar unit : line) {
        if (unit.unicode() >= 0x2E80 && !unit.isLowSurrogate())
            out += QStringLiteral("<00:01.40>");
        out += unit;
    }
    return out;
}

QString withoutTimeTags(const QString &text)
{
    QString out;
    for (qsizetype position = 0; position < text.size();) {
        const qsizetype length = tunovo::timeTagAt(QStringView(text).sliced(position)).length;
        if (length != 0) {
            position += length;
            continue;
        }
        out += text.at(position++);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = fuzz::arbitraryText(data, size);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const tunovo::ChineseScript target :
         { tunovo::ChineseScript::Simplified, tunovo::ChineseScript::Traditional }) {
        const auto converter = tunovo::ScriptConverter::open(target);
        check(converter.ok());
        const QStringList converted = converter->convertLines(lines);
        check(converted.size() == lines.size());
        QStringList timedLines;
        for (const QString &line : lines)
            timedLines.append(timed(line));
        const QStringList convertedTimed = converter->convertLines(timedLines);
        check(convertedTimed.size() == lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            check(converted.at(i).count(QChar(0)) == line.count(QChar(0)));
            bool ascii = true;
            for (const QChar unit : line)
                ascii = ascii && unit.unicode() < 0x80;
            if (ascii)
                check(converted.at(i) == line);
            check(withoutTimeTags(convertedTimed.at(i)) == withoutTimeTags(converted.at(i)));
        }
    }
    return 0;
}
