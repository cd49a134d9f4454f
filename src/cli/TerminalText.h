#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tunovo::cli {

// Bytes bound for the terminal (a message, a progress line, a dry-run line) with everything that
// could act on the terminal written out, since a file name may hold any byte but '/' and NUL: an
// ESC in one could set the title, a newline split a line. The style is that of `ls --escape`:
// \a \b \t \n \v \f \r, a backslash as \\, and every other control character (C0, DEL, C1) and
// every byte that is not valid in the locale's encoding as \ooo, one per byte. Printable
// characters stay as they are. Output files are named by the exact bytes, never by this text.
QByteArray terminalText(QByteArrayView bytes);

// The end of a terminalText() that fits in `columns` terminal columns, with "..." in front when
// some was cut; characters stay whole and East Asian wide characters count two columns.
QByteArray terminalTail(QByteArrayView shown, int columns);

} // namespace tunovo::cli
