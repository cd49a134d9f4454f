// Arbitrary path bytes as the window shows them and proposes them for saving: each component is
// decoded on its own, so the folders stay where they are; UTF-8 names read as UTF-8; nothing
// decodes to a lone surrogate; and the proposal is the shown path less an extension at most.

#include "FuzzSupport.h"
#include "text/FilePaths.h"

#include <QByteArray>

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray path(reinterpret_cast<const char *>(data), qsizetype(size));
    // A path from the system never holds a zero byte.
    if (const qsizetype zero = path.indexOf('\0'); zero >= 0)
        path.truncate(zero);

    const QByteArray absolute = tunovo::absolutePath(path);
    const QString shown = tunovo::displayPath(path);
    check(shown.count(QLatin1Char('/')) == absolute.count('/'));
    check(!fuzz::hasLoneSurrogate(shown));
    if (QString::fromUtf8(absolute).toUtf8() == absolute)
        check(shown == QString::fromUtf8(absolute));

    const QString proposed = tunovo::proposedSaveName(path);
    check(path.isEmpty() ? proposed.isEmpty() : shown.startsWith(proposed));
    check(proposed.isEmpty() || proposed.count(QLatin1Char('/')) == shown.count(QLatin1Char('/')));
    return 0;
}
