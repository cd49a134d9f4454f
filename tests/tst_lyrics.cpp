/*
 * Tests how lyrics files are read, cleaned and checked before they are shown or reordered. Each
 * test with a `_data` slot runs once per row that slot adds. Files are built in a `QTemporaryDir`
 * that is deleted when the slot returns, or are taken from the examples folder. `readLyrics`
 * results go through `cleanLines` just as the window uses them. Refusals come back as a `Result`
 * whose error carries a kind, the path and a full message, and the tests check all three.
 */
#include "lyrics/LyricsCleaning.h"
#include "lyrics/LyricsFile.h"
#include "lyrics/SungOrder.h"
#include "lyrics/TRegExp.h"
#include "lyrics/WindowTagPasses.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file's lines as the window shows them; a failure shows as its message.
QStringList readAndClean(const QByteArray &path)
{
    // Given only a path, `readLyrics` detects the encoding itself.
    tunovo::Result<tunovo::LyricsRead> read = tunovo::readLyrics({ path });
    // Any failure becomes a one-line list holding the message, so a failed comparison shows the
    // reason beside the expected lines.
    if (!read.ok())
        return { read.error().message() };
    // Cleaned with default options; `value()` is taken unchecked, so this relies on `cleanLines`
    // succeeding for text that was read.
    return tunovo::cleanLines(std::move(read.value().lines), tunovo::CleanOptions()).value();
}

} // namespace

// QtTest runs each private slot as a test, feeding a slot named `x` with the rows from `x_data`.
class TestLyrics final : public QObject
{
    Q_OBJECT

private slots:
    void removesTimeTags_data();
    void removesTimeTags();
    void regExpHonoursGlobal();
    void readsFiles_data();
    void readsFiles();
    void readsOddlyEncodedFiles_data();
    void readsOddlyEncodedFiles();
    void reportsWhatTheReadingLeftOut_data();
    void reportsWhatTheReadingLeftOut();
    void reportsUnreadableFiles_data();
    void reportsUnreadableFiles();
    void refusesHugeFiles();
    void limitsTheLines_data();
    void limitsTheLines();
    void limitsTheShownLineLength_data();
    void limitsTheShownLineLength();
    void refusesWhatIsNotARegularFile_data();
    void refusesWhatIsNotARegularFile();
    void boundsTheSungOrder_data();
    void boundsTheSungOrder();
};

void TestLyrics::removesTimeTags_data()
{
    // The line to clean, and what must be left of it once every time tag is removed.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    // A short tag is two digits, a colon and two digits; a long tag adds one separator character
    // and two more digits.
    QTest::newRow("[mm:ss.xx]") << u("[00:12.34]Text") << u("Text");
    QTest::newRow("chinese") << u("[01:02.03]歌词") << u("歌词");
    QTest::newRow("[mm:ss]") << u("[00:12]Text") << u("Text");
    QTest::newRow("two short tags") << u("[00:12][00:45]Text") << u("Text");
    QTest::newRow("tag only") << u("[00:12]") << QString();
    QTest::newRow("short then long") << u("[00:12][00:15.67]Text") << u("Text");
    // The separator may be any one character: colon, comma, blank, or the Chinese full stop
    // further down.
    QTest::newRow("colon as separator") << u("[00:12:34]Text") << u("Text");
    QTest::newRow("comma as separator") << u("[00:12,34]Text") << u("Text");
    QTest::newRow("blank as separator") << u("[00:12 34]Text") << u("Text");
    // Each tag goes where it stands; nothing is counted off the start of the line.
    QTest::newRow("tag after text") << u("Text[00:12]") << u("Text");
    QTest::newRow("long then short") << u("[00:15.67][00:12]Text") << u("Text");
    QTest::newRow("chinese separator removed whole") << u("[00:12。34]Text") << u("Text");
    QTest::newRow("tags between words") << u("你[00:01]好[00:02.50]吗") << u("你好吗");
    QTest::newRow("several long tags") << u("[00:01.00][00:20.00]红豆生南国") << u("红豆生南国");
    // Metadata tags such as title, artist and offset have no digit pattern, so they are kept.
    QTest::newRow("title tag") << u("[ti:Title]") << u("[ti:Title]");
    QTest::newRow("artist tag") << u("[ar:Artist]") << u("[ar:Artist]");
    QTest::newRow("offset tag") << u("[offset:500]") << u("[offset:500]");
    // These rows are all kept: only exactly two ASCII digits per field make a tag, not three, not
    // one, not full-width digits.
    QTest::newRow("three-digit hundredths") << u("[00:12.345]Text") << u("[00:12.345]Text");
    QTest::newRow("one-digit minutes") << u("[0:12]Text") << u("[0:12]Text");
    QTest::newRow("three-digit minutes") << u("[100:12]Text") << u("[100:12]Text");
    QTest::newRow("full-width digits") << u("[００:１２]Text") << u("[００:１２]Text");
    QTest::newRow("empty line") << QString() << QString();
    QTest::newRow("no tags") << u("春眠不觉晓") << u("春眠不觉晓");
    // The wildcard is one character as QRegularExpression counts them: a surrogate pair is one, a
    // line feed none; and a surrogate without its pair anywhere in the line stops every match.
    const QString pair = u("😀");
    const QString lone(QChar(0xD83D));
    // The emoji is two UTF-16 units but one character, so it fills the separator place and the tag
    // goes.
    QTest::newRow("surrogate pair as the wildcard") << u("[00:12") + pair + u("34]歌") << u("歌");
    QTest::newRow("pair beside tags")
        << pair + u("[00:12]") + pair + u("[00:12.34]") + pair << pair + pair + pair;
    // "xy" is two characters where one is allowed, so nothing matches.
    QTest::newRow("two units as the wildcard") << u("[00:12xy34]Text") << u("[00:12xy34]Text");
    QTest::newRow("lone surrogate as the wildcard")
        << u("[00:12") + lone + u("34]Text") << u("[00:12") + lone + u("34]Text");
    // The lone surrogate sits after the tags, yet both tags stay: it stops matching across the
    // whole line.
    QTest::newRow("lone surrogate after tags")
        << u("[00:12]Text[00:13.00]") + lone << u("[00:12]Text[00:13.00]") + lone;
    QTest::newRow("lone low surrogate before a tag")
        << QString(QChar(0xDE00)) + u("[00:12]") << QString(QChar(0xDE00)) + u("[00:12]");
    // A low unit before a high one is two lone surrogates, not a pair, so `[00:12]` is kept.
    QTest::newRow("pair reversed") << u("[00:12]") + QChar(0xDE00) + QChar(0xD83D)
                                   << u("[00:12]") + QChar(0xDE00) + QChar(0xD83D);
    QTest::newRow("line feed as the wildcard") << u("[00:12\n34]") << u("[00:12\n34]");
    // Unlike the line feed above, a carriage return or a zero character does fill the separator
    // place.
    QTest::newRow("carriage return as the wildcard") << u("[00:12\r34]Text") << u("Text");
    QTest::newRow("zero character as the wildcard") << u("[00:12") + QChar(0) + u("34]x") << u("x");
    QTest::newRow("text between kept pieces") << u("a[00:01]b[00:02.00]c[00:03]d") << u("abcd");
    // Removal is one pass over the line as given: removing `[00:01]` leaves `[00:12]`, which is
    // not removed again.
    QTest::newRow("a tag made by removing another") << u("[00:[00:01]12]x") << u("[00:12]x");
    // Extra brackets before a real tag stay as text; only the tag itself goes.
    QTest::newRow("bracket before a tag") << u("[[00:01]x") << u("[x");
    // Here the `[` is the separator character, so `[00:12[34]` is one long tag.
    QTest::newRow("bracket as the wildcard") << u("[00:12[34]x") << u("x");
    // From the first `[`, `[00:12[00` fails at the `:` where `]` must follow, so only the long tag
    // after it is removed.
    QTest::newRow("tag right after a near-tag") << u("[00:12[00:00.00]x") << u("[00:12x");
    QTest::newRow("nine brackets") << u("[[[[[[[[[00:01.00]x[00:02]") << u("[[[[[[[[x");
    // A tag with no closing bracket at the end of the line is kept.
    QTest::newRow("cut short at the end") << u("x[00:12.3") << u("x[00:12.3");
    QString manyTags;
    QString manyKept;
    // 20,000 copies of an 11-character piece make a 220,000-character line; 20,000 characters must
    // remain.
    for (int i = 0; i < 20000; ++i) {
        manyTags += u("[00:00.00]字");
        manyKept += u("字");
    }
    QTest::newRow("20,000 tags on one line") << manyTags << manyKept;
}

void TestLyrics::removesTimeTags()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);

    // Neighbouring lines check that cleaning keeps the line count and leaves untagged lines alone.
    const tunovo::Result<QStringList> cleaned =
        tunovo::cleanLines({ u("before"), line, u("after") }, tunovo::CleanOptions());
    QVERIFY(cleaned.ok());
    // Lines are only shortened: never removed, merged or added.
    QCOMPARE(cleaned.value(), QStringList({ u("before"), expected, u("after") }));
}

void TestLyrics::regExpHonoursGlobal()
{
    TRegExp regExp;
    regExp.setPattern(tunovo::shortTimeTagPattern);
    const QString line = u("歌[00:01]词[00:02]");

    // Without global mode `Execute` stops after the first match.
    QCOMPARE(regExp.Execute(line).size(), 1);
    regExp.setGlobal(true);
    const QList<TMatch> matches = regExp.Execute(line);
    QCOMPARE(matches.size(), 2);
    // `FirstIndex` counts UTF-16 units from 0: 歌 (1) plus `[00:01]` (7) plus 词 (1) puts the second
    // tag at 9, and it is 7 long.
    QCOMPARE(matches.at(1).Value, u("[00:02]"));
    QCOMPARE(matches.at(1).FirstIndex, 9);
    QCOMPARE(matches.at(1).Length, 7);

    // A pattern that does not compile gives no matches and sets `errorString` rather than failing
    // loudly.
    regExp.setPattern(u("[unclosed"));
    QVERIFY(regExp.Execute(line).isEmpty());
    QVERIFY(!regExp.errorString().isEmpty());
}

void TestLyrics::readsFiles_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<QStringList>("expected");

    // Example files in the folder named by `TUNOVO_EXAMPLES`; the expected lists keep the metadata
    // tags and drop every time tag.
    QTest::newRow("gbk, crlf") << u("jingyesi-gbk.lrc")
                               << QStringList {
                                      u("[ti:静夜思]"), u("[ar:李白]"),  u("[al:唐诗三百首]"),
                                      u("静夜思"),      u("李白"),       u("床前明月光"),
                                      u("疑是地上霜"),  u("举头望明月"), u("低头思故乡")
                                  };
    QTest::newRow("big5, crlf") << u("dengguanquelou-big5.lrc")
                                << QStringList { u("[ti:登鸛雀樓]"),
                                                 u("[ar:王之渙]"),
                                                 u("登鸛雀樓"),
                                                 u("王之渙"),
                                                 u("白日依山盡"),
                                                 u("黃河入海流"),
                                                 u("欲窮千里目"),
                                                 u("更上一層樓"),
                                                 u("白日依山盡，黃河入海流。"),
                                                 u("欲窮千里目，更上一層樓。") };
    // A line carrying several time tags comes back once, not once per tag: reading and cleaning do
    // not reorder into sung order.
    QTest::newRow("several tags a line")
        << u("xiangsi-multitag.lrc")
        << QStringList { u("[ti:相思]"),  u("[ar:王维]"),  u("相思"),       u("王维"),
                         u("红豆生南国"), u("春来发几枝"), u("愿君多采撷"), u("此物最相思") };
}

void TestLyrics::readsFiles()
{
    QFETCH(QString, example);
    QFETCH(QStringList, expected);

    // `readLyrics` takes the path as local 8-bit bytes, so the string is encoded with
    // `QFile::encodeName`.
    QCOMPARE(readAndClean(QFile::encodeName(QStringLiteral(TUNOVO_EXAMPLES "/") + example)),
             expected);
}

void TestLyrics::readsOddlyEncodedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    // Copies the string's UTF-16 units as they lie in memory, two bytes each, so the bytes are
    // little-endian only on a little-endian host.
    const auto utf16le = [](const QString &text) {
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    // A surrogate without its pair kept the tag passes from matching its line.
    QTest::newRow("utf-16 lone surrogate") << QByteArray("\xFF\xFE", 2) + utf16le(u("[00:01]前")) +
            QByteArray("\x00\xD8", 2) +
            utf16le(u("后\r\n")) << QStringList { u("前\uFFFD后") };
    QTest::newRow("utf-16 without a mark")
        << utf16le(u("[ti:静夜思]\r\n[00:01.00]床前明月光\r\n[00:02.00]疑是地上霜\r\n"))
        << QStringList { u("[ti:静夜思]"), u("床前明月光"), u("疑是地上霜") };
    // An old program wrote the text from a fixed buffer: the text, a zero, then what it held.
    QTest::newRow("text, a zero, then an older text")
        << QByteArray("[00:01.00]\xB4\xB2\xC7\xB0\r\n[00:02.00]\xD2\xC9\r\n\0[00:03.00]\xC3\xF7",
                      43)
        << QStringList { u("床前"), u("疑") };
    QTest::newRow("utf-16 without a mark, chinese with few ascii characters")
        << utf16le(u("[00:01.00]一上一下\r\n七上八下\r\n")) + QByteArray(8, '\0')
        << QStringList { u("一上一下"), u("七上八下") };
    QTest::newRow("short big5") << QByteArray("[00:01.00]\xB5\xA3\xA6\x7E\r\n")
                                << QStringList { u("童年") };
    // 36 bytes: a 4-byte mark, then 8 characters of 4 bytes each.
    QTest::newRow("utf-32 with a mark") << QByteArray("\xFF\xFE\0\0[\0\0\0"
                                                      "0\0\0\0"
                                                      "0\0\0\0:\0\0\0"
                                                      "0\0\0\0"
                                                      "1\0\0\0]\0\0\0"
                                                      "\x4C\x6B\0\0",
                                                      36)
                                        << QStringList { u("歌") };
}

// Files that once showed a fragment or kept their tags, read and cleaned as the window does it.
void TestLyrics::readsOddlyEncodedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);

    // A fresh folder per row, deleted with everything in it when the slot returns.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(u("odd.lrc")));
    // `writeBytes` comes from the test support code and reports success as a bool.
    QVERIFY(writeBytes(path, bytes));
    QCOMPARE(readAndClean(path), expected);
}

void TestLyrics::reportsWhatTheReadingLeftOut_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding"); // empty: detected
    QTest::addColumn<QByteArray>("encodingRead");
    // Byte offsets of the first zero and of the first undecodable byte; -1 means there is none.
    QTest::addColumn<qsizetype>("zeroOffset");
    QTest::addColumn<qsizetype>("lossOffset");
    QTest::addColumn<int>("lossByte");

    // Plain ASCII with a detected encoding reports UTF-8 and no loss.
    QTest::newRow("clean") << QByteArray("[00:01]a\n") << QByteArray() << QByteArray("UTF-8")
                           << qsizetype(-1) << qsizetype(-1) << 0;
    // 19 bytes: 9 of text, the zero at offset 9, then 9 more that the read leaves out.
    QTest::newRow("text after a zero") << QByteArray("[00:01]a\n\0[00:02]b\n", 19) << QByteArray()
                                       << QByteArray("UTF-8") << qsizetype(9) << qsizetype(-1) << 0;
    // Both kinds of loss are reported at once: the byte 0x81 at offset 2 cannot be decoded, and
    // the zero is at offset 4.
    QTest::newRow("gbk lone lead byte, then a zero")
        << QByteArray("\xB4\xB2\x81\n\0\x81", 6) << QByteArray() << QByteArray("GB18030")
        << qsizetype(4) << qsizetype(2) << 0x81;
    // An encoding named by the caller is used and reported as given, and the broken pair shows up
    // as its first byte at offset 2.
    QTest::newRow("named big5, broken pair")
        << QByteArray("\xB5\xA3\xA4\x30") << QByteArray("Big5") << QByteArray("Big5")
        << qsizetype(-1) << qsizetype(2) << 0xA4;
}

// What the command warns about and checks before rewriting a file in place.
void TestLyrics::reportsWhatTheReadingLeftOut()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, encodingRead);
    QFETCH(qsizetype, zeroOffset);
    QFETCH(qsizetype, lossOffset);
    QFETCH(int, lossByte);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(u("odd.lrc")));
    QVERIFY(writeBytes(path, bytes));
    const tunovo::Result<tunovo::LyricsRead> read =
        encoding.isEmpty() ? tunovo::readLyrics({ path }) : tunovo::readLyrics({ path, encoding });
    QVERIFY(read.ok());
    QCOMPARE(read.value().encodingName, encodingRead);
    QCOMPARE(read->loss.zeroOffset, zeroOffset);
    QCOMPARE(read->loss.undecodableOffset, lossOffset);
    // The byte is compared only when a loss offset was reported.
    if (lossOffset >= 0)
        QCOMPARE(int(read->loss.undecodableByte), lossByte);
}

void TestLyrics::reportsUnreadableFiles_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("reason");

    // The reason is the system's text for the failed open.
    QTest::newRow("missing") << QByteArray("missing.lrc") << u("No such file or directory");
    QTest::newRow("folder") << QByteArray("folder") << u("Is a directory");
    // `plain.lrc` is a regular file, so a path going through it fails with "Not a directory".
    QTest::newRow("inside a file") << QByteArray("plain.lrc/x.lrc") << u("Not a directory");
    QTest::newRow("empty path") << QByteArray() << u("No such file or directory");
}

void TestLyrics::reportsUnreadableFiles()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder and file that the relative paths in the rows point at.
    QVERIFY(QDir(dir.path()).mkdir(u("folder")));
    QVERIFY(writeBytes(dir.filePath(u("plain.lrc")), "[00:01]x"));
    const QString previous = QDir::currentPath();
    // The relative paths resolve inside the temporary folder.
    QVERIFY(QDir::setCurrent(dir.path()));

    const tunovo::Result<tunovo::LyricsRead> read = tunovo::readLyrics({ path });
    // The message is taken before the old folder is restored, so the completed path uses the
    // temporary folder.
    const QString message = read.error().message();
    // The folder is restored before any comparison, since a failing `QCOMPARE` returns from the
    // slot and would leave later tests in a deleted folder.
    QVERIFY(QDir::setCurrent(previous));

    // A relative path is shown completed with the current folder.
    const QString shown =
        path.isEmpty() ? QString() : dir.path() + u("/") + QString::fromUtf8(path);
    QCOMPARE(read.error().kind, tunovo::ErrorKind::Unreadable);
    // The error keeps the path bytes exactly as given; only the message completes them.
    QCOMPARE(read.error().path, path);
    QCOMPARE(message, u("Cannot open file \"%1\". %2").arg(shown, reason));
    QVERIFY(!read.ok());
}

void TestLyrics::refusesHugeFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(u("huge.lrc")));
    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A sparse file: the size is what counts, not what is written.
    QVERIFY(file.resize(tunovo::maxLyricsFileSize + 1));
    file.close();

    const tunovo::Result<tunovo::LyricsRead> read = tunovo::readLyrics({ path });
    QCOMPARE(read.error().kind, tunovo::ErrorKind::TooLarge);
    QCOMPARE(read.error().message(),
             u("Cannot open file \"%1\". The file is too large for a lyrics file (the "
               "limit is 8 MiB)")
                 .arg(QFile::decodeName(path)));
    QVERIFY(!read.ok());

    // Exactly at the limit is still a lyrics file.
    QVERIFY(file.resize(tunovo::maxLyricsFileSize));
    QVERIFY(tunovo::readLyrics({ path }).error().kind != tunovo::ErrorKind::TooLarge);
}

void TestLyrics::limitsTheLines_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<qsizetype>("lines");
    QTest::addColumn<bool>("accepted");

    // n line feeds give n lines, so a final line end does not add an empty line.
    QTest::newRow("lf at the limit") << QByteArray("\n") << tunovo::maxLyricsLines << true;
    QTest::newRow("lf over the limit") << QByteArray("\n") << tunovo::maxLyricsLines + 1 << false;
    QTest::newRow("crlf over the limit")
        << QByteArray("\r\n") << tunovo::maxLyricsLines + 1 << false;
    // LF CR is two line ends.
    QTest::newRow("text, lf, cr makes two lines")
        << QByteArray("a\n\r") << tunovo::maxLyricsLines / 2 + 1 << false;
}

// A small file of nothing but line ends would take the text area gigabytes and many seconds.
void TestLyrics::limitsTheLines()
{
    QFETCH(QByteArray, lineEnd);
    QFETCH(qsizetype, lines);
    QFETCH(bool, accepted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(u("many.lrc")));
    // A file made of nothing but the line end, repeated `lines` times.
    QVERIFY(writeBytes(path, lineEnd.repeated(lines)));

    const tunovo::Result<tunovo::LyricsRead> read = tunovo::readLyrics({ path });
    if (accepted) {
        // `QVERIFY2` prints the refusal message if a file at the limit is refused.
        QVERIFY2(read.ok(), qPrintable(read.error().message()));
        QCOMPARE(read.value().lines.size(), lines);
    } else {
        QCOMPARE(read.error().kind, tunovo::ErrorKind::TooManyLines);
        QCOMPARE(read.error().message(),
                 u("Cannot open file \"%1\". The file has too many lines for a lyrics "
                   "file (the limit is 100,000)")
                     .arg(QFile::decodeName(path)));
    }
}

void TestLyrics::limitsTheShownLineLength_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("reason"); // empty: shown

    // A line of exactly `maxShownLineLength` characters, still allowed.
    const QString longest(tunovo::maxShownLineLength, QLatin1Char('a'));
    QTest::newRow("at the limit") << QStringList { u("x"), longest } << QString();
    // Lines are numbered from 1, and only the third line is one character over the limit.
    QTest::newRow("over the limit")
        << QStringList { u("x"), u("y"), longest + u("b") }
        << u("Line 3 is too long for a lyrics file (the limit is 3,000,000 characters)");
    QTest::newRow("no lines") << QStringList() << QString();
}

// The text area lays out a line whole, which takes seconds for a megabyte of one line.
void TestLyrics::limitsTheShownLineLength()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, reason);

    // On success `error()` still answers, with kind `None` and an empty message, so one comparison
    // covers both outcomes.
    const tunovo::Result<void> shown = tunovo::checkShownLines("/a/long.lrc", lines);
    QCOMPARE(shown.error().kind,
             reason.isEmpty() ? tunovo::ErrorKind::None : tunovo::ErrorKind::LineTooLong);
    QCOMPARE(shown.error().message(),
             reason.isEmpty() ? QString() : u("Cannot open file \"/a/long.lrc\". ") + reason);
}

void TestLyrics::refusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QByteArray>("path");

    // The absolute device path is used as it is; the relative name is made into a FIFO inside the
    // temporary folder.
    QTest::newRow("endless device") << QByteArray("/dev/zero");
    QTest::newRow("fifo") << QByteArray("fifo");
}

// A FIFO whose writer never writes would block the window for as long as the writer lives.
void TestLyrics::refusesWhatIsNotARegularFile()
{
    QFETCH(QByteArray, path);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray full = path;
    if (!path.startsWith('/')) {
        full = QFile::encodeName(dir.filePath(QString::fromUtf8(path)));
        QCOMPARE(::mkfifo(full.constData(), 0600), 0);
    }
    // A writer that holds the FIFO open and never writes.
    const int writer = path.startsWith('/') ? -1 : ::open(full.constData(), O_RDWR | O_NONBLOCK);

    const tunovo::Result<tunovo::LyricsRead> read = tunovo::readLyrics({ full });
    // Closed before the comparisons so that a failing one does not leave it open.
    if (writer >= 0)
        ::close(writer);
    QCOMPARE(read.error().kind, tunovo::ErrorKind::NotRegularFile);
    QCOMPARE(read.error().message(),
             u("Cannot open file \"%1\". It is not a regular file").arg(QString::fromUtf8(full)));
}

// Lines of `count` copies of `line`.
static QStringList repeated(const QString &line, qsizetype count)
{
    QStringList lines;
    // Reserved up front, since rows ask for tens of thousands of lines.
    lines.reserve(count);
    for (qsizetype index = 0; index < count; ++index)
        lines.append(line);
    return lines;
}

void TestLyrics::boundsTheSungOrder_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("tags"); // SungTags
    QTest::addColumn<qsizetype>("sungLines"); // -1: refused for too many lines, -2: too large

    // The enum travels through the data table as an int and is cast back in the test.
    const int remove = int(tunovo::SungTags::Remove);
    const int keepOne = int(tunovo::SungTags::KeepOne);
    const QString twoThousandTags = u("[00:01]").repeated(2000) + u("x");
    // 34 KB that would have become 40 million lines.
    QTest::newRow("2,000 tags, 20,000 empty lines under them")
        << QStringList { twoThousandTags } + repeated(QString(), 20'000) << remove << qsizetype(-1);
    // 1,000 tags times the timed line and its 99 lines below gives 1,000 × 100 = 100,000 lines,
    // exactly at the limit.
    QTest::newRow("1,000 tags, 99 lines under them: exactly 100,000")
        << QStringList { u("[00:01]").repeated(1000) } + repeated(u("y"), 99) << remove
        << qsizetype(100'000);
    // The untimed line on top is written once, making 100,001, one past the limit.
    QTest::newRow("the same and one untimed line on top")
        << QStringList { u("[ti:x]"), u("[00:01]").repeated(1000) } + repeated(u("y"), 99) << remove
        << qsizetype(-1);
    // 40 copies of a million characters: 80 MiB.
    QTest::newRow("40 tags on a long line")
        << QStringList { u("[00:01]").repeated(40) + QString(1'000'000, u'z') } << remove
        << qsizetype(-2);
    // 32 copies of a timed line and the line under it, 2 bytes short of 1 MiB of text each: just
    // within the bound without tags, past it with the tag kept in front of each copy.
    const QStringList nearTheBound { u("[00:01]").repeated(32) + QString(512 * 1024, u'z'),
                                     QString(512 * 1024 - 1, u'w') };
    // 32 copies of the two lines give 64 lines in sung order.
    QTest::newRow("without tags, just within 64 MiB") << nearTheBound << remove << qsizetype(64);
    // Keeping one tag in front of each copy adds 7 characters per copy, which takes the same text
    // past the size bound.
    QTest::newRow("kept tags count") << nearTheBound << keepOne << qsizetype(-2);
    // Blanks before the tags stay in front of every copy: 16 of them take it past the bound.
    QTest::newRow("leading blanks count") << QStringList {
        QString(16, u' ') + u("[00:01]").repeated(32) + QString(1024 * 1024 - 8, u'z')
    } << remove << qsizetype(-2);
}

// Each line is written once per tag, so a small file could ask for gigabytes. Past the bound the
// file is refused whole, never cut short.
void TestLyrics::boundsTheSungOrder()
{
    QFETCH(QStringList, lines);
    QFETCH(int, tags);
    QFETCH(qsizetype, sungLines);

    const tunovo::Result<QStringList> sung =
        tunovo::sungOrder(lines, static_cast<tunovo::SungTags>(tags));
    if (sungLines >= 0) {
        // On an unexpected refusal the reason is printed.
        QVERIFY2(sung.ok(), qPrintable(sung.error().reason));
        QCOMPARE(sung.value().size(), sungLines);
        return;
    }
    QVERIFY(!sung.ok());
    QCOMPARE(sung.error().kind, tunovo::ErrorKind::SungOrderTooLarge);
    // -1 expects the line-count reason and -2 the size reason; both share the kind
    // `SungOrderTooLarge`.
    QCOMPARE(sung.error().reason,
             sungLines == -1
                 ? u("In the order sung, with each line once for each of its time tags, the text "
                     "would have too many lines (the limit is 100,000)")
                 : u("In the order sung, with each line once for each of its time tags, the text "
                     "would be too large (the limit is 64 MiB)"));
}

// Runs the tests without a GUI application; the moc include is needed because `Q_OBJECT` is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLyrics)
#include "tst_lyrics.moc"
