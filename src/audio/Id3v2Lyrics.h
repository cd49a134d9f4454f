#pragma once

#include "FoundLyrics.h"

#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>

namespace tunovo::audio {

// The frame factory every ID3v2 tag is read with: TagLib's own, but leaving chapter frames
// (CHAP, CTOC) unparsed, since TagLib follows them one stack frame per level of nesting.
TagLib::ID3v2::FrameFactory *lyricsFrameFactory();

// Adds the lyrics of an ID3v2 tag: its USLT frames, then its SYLT frames made into LRC lines.
void addId3v2(const TagLib::ID3v2::Tag *tag, Found &found);

} // namespace tunovo::audio
