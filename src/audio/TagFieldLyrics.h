#pragma once

#include "FoundLyrics.h"

#include <taglib/apetag.h>
#include <taglib/asftag.h>
#include <taglib/mp4tag.h>
#include <taglib/xiphcomment.h>

namespace tunovo::audio {

// The lyrics of the tags made of named fields, each in the order the tag stores them.
// Xiph comment (Vorbis comment): LYRICS, then UNSYNCEDLYRICS.
void addXiph(const TagLib::Ogg::XiphComment *comment, Found &found);
// APEv2: Lyrics, then UnsyncedLyrics, in any case.
void addApe(const TagLib::APE::Tag *tag, Found &found);
// MP4: the ©lyr item.
void addMp4(const TagLib::MP4::Tag *tag, Found &found);
// ASF (WMA): WM/Lyrics.
void addAsf(const TagLib::ASF::Tag *tag, Found &found);

} // namespace tunovo::audio
