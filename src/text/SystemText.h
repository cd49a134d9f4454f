#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tunovo {

// The character set of the user's locale: the system's messages come in it and saved files are
// written in it. The C/POSIX locale counts as UTF-8. Needs setlocale(LC_ALL, "") to have run, as
// QCoreApplication does.
QByteArray systemEncodingName();

// Bytes in the given encoding as text; UTF-8 when the encoding is unknown to Qt.
QString decodeSystemText(QByteArrayView bytes, const QByteArray &encodingName);

// Text in the locale's encoding, for a terminal or a message stream; UTF-8 when Qt does not know
// the encoding. A character the encoding cannot hold becomes Qt's replacement.
QByteArray encodeSystemText(const QString &text);

// The system's description of an errno value, decoded in the locale's real encoding (a Big5 or
// GB18030 locale describes errors in Big5 or GB18030), without trailing full stops or blanks.
// Safe to call from several threads.
QString systemErrorText(int errorNumber);

} // namespace tunovo
