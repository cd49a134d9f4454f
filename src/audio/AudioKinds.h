#pragma once

#include "AudioFileNames.h"
#include "FoundLyrics.h"

#include <taglib/tiostream.h>

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tunovo::audio {

// The kinds of audio file, as TagLib opens them; Asf is the last.
using Kind = AudioKind;

// The kind a file name's extension gives (see isAudioFileName()), if any.
std::optional<Kind> kindOfName(QByteArrayView path);

// The kind as the messages name it: "MP3", "FLAC", ...
QString kindName(Kind kind);

// Opens the stream as a file of that kind and adds the lyrics of its tags, in the order of tags
// readEmbeddedLyrics() describes. False when the content is not that of the kind, or TagLib finds
// the file invalid.
bool readAs(Kind kind, TagLib::IOStream &stream, Found &found);

} // namespace tunovo::audio
