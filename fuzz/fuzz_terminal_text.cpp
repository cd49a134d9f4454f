// Arbitrary name bytes as tunovo-cli shows them on a UTF-8 terminal: nothing that could act on the
// terminal gets through (no C0, DEL or C1, nothing that is not UTF-8), the escapes read back to
// exactly the bytes, and the progress bar's cut keeps whole characters within its columns.

#include "FuzzSupport.h"
#include "cli/TerminalText.h"

#include <QByteArray>
#include <QString>

#include <clocale>
#include <cstring>

using fuzz::check;

namespace {

// The bytes behind terminalText()'s escapes; false when the text is not made of them.
bool unescape(const QByteArray &shown, QByteArray &bytes)
{
    static const char letters[] = "abtnvfr";
    for (qsizetype at = 0; at < shown.size(); ++at) {
        if (shown[at] != '\\') {
            bytes += shown[at];
            continue;
        }
        if (++at == shown.size())
            return false;
        if (shown[at] == '\\') {
            bytes += '\\';
        } else if (const char *letter = std::strchr(letters, shown[at]); letter && *letter) {
            bytes += char('\a' + (letter - letters));
        } else if (at + 2 < shown.size()) {
            int value = 0;
            for (int digit = 0; digit < 3; ++digit, ++at) {
                if (shown[at] < '0' || shown[at] > '7')
                    return false;
                value = value * 8 + (shown[at] - '0');
            }
            --at;
            if (value > 0xff)
                return false;
            bytes += char(value);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray name(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray shown = tunovo::cli::terminalText(name);

    for (const char byte : shown)
        check(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7f);
    check(QByteArrayView(shown).isValidUtf8());
    for (const QChar character : QString::fromUtf8(shown))
        check(character.unicode() < 0x80 || character.unicode() > 0x9f);
    QByteArray back;
    check(unescape(shown, back) && back == name);

    for (const int columns : { 0, 2, 3, 10, 40 }) {
        const QByteArray tail = tunovo::cli::terminalTail(shown, columns);
        check(QByteArrayView(tail).isValidUtf8());
        if (tail == shown)
            continue;
        check(tail.isEmpty() || (tail.startsWith("...") && shown.endsWith(tail.mid(3))));
        // Wide characters take two columns and marks none, so counting the rest once is a floor.
        int used = 0;
        for (const char32_t codePoint : QString::fromUtf8(tail).toUcs4())
            used += QChar::category(codePoint) != QChar::Mark_NonSpacing;
        check(used <= columns);
    }
    return 0;
}
