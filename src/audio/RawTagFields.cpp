/*
 * Reads again, as raw bytes, the Xiph comment and APEv2 fields that TagLib decodes, finding the
 * same block TagLib reads. flacCommentBlock walks native FLAC metadata blocks from the "fLaC"
 * marker, and oggCommentBlock picks the comment packet by the codec named in the first packets,
 * using oggFlacCommentBlock for Ogg FLAC. apeTagItems finds the APE footer at the end of a stream,
 * stepping over an ID3v1 tag. xiphFieldValues and apeTextValues then pull the values of one key
 * out of those bytes, matching the key through isKey. Every step keeps no state and gives an empty
 * result on short or inconsistent data.
 */
#include "RawTagFields.h"

#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>

#include <algorithm>

namespace tunovo::audio {

namespace {

// TagLib upper-cases keys in ASCII only.
bool isKey(QByteArrayView name, QByteArrayView upperKey)
{
    // Keys of different lengths never match; otherwise each byte is compared after folding only a
    // to z, so "Lyrics" matches "LYRICS" but a byte outside ASCII must be equal as it stands.
    if (name.size() != upperKey.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != upperKey.at(i))
            return false;
    }
    return true;
}

unsigned int blockLength(const TagLib::ByteVector &header)
{
    // The three bytes after the type byte are a big-endian length: a header 04 00 01 00 gives 256.
    return header.toUInt(1U, 3U, true);
}

// Ogg FLAC: a metadata block in each header packet, after the stream info; TagLib keeps the last
// comment block it meets before the last block or a packet too short for a block header.
TagLib::ByteVector oggFlacCommentBlock(TagLib::Ogg::File &file, TagLib::ByteVector header)
{
    unsigned int packet = 0;
    // A first packet starting "fLaC" holds only the marker, so the stream info is packet 1;
    // otherwise the stream info block starts 13 bytes into the first packet.
    header = header.startsWith("fLaC") ? file.packet(++packet) : header.mid(13);
    // The first block must be the stream info, type 0 with the last-block bit masked off, or there
    // is no comment to find.
    if (header.size() < 4 || (uchar(header.at(0)) & 0x7F) != 0)
        return {};
    // The top bit marks the last block; when the stream info is last, the loop never runs and the
    // result is empty.
    bool last = uchar(header.at(0)) & 0x80;
    TagLib::ByteVector comment;
    while (!last) {
        // Each later header packet holds one block; a packet too short for a block header ends the
        // walk with what was found.
        header = file.packet(++packet);
        if (header.size() < 4)
            break;
        last = uchar(header.at(0)) & 0x80;
        // A type-4 block replaces one found earlier, so the last comment block before the end is
        // kept.
        if ((uchar(header.at(0)) & 0x7F) == 4)
            comment = header.mid(4, blockLength(header));
    }
    return comment;
}

} // namespace

TagLib::ByteVector flacCommentBlock(TagLib::FLAC::File &file)
{
    // The stream starts after an ID3v2 tag at the start of the file, where TagLib looks for it.
    long start = 0;
    // The marker search starts after a leading ID3v2 tag, so bytes inside that tag cannot pass for
    // the marker.
    if (file.hasID3v2Tag() && file.ID3v2Tag())
        start = long(file.ID3v2Tag()->header()->completeTagSize());
    long position = file.find("fLaC", start);
    if (position < 0)
        return {};
    position += 4;
    const long size = file.length();
    // Each block starts with a 4-byte header; a block at 42 with length 34 puts the next header at
    // 42 + 4 + 34 = 80.
    while (position + 4 <= size) {
        file.seek(position);
        const TagLib::ByteVector header = file.readBlock(4);
        if (header.size() != 4)
            break;
        const unsigned int length = blockLength(header);
        // The first comment block is returned whole, or empty when the file ends before its length
        // is read.
        if ((uchar(header.at(0)) & 0x7F) == 4) {
            const TagLib::ByteVector block = file.readBlock(length);
            return block.size() == length ? block : TagLib::ByteVector();
        }
        // With the last-block bit set and no comment yet, there is none.
        if (uchar(header.at(0)) & 0x80)
            break;
        position += 4 + long(length);
    }
    return {};
}

TagLib::ByteVector oggCommentBlock(TagLib::Ogg::File &file)
{
    const TagLib::ByteVector first = file.packet(0);
    // Speex keeps its comment block as the whole second packet, with no prefix.
    if (first.startsWith("Speex   "))
        return file.packet(1);
    // Ogg FLAC is known by the old "fLaC" first packet or by "FLAC" after the first byte of the
    // newer mapping.
    if (first.startsWith("fLaC") || first.mid(1, 4) == "FLAC")
        return oggFlacCommentBlock(file, first);
    const TagLib::ByteVector second = file.packet(1);
    // Vorbis and Opus put the comment in the second packet after a 7- or 8-byte prefix, which is
    // cut off.
    if (second.startsWith("\x03vorbis"))
        return second.mid(7);
    if (second.startsWith("OpusTags"))
        return second.mid(8);
    return {};
}

std::vector<QByteArray> xiphFieldValues(const TagLib::ByteVector &block, QByteArrayView key)
{
    std::vector<QByteArray> values;
    const qint64 size = block.size();
    // Eight bytes are the least that can hold the vendor length and the field count.
    if (size < 8)
        return values;
    // All counts are little-endian; the vendor string is skipped by its length.
    qint64 position = 4 + qint64(block.toUInt(0U, false));
    if (position + 4 > size)
        return values;
    const qint64 count = block.toUInt(static_cast<unsigned int>(position), false);
    position += 4;
    // Each field needs at least its 4-byte length, so with 20 bytes left a count above 5 rejects
    // the whole block.
    if (count > (size - position) / 4)
        return values;
    for (qint64 i = 0; i < count && position + 4 <= size; ++i) {
        const qint64 length = block.toUInt(static_cast<unsigned int>(position), false);
        position += 4;
        // A field running past the end stops the walk but keeps the values found before it.
        if (length > size - position)
            break;
        const QByteArrayView field(block.data() + position, length);
        position += length;
        const qsizetype separator = field.indexOf('=');
        // A field without '=' or with an empty key is skipped; the value is everything after the
        // first '=', and may itself contain '='.
        if (separator >= 1 && isKey(field.first(separator), key))
            values.push_back(field.sliced(separator + 1).toByteArray());
    }
    return values;
}

ApeItems apeTagItems(TagLib::IOStream &stream)
{
    constexpr long footerSize = 32;
    const long size = stream.length();
    long end = size;
    if (size >= 128) {
        stream.seek(size - 128, TagLib::IOStream::Beginning);
        // An ID3v1 tag is the last 128 bytes and starts "TAG"; the APE footer then ends where it
        // begins.
        if (stream.readBlock(3) == "TAG")
            end = size - 128;
    }
    if (end < footerSize)
        return {};
    const long footer = end - footerSize;
    stream.seek(footer, TagLib::IOStream::Beginning);
    const TagLib::ByteVector bytes = stream.readBlock(footerSize);
    if (bytes.size() != footerSize || !bytes.startsWith("APETAGEX"))
        return {};
    // The size counts the items and the footer.
    const long itemsSize = long(bytes.toUInt(12U, false)) - footerSize;
    // The items must fit between the start of the stream and the footer.
    if (itemsSize <= 0 || itemsSize > footer)
        return {};
    stream.seek(footer - itemsSize, TagLib::IOStream::Beginning);
    ApeItems items { bytes.toUInt(16U, false),
                     stream.readBlock(static_cast<unsigned long>(itemsSize)) };
    if (long(items.bytes.size()) != itemsSize)
        return {};
    return items;
}

std::vector<QByteArray> apeTextValues(const ApeItems &items, QByteArrayView key)
{
    // Each item: value length, flags, a key ended by a zero, the value.
    constexpr qint64 minItemSize = 11;
    const TagLib::ByteVector &data = items.bytes;
    const qint64 size = data.size();
    std::vector<QByteArray> values;
    qint64 position = 0;
    // The walk ends after the stated count or when fewer bytes remain than the smallest item.
    for (unsigned int i = 0; i < items.count && position <= size - minItemSize; ++i) {
        // The key starts after the 4-byte value length and 4-byte flags, and ends at the first
        // zero after them.
        const int zero = data.find('\0', static_cast<unsigned int>(position + 8));
        if (zero < 0)
            break;
        const qint64 keyLength = zero - position - 8;
        const qint64 valueLength = data.toUInt(static_cast<unsigned int>(position), false);
        const unsigned int flags = data.toUInt(static_cast<unsigned int>(position + 4), false);
        // A later item of the name replaces an earlier one, whatever its type.
        if (isKey(QByteArrayView(data.data() + position + 8, keyLength), key)) {
            values.clear();
            // Bits 1 and 2 of the flags give the item type, 0 being text; a matching item of
            // another type still clears earlier values and adds none.
            const bool text = ((flags >> 1) & 3) == 0;
            const qint64 start = zero + 1;
            // The value is cut to the bytes that remain, so a stated length past the end reads
            // only what is there.
            const QByteArrayView value(data.data() + start,
                                       std::min(valueLength, std::max<qint64>(size - start, 0)));
            qsizetype from = 0;
            // Zeros split the value: "a\0\0b" gives "a", "" and "b", while "a\0" gives only "a",
            // since an empty last part is dropped.
            for (qsizetype at = value.indexOf('\0'); text && at >= 0;
                 at = value.indexOf('\0', from)) {
                values.push_back(value.sliced(from, at - from).toByteArray());
                from = at + 1;
            }
            if (text && from < value.size())
                values.push_back(value.sliced(from).toByteArray());
        }
        // The next item follows the 8 header bytes, the key, its zero and the value.
        position += keyLength + valueLength + 9;
    }
    return values;
}

} // namespace tunovo::audio
