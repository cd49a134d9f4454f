#pragma once

#include <taglib/flacfile.h>
#include <taglib/oggfile.h>
#include <taglib/tbytevector.h>
#include <taglib/tiostream.h>

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace tunovo::audio {

// Xiph comments and APEv2 items are UTF-8 by definition, and TagLib decodes them as such: bytes
// that are not UTF-8 (the GBK or Big5 that old Chinese taggers wrote) come out empty. These read
// the same fields again as bytes, from the same tag TagLib read and the way TagLib walks it. An
// empty block means that the bytes could not be had; the fields are then TagLib's alone.

// The Xiph comment block of a native FLAC file that TagLib read: its first VORBIS_COMMENT block.
TagLib::ByteVector flacCommentBlock(TagLib::FLAC::File &file);

// The Xiph comment block of an Ogg Vorbis, Opus, Speex or Ogg FLAC file that TagLib read.
TagLib::ByteVector oggCommentBlock(TagLib::Ogg::File &file);

// The values of the fields named key (in upper case) of a Xiph comment block, in stored order.
std::vector<QByteArray> xiphFieldValues(const TagLib::ByteVector &block, QByteArrayView key);

// The APEv2 tag at the end of the stream, before an ID3v1 tag if there is one, as TagLib finds
// it: its item count and the bytes of its items.
struct ApeItems
{
    unsigned int count = 0;
    TagLib::ByteVector bytes;
};
ApeItems apeTagItems(TagLib::IOStream &stream);

// The values of the text item named key (in upper case), split at zeros as TagLib splits them.
// Of several items of one name the last counts, as in TagLib.
std::vector<QByteArray> apeTextValues(const ApeItems &items, QByteArrayView key);

} // namespace tunovo::audio
