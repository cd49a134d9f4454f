#pragma once

#include <QByteArray>
#include <QString>

namespace tunovo {

// The character set of the user's locale, which saved files are written in; the C/POSIX locale
// counts as UTF-8. Needs setlocale(LC_ALL, "") to have run, as QCoreApplication does.
QByteArray systemEncodingName();

// Writes text to path as a saved text file: lines separated by CR LF, no byte-order mark, nothing
// added. The file is replaced only once all of it is written, so a failure leaves an existing file
// as it was. Returns an empty string on success, else the message for the user.
QString saveTextFile(const QString &path, const QString &text, const QByteArray &encodingName);

} // namespace tunovo
