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
    QByteArray encodingName; // the tag's, or the legacy encoding its bytes were read in
};

// Reads the lyrics in an audio file's tags, through TagLib, without reading the audio. Which text:
// 1. a lyrics text that carries time tags ([mm:ss.xx] at the start of a line);
// 2. else the first synchronised lyrics frame (ID3v2 SYLT, in milliseconds), made into LRC
//    lines "[mm:ss.xx]text", one per entry, in time order;
// 3. else an untimed lyrics text.
// Where a file has several texts of one kind, the first in the file wins: tag before tag in the
// order ID3v2, Xiph comment, APEv2 (FLAC: Xiph comment, then ID3v2), and within a tag, frames in
// their stored order (USLT; LYRICS before UNSYNCEDLYRICS). Texts of nothing but white space do not
// count. Old Chinese taggers wrote their code page (GBK or Big5) where a tag says otherwise: an
// ID3v2 frame declared ISO-8859-1, and a Xiph comment or APEv2 value, which are UTF-8 by
// definition, whose bytes are not UTF-8. Such bytes are read in GBK or Big5 when they read as
// common Chinese characters in it without loss; otherwise as the tag says (a value that is not
// UTF-8 then counts as empty, as TagLib reads it). Valid UTF-8 is always read as UTF-8.
// A file without lyrics fails with ErrorKind::NoLyrics; one that its extension names but its
// content does not confirm, or that TagLib cannot read, with ErrorKind::NotAudio. The file is
// opened as readFileBytes() opens it: with expected, only that file.
Result<EmbeddedLyrics> readEmbeddedLyrics(const QByteArray &path,
                                          const ExpectedFile *expected = nullptr);

// The same over a file's bytes held in memory; path says only which kind of file it should be.
Result<EmbeddedLyrics> readEmbeddedLyrics(const QByteArray &path, const QByteArray &bytes);

} // namespace tunovo
