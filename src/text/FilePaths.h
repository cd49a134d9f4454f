#pragma once

#include <QByteArray>
#include <QString>

namespace tunovo {

// A path completed with the current folder, for messages; the file system is not asked.
QByteArray absolutePath(const QByteArray &path);

// A path of the system's bytes as readable text, each component decoded on its own: UTF-8 where it
// is valid, else the legacy Chinese encodings, so an old GBK file name in a UTF-8 folder reads
// well.
QString displayPath(const QByteArray &path);

// The name Save As proposes: the full path with the extension of its last component removed
// ("/music/song.lrc" gives "/music/song"); empty when no file was given.
QString proposedSaveName(const QByteArray &path);

// The system's bytes for a path as displayPath() shows it. Each folder is found as it is spelt in
// UTF-8 or, failing that, as the entry whose name displays so (a GBK-named folder). The last
// component is matched the same way when such an entry exists, else spelt in UTF-8.
QByteArray pathForDisplayed(const QString &displayed);

} // namespace tunovo
