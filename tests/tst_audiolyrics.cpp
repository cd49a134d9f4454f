/*
 * Checks how lyrics are read out of audio files: which names count as audio, which tag frames and
 * fields are taken and in what order of preference, how their bytes are decoded, and how damaged,
 * huge, deeply nested or oversized inputs are refused or survived. Most rows read a prepared
 * fixture through tunovo::readLyrics and compare the error kind first, then the lines and encoding
 * name only when the read succeeded. Files no fixture holds are built in memory: flacWithComments
 * for the text limits, nestedChapters and nestedAtoms for nesting depth. readAudioLyricsBytes must
 * give from bytes in memory what readLyrics gives from the file.
 */
#include "audio/AudioLyrics.h"
#include "lyrics/LyricsCleaning.h"
#include "lyrics/LyricsFile.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The fixtures of tests/fixtures/audio were made by scripts/make-audio-fixtures with ffmpeg and
// mutagen, not with TagLib, so that the reader is not checked against itself.

namespace {

using tunovo::ErrorKind;

// Joins the fixture folder compiled in as TUNOVO_FIXTURES with "audio/" and the name, giving the
// byte path that readLyrics and readBytesAt take.
QByteArray fixture(const char *name)
{
    return QByteArray(TUNOVO_FIXTURES "/audio/") + name;
}

// The two lines most lyrics fixtures hold, with their LRC time tags; untimed holds the same text
// bare, for frames and fields that carry plain text.
const QStringList timed = { u("[00:01.00]你好世界"), u("[00:02.50]第二行") };
const QStringList untimed = { u("你好世界"), u("第二行") };

// A FLAC file with the given Vorbis comment fields, built here from a fixture's stream info and
// audio, for texts no tagger would write (too long, too many lines, a zero inside).
QByteArray flacWithComments(const QList<QByteArray> &fields)
{
    // The fixture's metadata is all dropped except STREAMINFO, so no comment block of its own can
    // compete with the one built here.
    const QByteArray original = readBytesAt(fixture("flac-no-lyrics.flac"));
    // Offset 4 skips the "fLaC" marker; each metadata block then starts with a 4-byte header.
    qsizetype at = 4;
    QByteArray streamInfo;
    bool last = false;
    while (!last) {
        // Bit 7 of a block header marks the last metadata block, and the low seven bits give its
        // type.
        const uchar header = uchar(original.at(at));
        last = header & 0x80;
        // The block length is 24 bits, big-endian, and excludes the 4-byte header: bytes 00 00 22
        // give 34, so the next block starts 38 bytes on.
        const qsizetype length = (uchar(original.at(at + 1)) << 16) |
            (uchar(original.at(at + 2)) << 8) | uchar(original.at(at + 3));
        // Type 0 is STREAMINFO, kept with its header; every other block is skipped.
        if ((header & 0x7F) == 0)
            streamInfo = original.mid(at, 4 + length);
        // Once the last block is passed, at points at the first audio frame, which is what
        // original.mid(at) appends.
        at += 4 + length;
    }
    // Vorbis comment lengths are 32-bit little-endian, unlike the big-endian FLAC block header:
    // le32(6) gives 06 00 00 00.
    const auto le32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char(value >> (8 * i));
        return bytes;
    };
    // A 6-byte vendor string, the field count, then each field preceded by its byte length; fields
    // go in unchanged, so embedded zeros and any size reach the reader.
    QByteArray comment = le32(6) + "tunovo" + le32(quint32(fields.size()));
    for (const QByteArray &field : fields)
        comment += le32(quint32(field.size())) + field;
    QByteArray block(4, '\0');
    // 0x80 | 4 makes the new block a VORBIS_COMMENT (type 4) and the last metadata block.
    block[0] = char(0x80 | 4);
    // The comment's size in three big-endian bytes, as the header's length field holds it; the 8
    // MiB rows stay below the 16 MiB such a field can express.
    block[1] = char(comment.size() >> 16);
    block[2] = char(comment.size() >> 8);
    block[3] = char(comment.size());
    // STREAMINFO loses its last-block bit because the comment block now follows it.
    streamInfo[0] = char(streamInfo.at(0) & 0x7F);
    // Marker, STREAMINFO, the comment block, then the original audio frames.
    return "fLaC" + streamInfo + block + comment + original.mid(at);
}

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows that its test reads back
// by column name with QFETCH.
class TestAudioLyrics final : public QObject
{
    Q_OBJECT

private slots:
    void takesAudioByExtension_data();
    void takesAudioByExtension();
    void readsLyrics_data();
    void readsLyrics();
    void readsTheSameFromMemory();
    void lrcStaysText();
    void takesTheTextPath_data();
    void takesTheTextPath();
    void cleansLikeAnLrcFile();
    void refusesFifoWithoutBlocking();
    void readsOnlyTheTagsOfAHugeFile_data();
    void readsOnlyTheTagsOfAHugeFile();
    void noLyricsMessageNamesTheFile();
    void survivesDeepNesting_data();
    void survivesDeepNesting();
};

// Every listed extension must be taken in lower and in upper case; the false rows show that only a
// whole extension after a dot in the last path component counts.
void TestAudioLyrics::takesAudioByExtension_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("audio");
    for (const char *extension : { "mp3", "flac", "ogg", "oga", "opus", "spx", "m4a", "mp4", "wav",
                                   "aif", "aiff", "ape", "wv", "mpc", "wma" }) {
        const QByteArray name = QByteArray("dir/song.") + extension;
        QTest::newRow(name.constData()) << name << true;
        QTest::newRow(name.toUpper().constData()) << name.toUpper() << true;
    }
    QTest::newRow("lrc") << QByteArray("song.lrc") << false;
    QTest::newRow("txt") << QByteArray("song.txt") << false;
    QTest::newRow("no extension") << QByteArray("mp3") << false;
    // A name that starts with a dot is a hidden name, not an empty stem with the extension mp3.
    QTest::newRow("hidden name") << QByteArray("dir/.mp3") << false;
    // The ".mp3" belongs to a folder; the file itself has no extension.
    QTest::newRow("dot in folder") << QByteArray("a.mp3/song") << false;
    QTest::newRow("mp3 inside the extension") << QByteArray("song.mp3x") << false;
}

void TestAudioLyrics::takesAudioByExtension()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, audio);
    // isAudioFileName judges the path text alone: none of these paths exists.
    QCOMPARE(tunovo::isAudioFileName(path), audio);
}

void TestAudioLyrics::readsLyrics_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("kind"); // ErrorKind
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("encoding");

    // The usual kinds as ints, matching the int column.
    const int ok = int(ErrorKind::None);
    const int none = int(ErrorKind::NoLyrics);
    const int bad = int(ErrorKind::NotAudio);
    const QStringList sylt = timed; // the SYLT fixtures hold the same lines, out of order
    // formats x frames x encodings
    QTest::newRow("mp3 ID3v2.4 USLT UTF-8")
        << fixture("mp3-v24-uslt-utf8.mp3") << ok << timed << QByteArray("UTF-8");
    QTest::newRow("mp3 ID3v2.3 USLT UTF-16")
        << fixture("mp3-v23-uslt-utf16.mp3") << ok << timed << QByteArray("UTF-16");
    QTest::newRow("mp3 ID3v2.4 USLT UTF-16BE")
        << fixture("mp3-v24-uslt-utf16be.mp3") << ok << untimed << QByteArray("UTF-16");
    QTest::newRow("mp3 ID3v2.2 ULT UTF-16")
        << fixture("mp3-v22-ult-utf16.mp3") << ok << timed << QByteArray("UTF-16");
    // Text that really is Latin-1 stays Latin-1; the next two rows hold Chinese bytes in a frame
    // that declares Latin-1, and their encoding names show they are decoded as GB18030 or Big5
    // instead.
    QTest::newRow("mp3 USLT Latin-1 stays Latin-1")
        << fixture("mp3-v23-uslt-latin1.mp3") << ok << QStringList { u("Ça va"), u("fæðing déjà") }
        << QByteArray("ISO-8859-1");
    QTest::newRow("mp3 USLT GBK in a Latin-1 frame")
        << fixture("mp3-v23-uslt-gbk-in-latin1.mp3") << ok << timed << QByteArray("GB18030");
    QTest::newRow("mp3 USLT Big5 in a Latin-1 frame")
        << fixture("mp3-v23-uslt-big5-in-latin1.mp3") << ok
        << QStringList { u("[00:01.00]你好世界"), u("[00:02.50]歌詞") } << QByteArray("Big5");
    QTest::newRow("mp3 SYLT UTF-8 sorted by time")
        << fixture("mp3-v24-sylt.mp3") << ok << sylt << QByteArray("UTF-8");
    QTest::newRow("mp3 SYLT UTF-16")
        << fixture("mp3-v23-sylt-utf16.mp3") << ok << sylt << QByteArray("UTF-16");
    QTest::newRow("mp3 SYLT GBK in a Latin-1 frame")
        << fixture("mp3-v23-sylt-gbk-in-latin1.mp3") << ok << sylt << QByteArray("GB18030");
    // Preference among frames: a SYLT beats an untimed USLT, but a timed USLT beats a SYLT.
    QTest::newRow("mp3 SYLT over untimed USLT")
        << fixture("mp3-sylt-over-untimed.mp3") << ok << sylt << QByteArray("UTF-8");
    QTest::newRow("mp3 timed USLT over SYLT over untimed USLT")
        << fixture("mp3-timed-over-sylt-over-untimed.mp3") << ok << timed << QByteArray("UTF-8");
    // With two frames or fields of one kind, the first is read.
    QTest::newRow("mp3 two USLT: the first")
        << fixture("mp3-two-uslt-first-wins.mp3") << ok << untimed << QByteArray("UTF-8");
    QTest::newRow("mp3 two SYLT: the first")
        << fixture("mp3-two-sylt-first-wins.mp3") << ok << sylt << QByteArray("UTF-8");
    // A SYLT frame timed in MPEG frames is not taken, and with nothing else present the file holds
    // no lyrics.
    QTest::newRow("mp3 SYLT in MPEG frames only")
        << fixture("mp3-sylt-mpeg-frames-only.mp3") << none << QStringList() << QByteArray();
    QTest::newRow("mp3 without lyrics")
        << fixture("mp3-no-lyrics.mp3") << none << QStringList() << QByteArray();
    // A frame of blank text counts as none.
    QTest::newRow("mp3 blank lyrics")
        << fixture("mp3-blank-lyrics.mp3") << none << QStringList() << QByteArray();
    QTest::newRow("MP3 in upper case")
        << fixture("UPPER-CASE.MP3") << ok << timed << QByteArray("UTF-8");
    QTest::newRow("flac LYRICS") << fixture("flac-lyrics.flac") << ok << timed
                                 << QByteArray("UTF-8");
    QTest::newRow("flac UNSYNCEDLYRICS")
        << fixture("flac-unsyncedlyrics.flac") << ok << untimed << QByteArray("UTF-8");
    QTest::newRow("flac timed UNSYNCEDLYRICS over untimed LYRICS")
        << fixture("flac-timed-unsynced-over-untimed.flac") << ok << timed << QByteArray("UTF-8");
    QTest::newRow("flac two LYRICS: the first")
        << fixture("flac-two-lyrics-first-wins.flac") << ok << untimed << QByteArray("UTF-8");
    QTest::newRow("flac without lyrics")
        << fixture("flac-no-lyrics.flac") << none << QStringList() << QByteArray();
    QTest::newRow("ogg vorbis lyrics in lower case")
        << fixture("ogg-vorbis-lyrics.ogg") << ok << timed << QByteArray("UTF-8");
    QTest::newRow("opus LYRICS") << fixture("opus-lyrics.opus") << ok << timed
                                 << QByteArray("UTF-8");
    QTest::newRow("speex UNSYNCEDLYRICS")
        << fixture("speex-unsyncedlyrics.spx") << ok << untimed << QByteArray("UTF-8");
    QTest::newRow("ogg flac LYRICS")
        << fixture("ogg-flac-lyrics.oga") << ok << timed << QByteArray("UTF-8");
    QTest::newRow("m4a lyr") << fixture("m4a-lyr.m4a") << ok << timed << QByteArray("UTF-8");
    QTest::newRow("m4a without lyrics")
        << fixture("m4a-no-lyrics.m4a") << none << QStringList() << QByteArray();
    QTest::newRow("wav ID3 chunk UTF-16")
        << fixture("wav-id3-uslt-utf16.wav") << ok << timed << QByteArray("UTF-16");
    QTest::newRow("aiff ID3 chunk UTF-8")
        << fixture("aiff-id3-uslt-utf8.aiff") << ok << timed << QByteArray("UTF-8");
    QTest::newRow("aiff ID3 chunk SYLT")
        << fixture("aiff-id3-sylt.aiff") << ok << sylt << QByteArray("UTF-8");
    QTest::newRow("ape APEv2 Lyrics")
        << fixture("ape-lyrics.ape") << ok << timed << QByteArray("UTF-8");
    QTest::newRow("wavpack APEv2 Lyrics")
        << fixture("wavpack-lyrics.wv") << ok << timed << QByteArray("UTF-8");
    QTest::newRow("musepack APEv2 Lyrics")
        << fixture("musepack-lyrics.mpc") << ok << timed << QByteArray("UTF-8");
    // legacy Chinese bytes in fields declared UTF-8
    const QStringList big5 = { u("[00:01.00]你好世界"), u("[00:02.50]歌詞") };
    // From here the fields declare UTF-8 but hold legacy Chinese bytes; the encoding column names
    // the one they are decoded as.
    QTest::newRow("flac LYRICS GBK in a UTF-8 field")
        << fixture("flac-lyrics-gbk.flac") << ok << timed << QByteArray("GB18030");
    QTest::newRow("flac timed GBK LYRICS over untimed UTF-8")
        << fixture("flac-utf8-untimed-then-gbk-timed.flac") << ok << timed << QByteArray("GB18030");
    QTest::newRow("ogg vorbis LYRICS Big5 in a UTF-8 field")
        << fixture("ogg-vorbis-lyrics-big5.ogg") << ok << big5 << QByteArray("Big5");
    QTest::newRow("opus LYRICS GBK in a UTF-8 field")
        << fixture("opus-lyrics-gbk.opus") << ok << timed << QByteArray("GB18030");
    QTest::newRow("speex UNSYNCEDLYRICS GBK in a UTF-8 field")
        << fixture("speex-unsyncedlyrics-gbk.spx") << ok << timed << QByteArray("GB18030");
    QTest::newRow("ogg flac LYRICS GBK in a UTF-8 field")
        << fixture("ogg-flac-lyrics-gbk.oga") << ok << timed << QByteArray("GB18030");
    QTest::newRow("ape APEv2 Lyrics GBK in a UTF-8 item")
        << fixture("ape-lyrics-gbk.ape") << ok << timed << QByteArray("GB18030");
    QTest::newRow("mp3 APEv2 Lyrics Big5 in a UTF-8 item")
        << fixture("mp3-apev2-lyrics-big5.mp3") << ok << big5 << QByteArray("Big5");
    QTest::newRow("flac LYRICS GBK after an ID3v2 tag")
        << fixture("flac-id3v2-lyrics-gbk.flac") << ok << timed << QByteArray("GB18030");
    QTest::newRow("mp3 APEv2 Lyrics GBK before ID3v1")
        << fixture("mp3-apev2-gbk-id3v1.mp3") << ok << timed << QByteArray("GB18030");
    // Latin-1 bytes in a UTF-8 field are not taken for Chinese; the read reports no lyrics.
    QTest::newRow("flac LYRICS Latin-1 in a UTF-8 field is not Chinese")
        << fixture("flac-lyrics-latin1.flac") << none << QStringList() << QByteArray();
    QTest::newRow("wavpack APEv2 Latin-1 in a UTF-8 item is not Chinese")
        << fixture("wavpack-lyrics-latin1.wv") << none << QStringList() << QByteArray();
    QTest::newRow("wma WM/Lyrics")
        << fixture("wma-lyrics.wma") << ok << timed << QByteArray("UTF-16");
    // damaged files
    QTest::newRow("mp3 cut inside its tag")
        << fixture("damaged-mp3-cut-in-tag.mp3") << bad << QStringList() << QByteArray();
    QTest::newRow("flac cut inside its header")
        << fixture("damaged-flac-cut-in-header.flac") << bad << QStringList() << QByteArray();
    QTest::newRow("text named flac")
        << fixture("damaged-text-named-flac.flac") << bad << QStringList() << QByteArray();
    QTest::newRow("m4a of zeros") << fixture("damaged-m4a-zeros.m4a") << bad << QStringList()
                                  << QByteArray();
    // Only a missing file gives Unreadable; the damaged files above, cut short, mislabeled or all
    // zeros, give NotAudio.
    QTest::newRow("missing file") << fixture("missing.mp3") << int(ErrorKind::Unreadable)
                                  << QStringList() << QByteArray();
}

void TestAudioLyrics::readsLyrics()
{
    QFETCH(QByteArray, file);
    QFETCH(int, kind);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, encoding);

    const tunovo::Result<tunovo::LyricsRead> read = tunovo::readLyrics({ file });
    // The kind is compared on every row, successful ones too, where it is ErrorKind::None.
    QCOMPARE(int(read.error().kind), kind);
    // A failed read must name the path exactly as given and carry a non-empty reason for its
    // message.
    if (!read.ok()) {
        QCOMPARE(read.error().path, file);
        QVERIFY(!read.error().reason.isEmpty());
        return;
    }
    QCOMPARE(read.value().lines, lines);
    QCOMPARE(read.value().encodingName, encoding);
    // fromAudio tells callers the lines came from tags, not from a text file.
    QVERIFY(read.value().fromAudio);
}

void TestAudioLyrics::readsTheSameFromMemory()
{
    // For each fixture the bytes in memory and the fixture's path go to readAudioLyricsBytes; the
    // kind, and on success the lines and encoding, must equal readLyrics on the file. The list
    // covers an ID3 frame re-decoded as GBK, plain FLAC, WMA, a damaged file, GBK in a Vorbis
    // field and Big5 in an APEv2 item.
    for (const char *name :
         { "mp3-v23-uslt-gbk-in-latin1.mp3", "flac-lyrics.flac", "wma-lyrics.wma",
           "damaged-text-named-flac.flac", "flac-lyrics-gbk.flac", "mp3-apev2-lyrics-big5.mp3" }) {
        const tunovo::Result<tunovo::LyricsRead> fromFile = tunovo::readLyrics({ fixture(name) });
        const tunovo::Result<tunovo::LyricsRead> fromMemory =
            tunovo::readAudioLyricsBytes(fixture(name), readBytesAt(fixture(name)));
        QCOMPARE(fromMemory.error().kind, fromFile.error().kind);
        if (fromFile.ok()) {
            QCOMPARE(fromMemory->lines, fromFile->lines);
            QCOMPARE(fromMemory->encodingName, fromFile->encodingName);
        }
    }
}

void TestAudioLyrics::lrcStaysText()
{
    // A file of ID3 bytes named .lrc is read as text, so its first line begins with "ID3": the
    // extension, not the content, sends a file down the audio path.
    const tunovo::Result<tunovo::LyricsRead> read =
        tunovo::readLyrics({ fixture("mp3-bytes-named.lrc") });
    QVERIFY(read.ok());
    QVERIFY(!read.value().fromAudio);
    QVERIFY(read.value().lines.value(0).startsWith(QLatin1String("ID3")));
}

void TestAudioLyrics::takesTheTextPath_data()
{
    // Each row's fields become the Vorbis comment of a FLAC built by flacWithComments; zeroOffset
    // -1 means the read recorded no zero byte.
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qsizetype>("zeroOffset");

    QTest::newRow("CR LF and lone CR end lines")
        << QList<QByteArray> { "LYRICS=a\r\nb\rc\n" } << int(ErrorKind::None)
        << QStringList { u("a"), u("b"), u("c") } << qsizetype(-1);
    // The explicit length 14 keeps the zero inside the literal; without it the array would end at
    // "LYRICS=a\nb".
    QTest::newRow("a zero ends the text")
        << QList<QByteArray> { QByteArray("LYRICS=a\nb\0c\nd", 14) } << int(ErrorKind::None)
        << QStringList { u("a"), u("b") } << qsizetype(-1); // TagLib ends the text there itself
    // 100,000 lines is the most accepted; the next row adds a final "a" without a line end, making
    // 100,001, refused as TooManyLines.
    QTest::newRow("100,000 lines")
        << QList<QByteArray> { "LYRICS=" + QByteArray("a\n").repeated(100'000) }
        << int(ErrorKind::None) << QStringList(100'000, QStringLiteral("a")) << qsizetype(-1);
    QTest::newRow("100,001 lines")
        << QList<QByteArray> { "LYRICS=" + QByteArray("a\n").repeated(100'000) + "a" }
        << int(ErrorKind::TooManyLines) << QStringList() << qsizetype(-1);
    // One byte over 8 MiB of text is refused as TooLarge.
    QTest::newRow("over 8 MiB") << QList<QByteArray> { "LYRICS=" +
                                                       QByteArray(8 * 1024 * 1024 + 1, 'a') }
                                << int(ErrorKind::TooLarge) << QStringList() << qsizetype(-1);
    // The limit counts encoded bytes, not characters: 2,800,000 characters of three UTF-8 bytes
    // each are 8,400,000 bytes, above the 8,388,608 of 8 MiB, though the character count is below
    // it.
    QTest::newRow("8 MiB in UTF-8, fewer characters")
        << QList<QByteArray> { "LYRICS=" + QString(2'800'000, QChar(0x6B4C)).toUtf8() }
        << int(ErrorKind::TooLarge) << QStringList() << qsizetype(-1);
}

void TestAudioLyrics::takesTheTextPath()
{
    QFETCH(QList<QByteArray>, fields);
    QFETCH(int, kind);
    QFETCH(QStringList, lines);
    QFETCH(qsizetype, zeroOffset);
    // The name "song.flac" gives the in-memory bytes a FLAC extension.
    const tunovo::Result<tunovo::LyricsRead> read =
        tunovo::readAudioLyricsBytes("song.flac", flacWithComments(fields));
    QCOMPARE(int(read.error().kind), kind);
    if (!read.ok())
        return;
    QCOMPARE(read.value().lines, lines);
    QCOMPARE(read->loss.zeroOffset, zeroOffset);
}

void TestAudioLyrics::cleansLikeAnLrcFile()
{
    // The same lyrics in an .lrc file and in a song come out the same.
    QTemporaryDir dir;
    const QByteArray lrc = QFile::encodeName(dir.filePath(QStringLiteral("song.lrc")));
    // CR LF line ends and tags in time order here, while the SYLT fixture holds the same lines out
    // of order; after cleaning with the same options both must give the same text.
    QVERIFY(writeBytes(lrc, QStringLiteral("[00:01.00]你好世界\r\n[00:02.50]第二行\r\n").toUtf8()));
    tunovo::Result<tunovo::LyricsRead> text = tunovo::readLyrics({ lrc });
    tunovo::Result<tunovo::LyricsRead> audio = tunovo::readLyrics({ fixture("mp3-v24-sylt.mp3") });
    QVERIFY(text.ok() && audio.ok());
    const tunovo::CleanOptions options;
    QCOMPARE(tunovo::cleanLines(std::move(audio.value().lines), options).value(),
             tunovo::cleanLines(std::move(text.value().lines), options).value());
}

// Opening a FIFO for reading blocks until a writer appears, so a reader that opened it before
// checking its type would hang here; the .mp3 name sends it down the audio path.
void TestAudioLyrics::refusesFifoWithoutBlocking()
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("song.mp3")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QCOMPARE(tunovo::readLyrics({ fifo }).error().kind, ErrorKind::NotRegularFile);
    // A folder path ending in a slash is refused as Unreadable, not as NotRegularFile.
    QCOMPARE(tunovo::readLyrics({ QFile::encodeName(dir.path()) + "/" }).error().kind,
             ErrorKind::Unreadable);
}

void TestAudioLyrics::readsOnlyTheTagsOfAHugeFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("flac") << fixture("flac-lyrics.flac");
    QTest::newRow("mp3") << fixture("mp3-v24-uslt-utf8.mp3");
    QTest::newRow("m4a") << fixture("m4a-lyr.m4a");
    QTest::newRow("ogg") << fixture("ogg-vorbis-lyrics.ogg");
}

void TestAudioLyrics::readsOnlyTheTagsOfAHugeFile()
{
    // A sparse 2 GB file: the song's own bytes, then zeros that take no disk space. Reading it
    // whole would take seconds and 2 GB of memory; reading the tags takes neither.
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    // The copy keeps the fixture's extension, so the same format is read.
    const QByteArray huge =
        QFile::encodeName(dir.path()) + "/huge" + file.mid(file.lastIndexOf('.'));
    QVERIFY(writeBytes(huge, readBytesAt(file)));
    // truncate extends the copy to 2 GiB with a hole; off_t(2) keeps the product in off_t, since 2
    // × 1024³ = 2,147,483,648 is one past the largest 32-bit int.
    QCOMPARE(::truncate(huge.constData(), off_t(2) * 1024 * 1024 * 1024), 0);
    // ru_maxrss is the process's peak resident size, in kilobytes on Linux; the difference around
    // the read is how far the read raised the peak.
    struct rusage before
    { };
    ::getrusage(RUSAGE_SELF, &before);
    const tunovo::Result<tunovo::LyricsRead> read = tunovo::readLyrics({ huge });
    struct rusage after
    { };
    ::getrusage(RUSAGE_SELF, &after);
    QVERIFY2(read.ok(), qPrintable(read.error().message()));
    QCOMPARE(read.value().lines, timed);
    // 64 × 1024 kilobytes is 64 MiB, far below the 2 GiB a whole read would need; a peak already
    // higher from earlier tests makes the difference zero.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024,
             qPrintable(QStringLiteral("%1 KiB more").arg(after.ru_maxrss - before.ru_maxrss)));
}

void TestAudioLyrics::noLyricsMessageNamesTheFile()
{
    const tunovo::Result<tunovo::LyricsRead> read =
        tunovo::readLyrics({ fixture("mp3-no-lyrics.mp3") });
    QCOMPARE(read.error().kind, ErrorKind::NoLyrics);
    // message() holds the file name and the reason; reason alone is the bare sentence.
    QVERIFY(read.error().message().contains(QLatin1String("mp3-no-lyrics.mp3")));
    QVERIFY(read.error().message().contains(QLatin1String("holds no lyrics")));
    QCOMPARE(read.error().reason, QStringLiteral("It holds no lyrics"));
}

// Most significant byte first: 20 gives 00 00 00 14, as ID3v2.3 frame sizes and MP4 atom sizes are
// written.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

// An MP3 whose ID3v2.3 tag holds chapter frames nested `depth` deep around a USLT frame, then a
// USLT frame of its own, which is the one read.
QByteArray nestedChapters(int depth)
{
    // A USLT body: text encoding byte 0, the language "eng", an empty description ended by a zero,
    // then the text.
    const QByteArray innerBody = QByteArray("\0eng\0[00:01.00]inside", 22);
    // An ID3v2.3 frame header: the four-letter ID, the body size as a plain big-endian 32-bit
    // number, and two flag bytes.
    const QByteArray inner =
        "USLT" + bigEndian32(quint32(innerBody.size())) + QByteArray(2, '\0') + innerBody;
    QByteArray frames;
    std::vector<QByteArray> prefixes;
    quint32 size = quint32(inner.size());
    for (int i = 0; i < depth; ++i) {
        // A CHAP body is its element ID "a" with its zero (2 bytes) and four 32-bit times and
        // offsets (16 bytes), then its child frame; size then becomes the whole CHAP frame with
        // its 10-byte header. With the 32-byte inner USLT the first body is 50 and its frame 60,
        // the next body 78 and frame 88.
        const quint32 body = 18 + size;
        prefixes.push_back("CHAP" + bigEndian32(body) + QByteArray(2, '\0') + QByteArray("a\0", 2) +
                           QByteArray(16, '\0'));
        size = 10 + body;
    }
    // The prefixes were made innermost first, so they go in reversed: the outermost CHAP header
    // first, each later one inside the one before, and the inner USLT closes them all.
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it)
        frames += *it;
    frames += inner;
    const QByteArray outerBody = QByteArray("\0eng\0[00:02.00]outside", 23);
    // The USLT after the nest is the one expected to be read.
    frames += "USLT" + bigEndian32(quint32(outerBody.size())) + QByteArray(2, '\0') + outerBody;
    const quint32 tagSize = quint32(frames.size());
    // "ID3", version 3.0, no flags, then the tag size as four synchsafe bytes of seven bits each:
    // a size of 200 gives 00 00 01 48.
    QByteArray header("ID3\x03\x00\x00", 6);
    for (int shift : { 21, 14, 7, 0 })
        header += char((tagSize >> shift) & 0x7F);
    QByteArray audio = readBytesAt(fixture("mp3-no-lyrics.mp3"));
    // The fixture's own tag is its 10-byte header plus its synchsafe size; dropping it leaves only
    // the audio to follow the new tag.
    const int ownTag = 10 +
        ((audio.at(6) & 0x7F) << 21 | (audio.at(7) & 0x7F) << 14 | (audio.at(8) & 0x7F) << 7 |
         (audio.at(9) & 0x7F));
    return header + frames + audio.mid(ownTag);
}

// An M4A of `depth` moov atoms, each inside the one before.
QByteArray nestedAtoms(int depth)
{
    // A 20-byte ftyp atom: its size, "ftyp", the brand "M4A ", a zero minor version and one
    // compatible brand.
    QByteArray file = bigEndian32(20) + "ftypM4A " + QByteArray(4, '\0') + "M4A ";
    file.reserve(file.size() + 8 * qsizetype(depth));
    for (int i = 0; i < depth; ++i)
        file += bigEndian32(quint32(8 * (depth - i))) + "moov";
    return file;
}

void TestAudioLyrics::survivesDeepNesting_data()
{
    // TagLib parses both recursively: nested deep enough, they overflowed the stack.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("lines");
    // 400,000 nested chapters must still leave the outer USLT readable; one chapter checks that
    // the built file reads at all; a million empty moov atoms are NotAudio.
    QTest::newRow("chapters in chapters")
        << QByteArray("deep.mp3") << nestedChapters(400'000) << int(ErrorKind::None)
        << QStringList { u("[00:02.00]outside") };
    QTest::newRow("one chapter") << QByteArray("one.mp3") << nestedChapters(1)
                                 << int(ErrorKind::None) << QStringList { u("[00:02.00]outside") };
    QTest::newRow("atoms in atoms") << QByteArray("deep.m4a") << nestedAtoms(1'000'000)
                                    << int(ErrorKind::NotAudio) << QStringList();
}

void TestAudioLyrics::survivesDeepNesting()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    // The bytes go to a file with the row's name, since readLyrics takes a path and its extension.
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    QVERIFY(writeBytes(path, bytes));
    const tunovo::Result<tunovo::LyricsRead> read = tunovo::readLyrics({ path });
    QCOMPARE(int(read.error().kind), kind);
    // A failed read is compared with an empty list, so a failing row must expect no lines.
    QCOMPARE(read.ok() ? read->lines : QStringList(), lines);
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestAudioLyrics)
#include "tst_audiolyrics.moc"
