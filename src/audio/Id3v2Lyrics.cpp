#include "Id3v2Lyrics.h"

#include "FrameText.h"

#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <algorithm>

namespace tunovo::audio {

namespace {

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

} // namespace

TagLib::ID3v2::FrameFactory *lyricsFrameFactory()
{
    return const_cast<LyricsFrameFactory *>(&LyricsFrameFactory::get());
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

} // namespace tunovo::audio
