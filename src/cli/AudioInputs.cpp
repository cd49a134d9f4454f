/*
 * Takes from a folder listing the audio files that have an .lrc file of the same stem. The stems
 * of all .lrc names are gathered and sorted once, then every audio name is looked up in them by
 * binary search and removed on a match; the .lrc names stay.
 */
#include "AudioInputs.h"

#include "audio/AudioLyrics.h"

#include <algorithm>

namespace tunovo::cli {

namespace {

QByteArray stemOf(const QByteArray &name)
{
    return name.left(name.lastIndexOf('.'));
}

bool isLrcName(const QByteArray &name)
{
    // The name needs more than the four characters of ".lrc"; "Song.LRC" counts, ".lrc" alone does
    // not.
    return name.size() > 4 && name.right(4).toLower() == ".lrc";
}

} // namespace

void dropSongsWithLyricsFiles(std::vector<QByteArray> &names)
{
    std::vector<QByteArray> lyricsStems;
    for (const QByteArray &name : names) {
        if (isLrcName(name))
            lyricsStems.push_back(stemOf(name));
    }
    if (lyricsStems.empty())
        return;
    // Sorted so that each audio name is found by binary search.
    std::sort(lyricsStems.begin(), lyricsStems.end());
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&lyricsStems](const QByteArray &name) {
                                   // Stems compare as exact bytes: "Song.mp3" is dropped beside
                                   // "Song.lrc" but not beside "song.lrc".
                                   return isAudioFileName(name) &&
                                       std::binary_search(lyricsStems.begin(), lyricsStems.end(),
                                                          stemOf(name));
                               }),
                names.end());
}

} // namespace tunovo::cli
