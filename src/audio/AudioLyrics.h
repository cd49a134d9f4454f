#pragma once

#include "text/FileReading.h"
#include "text/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tunovo {

// A file is taken for audio by its extension, in any case (audioExtensions in AudioFileNames.h:
// mp3, flac, ogg, m4a, wav and the like). Its content must then confirm it. Anything else, an .lrc
// file included, is text whatever it holds.
bool isAudioFileName(QByteArrayView path);

// What reading an audio file's tags takes at most: enough for tags with large cover pictures,
// little enough that a hostile file cannot claim the memory or the time of a whole song.
constexpr qint64 maxAudioTagBytes = 64 * 1024 * 1024;

// The lyrics text an audio file holds, and how its chosen frame was encoded.
struct EmbeddedLyrics
{
    QString text;
    QByteArray encodingName; // the frame's, or the legacy encoding its Latin-1 bytes were read in
};

// Reads the lyrics in an audio file's tags, through TagLib, without reading the audio. Which text:
// 1. a lyrics text that carries time tags ([mm:ss.xx] at the start of a line);
// 2. else the first synchronised lyrics frame (ID3v2 SYLT, in milliseconds), made into LRC
//    lines "[mm:ss.xx]text", one per entry, in time order;
// 3. else an untimed lyrics text.
// Where a file has several texts of one kind, the first in the file wins: tag before tag in the
// order ID3v2, Xiph comment, APEv2 (FLAC: Xiph comment, then ID3v2), and within a tag, frames in
// their stored order (USLT; LYRICS before UNSYNCEDLYRICS). Texts of nothing but white space do not
// count. A frame declared ISO-8859-1 whose bytes read as common Chinese characters in GBK or Big5
// is read in that encoding (old Chinese taggers wrote their code page there).
// A file without lyrics fails with ErrorKind::NoLyrics; one that its extension names but its
// content does not confirm, or that TagLib cannot read, with ErrorKind::NotAudio. The file is
// opened as readFileBytes() opens it: with expected, only that file.
Result<EmbeddedLyrics> readEmbeddedLyrics(const QByteArray &path,
                                          const ExpectedFile *expected = nullptr);

// The same over a file's bytes held in memory; path says only which kind of file it should be.
Result<EmbeddedLyrics> readEmbeddedLyrics(const QByteArray &path, const QByteArray &bytes);

} // namespace tunovo
