#pragma once

#include "FoundLyrics.h"

#include <taglib/apetag.h>
#include <taglib/asftag.h>
#include <taglib/mp4tag.h>
#include <taglib/tiostream.h>
#include <taglib/xiphcomment.h>

namespace tunovo::audio {

// The lyrics of the tags made of named fields, each in the order the tag stores them.
// Xiph comment (Vorbis comment): LYRICS, then UNSYNCEDLYRICS. block is the comment's bytes (see
// RawTagFields.h), whose values are read again where TagLib could not decode one as UTF-8.
void addXiph(const TagLib::Ogg::XiphComment *comment, const TagLib::ByteVector &block,
             Found &found);
// APEv2: Lyrics, then UnsyncedLyrics, in any case. The tag's items are read again from the stream
// where TagLib could not decode a value as UTF-8.
void addApe(const TagLib::APE::Tag *tag, TagLib::IOStream &stream, Found &found);
// MP4: the ©lyr item.
void addMp4(const TagLib::MP4::Tag *tag, Found &found);
// ASF (WMA): WM/Lyrics.
void addAsf(const TagLib::ASF::Tag *tag, Found &found);

} // namespace tunovo::audio
