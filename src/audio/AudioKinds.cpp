/*
 * Opens an audio stream as one given kind through TagLib and hands its tags to the lyrics
 * gatherers, after the kind's own isSupported() has confirmed the content. kindOfName() maps a
 * path's extension to a kind through audioExtensions, kindName() gives the label the messages use,
 * and readAs() sends each kind to its reader. A stream can be tried as several kinds in turn, so
 * every reader starts by rewinding through confirmed(). MP4 files are walked once without
 * recursion before TagLib opens them, and the ID3 chunk of WAV and AIFF files is found by hand.
 */
#include "AudioKinds.h"

#include "Id3v2Lyrics.h"
#include "RawTagFields.h"
#include "TagFieldLyrics.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

#include <QByteArray>

#include <algorithm>
#include <vector>

namespace tunovo::audio {

namespace {

// Whether the content says the stream holds a File; each reader below then gathers the lyrics, or
// says false when TagLib finds the file invalid.
template<typename File> bool confirmed(TagLib::IOStream &stream)
{
    // Rewinds first, so that the check does not depend on where an earlier attempt left the
    // stream.
    stream.seek(0, TagLib::IOStream::Beginning);
    const bool supported = File::isSupported(&stream);
    // The check may read to the end and set the stream's end-of-file state; clearing it and
    // rewinding lets the File built next read from byte 0.
    stream.clear();
    stream.seek(0, TagLib::IOStream::Beginning);
    return supported;
}

bool readMpeg(TagLib::IOStream &stream, Found &found)
{
    if (!confirmed<TagLib::MPEG::File>(stream))
        return false;
    // False skips reading audio properties. lyricsFrameFactory() leaves CHAP and CTOC frames
    // unparsed.
    TagLib::MPEG::File file(&stream, lyricsFrameFactory(), false);
    if (!file.isValid())
        return false;
    // ID3v2 before APEv2: the order in which texts land in found decides which of one kind wins.
    addId3v2(file.ID3v2Tag(), found);
    addApe(file.APETag(), stream, found);
    return true;
}

bool readFlac(TagLib::IOStream &stream, Found &found)
{
    if (!confirmed<TagLib::FLAC::File>(stream))
        return false;
    TagLib::FLAC::File file(&stream, lyricsFrameFactory(), false);
    if (!file.isValid())
        return false;
    // FLAC reverses the usual order: its Xiph comment goes before any ID3v2 tag.
    addXiph(file.xiphComment(), flacCommentBlock(file), found);
    addId3v2(file.ID3v2Tag(), found);
    return true;
}

template<typename File> bool readOggKind(TagLib::IOStream &stream, Found &found)
{
    if (!confirmed<File>(stream))
        return false;
    File file(&stream, false);
    if (!file.isValid())
        return false;
    addXiph(file.tag(), oggCommentBlock(file), found);
    return true;
}

bool readOgg(TagLib::IOStream &stream, Found &found)
{
    // One extension covers several codecs; || stops at the first that confirms and opens, so found
    // gets one reading only.
    return readOggKind<TagLib::Ogg::Vorbis::File>(stream, found) ||
        readOggKind<TagLib::Ogg::Opus::File>(stream, found) ||
        readOggKind<TagLib::Ogg::Speex::File>(stream, found) ||
        readOggKind<TagLib::Ogg::FLAC::File>(stream, found);
}

// TagLib walks MP4 atoms recursively, one stack frame per level of containers, so a file of atoms
// nested a million deep overflows the stack. The walk is done here first, without recursion and
// the way TagLib goes, to refuse such nesting; real files nest six levels or so.
bool mp4NestingIsShallow(TagLib::IOStream &stream)
{
    constexpr std::size_t maxDepth = 64;
    static const char *const containers[] = { "moov", "udta", "mdia", "meta", "ilst", "stbl",
                                              "minf", "moof", "traf", "trak", "stsd" };
    const long size = stream.length();
    std::vector<long> ends; // of the containers the walk is in
    long position = 0;
    for (;;) {
        // Leaves every container whose end the position has reached; several close at once when
        // children fill their parents exactly.
        while (!ends.empty() && position >= ends.back())
            ends.pop_back();
        if (ends.empty() && position >= size)
            return true;
        stream.seek(position, TagLib::IOStream::Beginning);
        const TagLib::ByteVector header = stream.readBlock(8);
        if (header.size() != 8)
            return true; // TagLib stops here too
        // Sizes are 32-bit big-endian. 0 means the atom runs to the end of the file; 1 means a
        // 64-bit size follows the name, which makes the header 16 bytes.
        long long length = header.toUInt(0, true);
        long headerSize = 8;
        if (length == 0) {
            length = size - position;
        } else if (length == 1) {
            length = stream.readBlock(8).toLongLong(0, true);
            headerSize = 16;
        }
        if (length < 8 || length > size)
            return true; // an atom TagLib takes for the end
        const TagLib::ByteVector name = header.mid(4, 4);
        const bool container = std::any_of(std::begin(containers), std::end(containers),
                                           [&name](const char *c) { return name == c; });
        if (!container) {
            position += long(length);
            continue;
        }
        // The depth is the number of containers open, so a 65th nested one is refused. Example:
        // moov at 0 with length 100 pushes end 100 and moves to 8, its first child.
        if (ends.size() >= maxDepth)
            return false;
        ends.push_back(position + long(length));
        // Children start after the header; meta also has 4 bytes before them and stsd 8. Example:
        // meta at 40 with an 8-byte header puts its first child at 52.
        position += headerSize + (name == "meta" ? 4 : name == "stsd" ? 8 : 0);
    }
}

bool readMp4(TagLib::IOStream &stream, Found &found)
{
    if (!confirmed<TagLib::MP4::File>(stream) || !mp4NestingIsShallow(stream))
        return false;
    // The nesting walk moved the stream; TagLib has to start from byte 0.
    stream.seek(0, TagLib::IOStream::Beginning);
    TagLib::MP4::File file(&stream, false);
    if (!file.isValid())
        return false;
    addMp4(file.tag(), found);
    return true;
}

// WAV and AIFF: TagLib would read their ID3 chunk with its own frame factory (see
// lyricsFrameFactory()). The chunk is found here instead, in the flat run of chunk headers after
// the file header, and its tag read with ours. The first ID3 chunk counts.
template<typename File> bool readRiffId3(TagLib::IOStream &stream, bool bigEndian, Found &found)
{
    if (!confirmed<File>(stream))
        return false;
    const long size = stream.length();
    // 12 bytes skip the file header: the RIFF or FORM id, its size and the format id.
    long position = 12;
    while (position + 8 <= size) {
        stream.seek(position, TagLib::IOStream::Beginning);
        const TagLib::ByteVector header = stream.readBlock(8);
        if (header.size() != 8)
            break;
        // The length is little-endian in WAV and big-endian in AIFF, as readAs() passes it.
        const unsigned int length = header.toUInt(4, bigEndian);
        if (header.startsWith("ID3 ") || header.startsWith("id3 ")) {
            // Only the chunk's body, opened as an MPEG file in memory, so that its ID3v2 tag is
            // parsed through lyricsFrameFactory().
            TagLib::ByteVectorStream tag(stream.readBlock(length));
            TagLib::MPEG::File tagFile(&tag, lyricsFrameFactory(), false);
            addId3v2(tagFile.ID3v2Tag(), found);
            break;
        }
        // Chunks are padded to an even length: a 5-byte chunk at 12 puts the next header at 12 + 8
        // + 5 + 1 = 26.
        position += 8 + long(length) + long(length & 1);
    }
    // True once the kind is confirmed, whether or not an ID3 chunk was found: a file without
    // lyrics is still of this kind.
    return true;
}

template<typename File> bool readApeKind(TagLib::IOStream &stream, Found &found)
{
    if (!confirmed<File>(stream))
        return false;
    File file(&stream, false);
    if (!file.isValid())
        return false;
    addApe(file.APETag(), stream, found);
    return true;
}

bool readAsf(TagLib::IOStream &stream, Found &found)
{
    if (!confirmed<TagLib::ASF::File>(stream))
        return false;
    TagLib::ASF::File file(&stream, false);
    if (!file.isValid())
        return false;
    addAsf(file.tag(), found);
    return true;
}

} // namespace

std::optional<Kind> kindOfName(QByteArrayView path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    // Refuses names whose last dot starts the last path component or lies in a directory, and
    // extensions longer than five characters. Example: "a/b.flac" has slash 1 and dot 3, 3 > 2 and
    // 8 - 3 = 5, so it passes; "dir.x/song" and "/x/.mp3" fail.
    if (dot <= slash + 1 || path.size() - dot > 6)
        return std::nullopt;
    // Lower-cased so that "SONG.MP3" matches the table's "mp3".
    const QByteArray extension = path.sliced(dot + 1).toByteArray().toLower();
    for (const AudioExtension &one : audioExtensions) {
        if (extension == one.extension)
            return one.kind;
    }
    return std::nullopt;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Mpeg:
        return QStringLiteral("MP3");
    case Kind::Flac:
        return QStringLiteral("FLAC");
    case Kind::Ogg:
        return QStringLiteral("Ogg");
    case Kind::Mp4:
        return QStringLiteral("MP4");
    case Kind::Wav:
        return QStringLiteral("WAV");
    case Kind::Aiff:
        return QStringLiteral("AIFF");
    case Kind::Ape:
        return QStringLiteral("APE");
    case Kind::WavPack:
        return QStringLiteral("WavPack");
    case Kind::Mpc:
        return QStringLiteral("Musepack");
    case Kind::Asf:
        return QStringLiteral("WMA");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

bool readAs(Kind kind, TagLib::IOStream &stream, Found &found)
{
    switch (kind) {
    case Kind::Mpeg:
        return readMpeg(stream, found);
    case Kind::Flac:
        return readFlac(stream, found);
    case Kind::Ogg:
        return readOgg(stream, found);
    case Kind::Mp4:
        return readMp4(stream, found);
    case Kind::Wav:
        // WAV chunk lengths are little-endian, AIFF's big-endian.
        return readRiffId3<TagLib::RIFF::WAV::File>(stream, false, found);
    case Kind::Aiff:
        return readRiffId3<TagLib::RIFF::AIFF::File>(stream, true, found);
    case Kind::Ape:
        return readApeKind<TagLib::APE::File>(stream, found);
    case Kind::WavPack:
        return readApeKind<TagLib::WavPack::File>(stream, found);
    case Kind::Mpc:
        return readApeKind<TagLib::MPC::File>(stream, found);
    case Kind::Asf:
        return readAsf(stream, found);
    }
    return false;
}

} // namespace tunovo::audio
