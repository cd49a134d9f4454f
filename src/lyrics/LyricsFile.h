#pragma once

#include "text/TextDecoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TRegExp;

namespace tunovo {

// Lyrics files are a few kilobytes; anything this large is not one and would only freeze the
// window while it is laid out.
constexpr qint64 maxLyricsFileSize = 32 * 1024 * 1024;

// [mm:ss] and [mm:ss.xx]; the "." of the second is the wildcard, so any character may stand there.
inline const QString shortTimeTagPattern = QStringLiteral(R"(\[[0-9][0-9]:[0-9][0-9]])");
inline const QString longTimeTagPattern = QStringLiteral(R"(\[[0-9][0-9]:[0-9][0-9].[0-9][0-9]])");

struct LyricsRead
{
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
    QString error; // empty when the file was read
};

// Reads the file whole and decodes its lines. The error reads "Cannot open file "<full path>".
// <system's reason>".
LyricsRead readLyricsFile(const QByteArray &path);

// Removes every [mm:ss] tag, then every [mm:ss.xx] tag, each where it stands. regExp is set up as
// the window's component is (Global, Pattern, IgnoreCase) and keeps those settings.
void removeTimeTags(QStringList &lines, TRegExp &regExp);

} // namespace tunovo
