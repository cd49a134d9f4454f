#include "AudioLyrics.h"

#include "AudioFileNames.h"
#include "text/CommonHanzi.h"
#include "text/FileReading.h"
#include "text/SystemText.h"
#include "text/TextDecoding.h"
#include "text/TimeTag.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tiostream.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tunovo {

namespace {

using Kind = AudioKind;

std::optional<Kind> kindOfName(QByteArrayView path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    if (dot <= slash + 1 || path.size() - dot > 6)
        return std::nullopt;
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
    return {};
}

// TagLib's complaints about damaged files would otherwise go to standard error.
class QuietDebugListener final : public TagLib::DebugListener
{
public:
    void printMessage(const TagLib::String &) override { }
};

void silenceTagLib()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static QuietDebugListener listener;
        TagLib::setDebugListener(&listener);
    });
}

// A read-only stream that ends where its read budget ends: a hostile size field makes TagLib ask
// for a block that is refused (an early end of file to it), and the reading is then an error.
// Nothing can be written through it.
class BoundedStream final : public TagLib::IOStream
{
public:
    BoundedStream(TagLib::IOStream &source, const char *name)
        : m_source(source)
        , m_name(name)
    { }

    TagLib::FileName name() const override { return m_name; }
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        // Reads at the end count too: TagLib parses the counts a damaged header gives (65,535
        // attributes of each of many objects) even when there is nothing left to read.
        if (m_exhausted || ++m_reads > maxReads) {
            m_exhausted = true;
            return {};
        }
        const long position = m_source.tell();
        const long size = m_source.length();
        if (length == 0 || position < 0 || position >= size)
            return {};
        length = std::min<unsigned long>(length, static_cast<unsigned long>(size - position));
        if (length > static_cast<unsigned long>(m_budget)) {
            m_exhausted = true;
            return {};
        }
        m_budget -= qint64(length);
        return m_source.readBlock(length);
    }
    void writeBlock(const TagLib::ByteVector &) override { }
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override { }
    void removeBlock(unsigned long, unsigned long) override { }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return m_source.isOpen(); }
    void seek(long offset, Position p) override { m_source.seek(offset, p); }
    void clear() override { m_source.clear(); }
    long tell() const override { return m_source.tell(); }
    long length() override { return m_source.length(); }
    void truncate(long) override { }

    bool exhausted() const { return m_exhausted; }

private:
    // Each read is a system call on a file: a file of millions of tiny atoms or pages would take
    // minutes without this bound, while real tags take a few hundred reads.
    static constexpr int maxReads = 100'000;

    TagLib::IOStream &m_source;
    const char *m_name;
    qint64 m_budget = maxAudioTagBytes;
    int m_reads = 0;
    bool m_exhausted = false;
};

// A regular file read through POSIX calls on the path's own bytes, opened without blocking so
// that a FIFO cannot hang the reading (TagLib's own stream would open it with fopen).
class FileReadStream final : public TagLib::IOStream
{
public:
    FileReadStream(int fd, long size, const char *name)
        : m_fd(fd)
        , m_size(size)
        , m_name(name)
    { }
    ~FileReadStream() override { ::close(m_fd); }
    FileReadStream(const FileReadStream &) = delete;
    FileReadStream &operator=(const FileReadStream &) = delete;

    TagLib::FileName name() const override { return m_name; }
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        if (m_position >= m_size || length == 0)
            return {};
        length = std::min<unsigned long>(length, static_cast<unsigned long>(m_size - m_position));
        TagLib::ByteVector block(static_cast<unsigned int>(length), '\0');
        unsigned long done = 0;
        while (done < length) {
            const ssize_t count =
                ::pread(m_fd, block.data() + done, length - done, off_t(m_position + long(done)));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                if (count < 0)
                    m_failed = errno;
                break;
            }
            done += static_cast<unsigned long>(count);
        }
        block.resize(static_cast<unsigned int>(done));
        m_position += long(done);
        return block;
    }
    void writeBlock(const TagLib::ByteVector &) override { }
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override { }
    void removeBlock(unsigned long, unsigned long) override { }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position p) override
    {
        const long base = p == Beginning ? 0 : p == Current ? m_position : m_size;
        // TagLib seeks before the start on short files; it then reads from the start.
        m_position = offset < 0 && -offset > base ? 0 : base + offset;
    }
    long tell() const override { return m_position; }
    long length() override { return m_size; }
    void truncate(long) override { }

    int failed() const { return m_failed; }

private:
    int m_fd;
    long m_size;
    const char *m_name;
    long m_position = 0;
    int m_failed = 0;
};

// TagLib's own frame factory follows chapter frames (CHAP, CTOC) into the frames they hold, one
// stack frame per level, so a tag of chapters nested a million deep overflows the stack. Lyrics
// are never inside chapters: this factory leaves chapters unparsed.
// Frame::Header is protected in TagLib's Frame, and the factory's hook takes one.
struct FrameHeaderName : TagLib::ID3v2::Frame
{
    using Type = Header;
};

class LyricsFrameFactory final : public TagLib::ID3v2::FrameFactory
{
public:
    static const LyricsFrameFactory &get()
    {
        static const LyricsFrameFactory factory;
        return factory;
    }

protected:
    bool updateFrame(FrameHeaderName::Type *header) const override
    {
        if (!FrameFactory::updateFrame(header))
            return false;
        const TagLib::ByteVector id = header->frameID();
        return id != "CHAP" && id != "CTOC";
    }
};

TagLib::ID3v2::FrameFactory *lyricsFrameFactory()
{
    return const_cast<LyricsFrameFactory *>(&LyricsFrameFactory::get());
}

// --- Choosing the text ---

struct Found
{
    std::vector<EmbeddedLyrics> texts; // lyrics texts, in the order the rules above give
    std::vector<EmbeddedLyrics> synced; // SYLT frames already made into LRC lines
};

QString fromTagLib(const TagLib::String &text)
{
    const std::string utf8 = text.to8Bit(true);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// A legacy reading of Latin-1 bytes is taken only when most of what it makes of the high bytes
// is common Chinese: real Latin-1 text ("fæðing") makes rare characters or undecodable bytes.
bool readsAsCommonChinese(const QString &text)
{
    qsizetype common = 0;
    qsizetype other = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (c < 0x80)
            continue;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const bool punctuation = (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF) ||
            (c >= 0x2010 && c <= 0x2027);
        ++((isCommonHanzi(c) || punctuation) ? common : other);
    }
    return common > 0 && common >= 2 * other;
}

QByteArray latin1Bytes(const TagLib::String &text)
{
    const TagLib::ByteVector raw = text.data(TagLib::String::Latin1);
    return QByteArray(raw.data(), qsizetype(raw.size()));
}

// The encoding of text that a frame declares ISO-8859-1, whose bytes come back unchanged from
// TagLib's Latin-1 string: bytes that are not plain ASCII go through the same detection as a
// file's, and a legacy Chinese reading wins if it is whole and made of common characters.
QByteArray latin1FrameEncoding(QByteArrayView bytes)
{
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii) {
        const DecodedText decoded = decodeText(bytes);
        if ((decoded.encoding == TextEncoding::Gb18030 || decoded.encoding == TextEncoding::Big5) &&
            decoded.loss.undecodableOffset < 0 && decoded.loss.zeroOffset < 0 &&
            readsAsCommonChinese(decoded.text))
            return decoded.encodingName;
    }
    return QByteArrayLiteral("ISO-8859-1");
}

QString decodedAs(QByteArrayView bytes, const QByteArray &encoding)
{
    return encoding == "ISO-8859-1" ? QString::fromLatin1(bytes)
                                    : decodeTextAs(bytes, encoding).text;
}

EmbeddedLyrics fromLatin1Frame(const TagLib::String &text)
{
    const QByteArray bytes = latin1Bytes(text);
    QByteArray encoding = latin1FrameEncoding(bytes);
    return { decodedAs(bytes, encoding), std::move(encoding) };
}

// The encoding as a number, never held as TagLib's enumeration: TagLib keeps a frame's encoding
// byte as it was, so a damaged frame can declare a value that is none of the enumeration's.
EmbeddedLyrics fromFrame(const TagLib::String &text, int encoding)
{
    switch (encoding) {
    case TagLib::String::Latin1:
        return fromLatin1Frame(text);
    case TagLib::String::UTF8:
        return { fromTagLib(text), QByteArrayLiteral("UTF-8") };
    default:
        return { fromTagLib(text), QByteArrayLiteral("UTF-16") };
    }
}

QString timeTag(unsigned int milliseconds)
{
    const unsigned int centiseconds = milliseconds / 10;
    return QStringLiteral("[%1:%2.%3]")
        .arg(centiseconds / 6000, 2, 10, QLatin1Char('0'))
        .arg(centiseconds / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(centiseconds % 100, 2, 10, QLatin1Char('0'));
}

// One entry is one line: the line break that many taggers put before an entry's text, and any
// inside it, would otherwise make lines without a time.
QString entryLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

void addSynced(const TagLib::ID3v2::SynchronizedLyricsFrame &frame, Found &found)
{
    using Frame = TagLib::ID3v2::SynchronizedLyricsFrame;
    // Times counted in MPEG frames would need the audio read to become times.
    if (int(frame.timestampFormat()) != Frame::AbsoluteMilliseconds)
        return;
    const int type = int(frame.type());
    if (type != Frame::Lyrics && type != Frame::Other)
        return;
    struct Entry
    {
        unsigned int time;
        QString text;
    };
    std::vector<Entry> entries;
    const Frame::SynchedTextList synched = frame.synchedText();
    const int declared = int(frame.textEncoding());
    QByteArray encoding;
    if (declared == TagLib::String::Latin1) {
        // One encoding for the whole frame, judged on all its text: an entry is a word or two.
        QByteArray all;
        for (const Frame::SynchedText &entry : synched)
            all += latin1Bytes(entry.text) + '\n';
        encoding = latin1FrameEncoding(all);
        for (const Frame::SynchedText &entry : synched)
            entries.push_back(
                { entry.time, entryLine(decodedAs(latin1Bytes(entry.text), encoding)) });
    } else {
        for (const Frame::SynchedText &entry : synched) {
            EmbeddedLyrics text = fromFrame(entry.text, declared);
            encoding = std::move(text.encodingName);
            entries.push_back({ entry.time, entryLine(std::move(text.text)) });
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.time < b.time; });
    QString lines;
    for (const Entry &entry : entries) {
        if (entry.text.isEmpty())
            continue;
        lines += timeTag(entry.time) + entry.text + QLatin1Char('\n');
    }
    if (!lines.isEmpty())
        found.synced.push_back({ std::move(lines), encoding });
}

void addText(EmbeddedLyrics text, Found &found)
{
    if (!isBlank(text.text))
        found.texts.push_back(std::move(text));
}

void addId3v2(const TagLib::ID3v2::Tag *tag, Found &found)
{
    if (!tag)
        return;
    for (const TagLib::ID3v2::Frame *frame : tag->frameList("USLT")) {
        if (const auto *lyrics =
                dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frame))
            addText(fromFrame(lyrics->text(), int(lyrics->textEncoding())), found);
    }
    for (const TagLib::ID3v2::Frame *frame : tag->frameList("SYLT")) {
        if (const auto *lyrics =
                dynamic_cast<const TagLib::ID3v2::SynchronizedLyricsFrame *>(frame))
            addSynced(*lyrics, found);
    }
}

void addXiph(const TagLib::Ogg::XiphComment *comment, Found &found)
{
    if (!comment)
        return;
    const TagLib::Ogg::FieldListMap &fields = comment->fieldListMap();
    for (const char *key : { "LYRICS", "UNSYNCEDLYRICS" }) {
        const auto field = fields.find(key);
        if (field == fields.end())
            continue;
        for (const TagLib::String &value : field->second)
            addText({ fromTagLib(value), QByteArrayLiteral("UTF-8") }, found);
    }
}

void addApe(const TagLib::APE::Tag *tag, Found &found)
{
    if (!tag)
        return;
    const TagLib::APE::ItemListMap &items = tag->itemListMap();
    for (const char *key : { "LYRICS", "UNSYNCEDLYRICS" }) {
        const auto item = items.find(key);
        if (item == items.end() || item->second.type() != TagLib::APE::Item::Text)
            continue;
        for (const TagLib::String &value : item->second.values())
            addText({ fromTagLib(value), QByteArrayLiteral("UTF-8") }, found);
    }
}

void addMp4(const TagLib::MP4::Tag *tag, Found &found)
{
    if (!tag)
        return;
    const TagLib::MP4::ItemMap &items = tag->itemMap();
    const auto item = items.find(TagLib::String("\251lyr", TagLib::String::Latin1));
    if (item == items.end())
        return;
    for (const TagLib::String &value : item->second.toStringList())
        addText({ fromTagLib(value), QByteArrayLiteral("UTF-8") }, found);
}

void addAsf(const TagLib::ASF::Tag *tag, Found &found)
{
    if (!tag)
        return;
    const TagLib::ASF::AttributeListMap &attributes = tag->attributeListMap();
    const auto list = attributes.find("WM/Lyrics");
    if (list == attributes.end())
        return;
    for (const TagLib::ASF::Attribute &attribute : list->second) {
        if (attribute.type() == TagLib::ASF::Attribute::UnicodeType)
            addText({ fromTagLib(attribute.toString()), QByteArrayLiteral("UTF-16") }, found);
    }
}

bool carriesTimeTags(const QString &text)
{
    for (const QString &line : splitTextLines(text)) {
        qsizetype start = 0;
        while (start < line.size() && line.at(start).isSpace())
            ++start;
        const TimeTag tag = timeTagAt(QStringView(line).sliced(start));
        if (tag.length > 0 && !tag.isWordTag)
            return true;
    }
    return false;
}

std::optional<EmbeddedLyrics> choose(Found &found)
{
    for (EmbeddedLyrics &text : found.texts) {
        if (carriesTimeTags(text.text))
            return std::move(text);
    }
    if (!found.synced.empty())
        return std::move(found.synced.front());
    if (!found.texts.empty())
        return std::move(found.texts.front());
    return std::nullopt;
}

// --- Opening the file as its kind ---

// Whether the content says the stream holds a File; each reader below then gathers the lyrics, or
// says false when TagLib finds the file invalid.
template<typename File> bool confirmed(TagLib::IOStream &stream)
{
    stream.seek(0, TagLib::IOStream::Beginning);
    const bool supported = File::isSupported(&stream);
    stream.clear();
    stream.seek(0, TagLib::IOStream::Beginning);
    return supported;
}

bool readMpeg(TagLib::IOStream &stream, Found &found)
{
    if (!confirmed<TagLib::MPEG::File>(stream))
        return false;
    TagLib::MPEG::File file(&stream, lyricsFrameFactory(), false);
    if (!file.isValid())
        return false;
    addId3v2(file.ID3v2Tag(), found);
    addApe(file.APETag(), found);
    return true;
}

bool readFlac(TagLib::IOStream &stream, Found &found)
{
    if (!confirmed<TagLib::FLAC::File>(stream))
        return false;
    TagLib::FLAC::File file(&stream, lyricsFrameFactory(), false);
    if (!file.isValid())
        return false;
    addXiph(file.xiphComment(), found);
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
    addXiph(file.tag(), found);
    return true;
}

bool readOgg(TagLib::IOStream &stream, Found &found)
{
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
        while (!ends.empty() && position >= ends.back())
            ends.pop_back();
        if (ends.empty() && position >= size)
            return true;
        stream.seek(position, TagLib::IOStream::Beginning);
        const TagLib::ByteVector header = stream.readBlock(8);
        if (header.size() != 8)
            return true; // TagLib stops here too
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
        if (ends.size() >= maxDepth)
            return false;
        ends.push_back(position + long(length));
        position += headerSize + (name == "meta" ? 4 : name == "stsd" ? 8 : 0);
    }
}

bool readMp4(TagLib::IOStream &stream, Found &found)
{
    if (!confirmed<TagLib::MP4::File>(stream) || !mp4NestingIsShallow(stream))
        return false;
    stream.seek(0, TagLib::IOStream::Beginning);
    TagLib::MP4::File file(&stream, false);
    if (!file.isValid())
        return false;
    addMp4(file.tag(), found);
    return true;
}

// WAV and AIFF: TagLib would read their ID3 chunk with its own frame factory (see above). The
// chunk is found here instead, in the flat run of chunk headers after the file header, and its
// tag read with ours. The first ID3 chunk counts.
template<typename File> bool readRiffId3(TagLib::IOStream &stream, bool bigEndian, Found &found)
{
    if (!confirmed<File>(stream))
        return false;
    const long size = stream.length();
    long position = 12;
    while (position + 8 <= size) {
        stream.seek(position, TagLib::IOStream::Beginning);
        const TagLib::ByteVector header = stream.readBlock(8);
        if (header.size() != 8)
            break;
        const unsigned int length = header.toUInt(4, bigEndian);
        if (header.startsWith("ID3 ") || header.startsWith("id3 ")) {
            TagLib::ByteVectorStream tag(stream.readBlock(length));
            TagLib::MPEG::File tagFile(&tag, lyricsFrameFactory(), false);
            addId3v2(tagFile.ID3v2Tag(), found);
            break;
        }
        position += 8 + long(length) + long(length & 1);
    }
    return true;
}

template<typename File> bool readApeKind(TagLib::IOStream &stream, Found &found)
{
    if (!confirmed<File>(stream))
        return false;
    File file(&stream, false);
    if (!file.isValid())
        return false;
    addApe(file.APETag(), found);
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

Result<EmbeddedLyrics> readStream(const QByteArray &path, Kind named, TagLib::IOStream &source)
{
    silenceTagLib();
    BoundedStream stream(source, path.constData());
    Found found;
    // The kind its name says first; a file misnamed as another kind of audio still reads.
    bool read = readAs(named, stream, found);
    for (int other = 0; !read && !stream.exhausted() && other <= int(Kind::Asf); ++other) {
        if (Kind(other) != named)
            read = readAs(Kind(other), stream, found);
    }
    if (stream.exhausted())
        return Error { ErrorKind::TooLarge, path,
                       QStringLiteral("Its tags are too large or too damaged to read (they may "
                                      "take at most %1)")
                           .arg(QLocale::c().formattedDataSize(maxAudioTagBytes, 0)) };
    if (!read)
        return Error { ErrorKind::NotAudio, path,
                       QStringLiteral("It is damaged or not an audio file: its content is "
                                      "not that of %1 audio")
                           .arg(kindName(named)) };
    std::optional<EmbeddedLyrics> chosen = choose(found);
    if (!chosen)
        return Error { ErrorKind::NoLyrics, path, QStringLiteral("It holds no lyrics") };
    return std::move(*chosen);
}

} // namespace

bool isAudioFileName(QByteArrayView path)
{
    return kindOfName(path).has_value();
}

Result<EmbeddedLyrics> readEmbeddedLyrics(const QByteArray &path, const ExpectedFile *expected)
{
    const std::optional<Kind> kind = kindOfName(path);
    if (!kind)
        return Error { ErrorKind::NotAudio, path, QStringLiteral("It is not an audio file") };
    // The same checked open as a lyrics file's: regular files only, the one the walk saw.
    struct stat status
    { };
    TUNOVO_TRY_ASSIGN(const int fd, openRegularFile(path, expected, status));
    FileReadStream stream(fd, long(status.st_size), path.constData());
    Result<EmbeddedLyrics> lyrics = readStream(path, *kind, stream);
    if (stream.failed() != 0)
        return Error { ErrorKind::Unreadable, path, systemErrorText(stream.failed()) };
    return lyrics;
}

Result<EmbeddedLyrics> readEmbeddedLyrics(const QByteArray &path, const QByteArray &bytes)
{
    const std::optional<Kind> kind = kindOfName(path);
    if (!kind)
        return Error { ErrorKind::NotAudio, path, QStringLiteral("It is not an audio file") };
    TagLib::ByteVectorStream stream(
        TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size())));
    return readStream(path, *kind, stream);
}

} // namespace tunovo
