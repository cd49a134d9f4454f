#pragma once

#include <QByteArray>

#include <vector>

namespace tunovo::cli {

// Removes from a folder's names (with --audio) the songs whose lyrics are an .lrc file beside them:
// the same name up to the extension, ".lrc" in any case. That file is the song's lyrics, and an
// input of its own.
void dropSongsWithLyricsFiles(std::vector<QByteArray> &names);

} // namespace tunovo::cli
