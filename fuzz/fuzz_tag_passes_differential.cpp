// The window's tag passes (removeWindowTags, the core's own matcher for the two time-tag patterns)
// against the same passes done with QRegularExpression alone, on arbitrary text. Traps on any
// difference. The bytes are read three ways: as UTF-8, as UTF-16 code units (lone surrogates
// included), and one byte to one code unit with the top bytes standing for surrogate halves, so
// that tags next to surrogate pairs and lone halves turn up often.

#include "FuzzSupport.h"
#include "TimeTagReference.h"
#include "lyrics/WindowTagPasses.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

using fuzz::check;

void compare(const QString &text)
{
    // The whole text as one line (line feeds inside it too), and its lines.
    QStringList lines { text };
    lines += text.split(QLatin1Char('\n'));
    QStringList expected = lines;
    reference::windowTagPasses(expected);

    tunovo::removeWindowTags(lines);
    check(lines == expected);
}

QString asUtf16(const std::uint8_t *data, std::size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | data[i + 1] << 8));
    return text;
}

QString asUnitsWithSurrogates(const std::uint8_t *data, std::size_t size)
{
    QString text(qsizetype(size), Qt::Uninitialized);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        char16_t unit = byte;
        if (byte >= 0xFC)
            unit = char16_t(0xDC00 + byte);
        else if (byte >= 0xF8)
            unit = char16_t(0xD800 + byte);
        text[qsizetype(i)] = QChar(unit);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    compare(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    compare(asUtf16(data, size));
    compare(asUnitsWithSurrogates(data, size));
    return 0;
}
