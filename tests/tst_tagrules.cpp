/*
 * Data-driven Qt tests for the lyrics tag rules, where each `_data` slot fills a table of rows and
 * the matching slot is run once per row to fetch and check it. The rows cover reading one time tag
 * at the start of a string, stripping time-tag forms from lines, ordering lines by their tags,
 * choosing original or translated lines through the whole cleaning step, and reading a file's
 * bytes from a pipe. Expected strings are built with the `u()` helper. The results of `sungOrder`,
 * `cleanLines` and `readLyrics` are `Result` values, unwrapped with `value()` on the success rows
 * and `error()` on the failure rows.
 */
#include "lyrics/BilingualLines.h"
#include "lyrics/LyricsCleaning.h"
#include "lyrics/LyricsFile.h"
#include "lyrics/SungOrder.h"
#include "lyrics/TimeTagForms.h"

#include "TestSupport.h"

#include <QTest>

#include <thread>
#include <unistd.h>

class TestTagRules final : public QObject
{
    Q_OBJECT

private slots:
    // Qt's test runner calls each `X_data` slot before its `X` slot, so every pair below shares
    // one row table and its column names.
    void readsTimeTags_data();
    void readsTimeTags();
    void removesOtherTimeTags_data();
    void removesOtherTimeTags();
    void ordersLinesAsSung_data();
    void ordersLinesAsSung();
    void choosesTranslations_data();
    void choosesTranslations();
    void readsLyricsFromAStream_data();
    void readsLyricsFromAStream();
};

// Each row gives the text, the number of characters `timeTagAt` consumes, and the tag's time and
// kind. A length of 0 means no tag was read, and the time and kind columns are then not checked.
void TestTagRules::readsTimeTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length"); // 0: no time tag
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<bool>("isWordTag");

    // `[01:02]` is 7 characters, and the trailing `x` is not consumed: 1 minute 2 seconds gives
    // 60'000 + 2'000 = 62'000 ms.
    QTest::newRow("mm:ss") << u("[01:02]x") << 7 << qint64(62'000) << false;
    QTest::newRow("m:ss") << u("[1:02]") << 6 << qint64(62'000) << false;
    // The fraction is scaled by its digit count: `.5` is 500 ms, `.05` is 50 ms and `.345` is 345
    // ms, each added to the 2'000 ms of the seconds.
    QTest::newRow("mm:ss.x is tenths") << u("[00:02.5]") << 9 << qint64(2'500) << false;
    QTest::newRow("mm:ss.xx is hundredths") << u("[00:02.05]") << 10 << qint64(2'050) << false;
    QTest::newRow("mm:ss.xxx is thousandths") << u("[00:02.345]") << 11 << qint64(2'345) << false;
    // A colon before the fraction reads the same as a dot, so `:05` gives the same 2'050 ms as
    // `.05`.
    QTest::newRow("colon before the fraction") << u("[00:02:05]") << 10 << qint64(2'050) << false;
    // Minutes are not limited to two digits: 100 × 60'000 = 6'000'000 ms.
    QTest::newRow("three-digit minutes") << u("[100:00.00]") << 11 << qint64(6'000'000) << false;
    // Angle brackets make a word tag. Its length of 10 covers only `<00:12.34>`, not the word
    // after it.
    QTest::newRow("word tag") << u("<00:12.34>w") << 10 << qint64(12'340) << true;
    QTest::newRow("word tag, milliseconds") << u("<00:12.345>") << 11 << qint64(12'345) << true;
    // Every row from here reads as no tag: ID and offset tags, full-width digits, one-digit
    // seconds, a four-digit or empty fraction, mismatched or unclosed brackets, missing minutes,
    // and a tag not at index 0.
    QTest::newRow("ID tag") << u("[ti:Song]") << 0 << qint64(0) << false;
    QTest::newRow("offset tag") << u("[offset:500]") << 0 << qint64(0) << false;
    QTest::newRow("full-width digits") << u("[００:１２]") << 0 << qint64(0) << false;
    QTest::newRow("one-digit seconds") << u("[00:2]") << 0 << qint64(0) << false;
    QTest::newRow("four-digit fraction") << u("[00:02.1234]") << 0 << qint64(0) << false;
    QTest::newRow("fraction without digits") << u("[00:02.]") << 0 << qint64(0) << false;
    QTest::newRow("mixed brackets") << u("[00:02>") << 0 << qint64(0) << false;
    QTest::newRow("unclosed") << u("[00:02") << 0 << qint64(0) << false;
    QTest::newRow("no minutes") << u("[:02]") << 0 << qint64(0) << false;
    QTest::newRow("not at the start") << u("x[00:02]") << 0 << qint64(0) << false;
}

// `timeTagAt` is given the whole string, so a tag counts only if it begins at its first character.
void TestTagRules::readsTimeTags()
{
    QFETCH(QString, text);
    const tunovo::TimeTag tag = tunovo::timeTagAt(text);
    QTEST(int(tag.length), "length");
    // Time and kind are compared only when a tag was read, because the no-tag rows carry zeros
    // that the returned tag need not match.
    if (tag.length > 0) {
        QTEST(tag.milliseconds, "milliseconds");
        QTEST(tag.isWordTag, "isWordTag");
    }
}

// Each row gives a line and what `removeOtherTagForms` leaves of it. Time tags of every spelling
// are removed wherever they stand, while ID tags, full-width digits and bracketed text that is no
// tag are kept.
void TestTagRules::removesOtherTimeTags_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("m:ss") << u("[1:02]Text") << u("Text");
    QTest::newRow("mm:ss.x") << u("[01:02.3]Text") << u("Text");
    QTest::newRow("mm:ss.xxx") << u("[01:02.345]Text") << u("Text");
    QTest::newRow("mm:ss:xx") << u("[01:02:34]Text") << u("Text");
    QTest::newRow("long minutes") << u("[123:02.34]Text") << u("Text");
    QTest::newRow("several") << u("[1:02][01:02.345]Text") << u("Text");
    // Word tags go wherever they sit, including a trailing one with a three-digit fraction, and
    // the space between words is kept.
    QTest::newRow("enhanced LRC words")
        << u("<00:12.34>Two <00:12.80>words<00:13.100>") << u("Two words");
    QTest::newRow("inside and at the end") << u("a[0:01]b<0:02>") << u("ab");
    QTest::newRow("ID tags stay") << u("[ti:Song][ar:Singer][offset:+500]")
                                  << u("[ti:Song][ar:Singer][offset:+500]");
    QTest::newRow("full-width digits stay") << u("[００:１２]歌") << u("[００:１２]歌");
    QTest::newRow("brackets of text stay") << u("[chorus] <3 a<b") << u("[chorus] <3 a<b");
    // The first `[` cannot start a tag, so the tag is found from the second character and only
    // that tag is removed.
    QTest::newRow("a bracket before a tag stays") << u("[[00:01]x") << u("[x");
    QTest::newRow("untagged line") << u("plain") << u("plain");
    // An empty line stays empty, with no change to the list's size.
    QTest::newRow("empty line") << QString() << QString();
}

// The row's line is put before a fixed tagged line, so the check also shows that the whole list is
// rewritten in place, element by element, whatever the first line holds.
void TestTagRules::removesOtherTimeTags()
{
    QFETCH(QString, line);
    QStringList lines { line, u("[9:59.999]second") };
    tunovo::removeOtherTagForms(lines);
    QTEST(lines.at(0), "expected");
    QCOMPARE(lines.at(1), u("second"));
}

// Each row gives the input lines and the expected sung order in both modes. Under `Remove`, a line
// appears once per time tag with all its leading tags stripped; under `KeepOne`, each copy keeps
// just the tag of its own slot. Copies are sorted by time, and lines sharing a time keep their
// file order.
void TestTagRules::ordersLinesAsSung_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("removed"); // SungTags::Remove
    QTest::addColumn<QStringList>("keptOne"); // SungTags::KeepOne

    // Repeated chorus, a translation under each line (same time), an untimed comment after a
    // timed line, ID tags and a blank line on top.
    QTest::newRow("repeated, translated and untimed lines")
        << QStringList { u("[ti:Song]"),
                         u(""),
                         u("[00:05][00:20.5]Chorus"),
                         u("[00:05][00:20.5]副歌"),
                         u("(clap)"),
                         u("[00:10.00]Verse"),
                         u("[00:10.00]主歌") }
        << QStringList { u("[ti:Song]"), u(""),     u("Chorus"), u("副歌"), u("(clap)"),
                         u("Verse"),     u("主歌"), u("Chorus"), u("副歌"), u("(clap)") }
        << QStringList { u("[ti:Song]"),      u(""),
                         u("[00:05]Chorus"),  u("[00:05]副歌"),
                         u("(clap)"),         u("[00:10.00]Verse"),
                         u("[00:10.00]主歌"), u("[00:20.5]Chorus"),
                         u("[00:20.5]副歌"),  u("(clap)") };
    // A line's tags need not be in time order: `a` is placed at 10 s and 40 s, around `b` at 30 s.
    QTest::newRow("tags out of order in a line")
        << QStringList { u("[00:30]b"), u("[00:40][00:10]a") }
        << QStringList { u("a"), u("b"), u("a") }
        << QStringList { u("[00:10]a"), u("[00:30]b"), u("[00:40]a") };
    // Times are compared as numbers across spellings. 1'000, 59'500, 59'999 and 60'000 ms give the
    // order `a` to `d`, while `KeepOne` keeps each tag as it was written.
    QTest::newRow("every form, as spelt")
        << QStringList { u("[1:00]d"), u("[00:59.999]c"), u("[00:59:5]b"), u("[0:01]a") }
        << QStringList { u("a"), u("b"), u("c"), u("d") }
        << QStringList { u("[0:01]a"), u("[00:59:5]b"), u("[00:59.999]c"), u("[1:00]d") };
    // Only the run of line tags at the start sets the order. Word tags and tags after the text
    // stay in the text under both modes.
    QTest::newRow("word tags and later tags stay for the passes")
        << QStringList { u("[00:02]<00:02.10>x [00:03]y"), u("[00:01]z") }
        << QStringList { u("z"), u("<00:02.10>x [00:03]y") }
        << QStringList { u("[00:01]z"), u("[00:02]<00:02.10>x [00:03]y") };
    // A line made only of tags gives one empty line per tag under `Remove`, and one tag per copy,
    // in time order, under `KeepOne`.
    QTest::newRow("a line of tags only")
        << QStringList { u("[00:02][00:01]") } << QStringList { u(""), u("") }
        << QStringList { u("[00:01]"), u("[00:02]") };
    // Without any timed line, both modes return the lines unchanged, ID tag included.
    QTest::newRow("no timed line")
        << QStringList { u("a"), u("[ti:b]") } << QStringList { u("a"), u("[ti:b]") }
        << QStringList { u("a"), u("[ti:b]") };
    // An empty input is a success with an empty list, so `value()` is valid here.
    QTest::newRow("empty file") << QStringList() << QStringList() << QStringList();
    // A mark left where two files were joined, or a blank, once made a timed line untimed.
    QTest::newRow("mark or blanks before the tags")
        << QStringList { u("[00:10.00]b"), u("\uFEFF[00:05.00]a"), u(" \t[00:07]c"),
                         u("\u3000[00:01]d") }
        << QStringList { u("\u3000d"), u("\uFEFFa"), u(" \tc"), u("b") }
        << QStringList { u("\u3000[00:01]d"), u("\uFEFF[00:05.00]a"), u(" \t[00:07]c"),
                         u("[00:10.00]b") };
    // Blanks with no tag after them leave `b` untimed, so it follows the timed line above it in
    // both modes.
    QTest::newRow("blanks before text stay")
        << QStringList { u("[00:01]a"), u("  b") } << QStringList { u("a"), u("  b") }
        << QStringList { u("[00:01]a"), u("  b") };
}

// Both modes run on the same input. `value()` assumes each call succeeds.
void TestTagRules::ordersLinesAsSung()
{
    QFETCH(QStringList, lines);
    QTEST(tunovo::sungOrder(lines, tunovo::SungTags::Remove).value(), "removed");
    QTEST(tunovo::sungOrder(lines, tunovo::SungTags::KeepOne).value(), "keptOne");
}

// Each row gives the input and the expected result of choosing the original or the translation,
// with every time-tag form removed. A line that finds no partner appears in both results.
void TestTagRules::choosesTranslations_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("original");
    QTest::addColumn<QStringList>("translation");

    // Each line and the one under it share the same time, so the first of each pair is the
    // original and the second the translation, while the ID line stays in both.
    QTest::newRow("a translation under each line")
        << QStringList { u("[ti:Song]"), u("[00:01.00]Hello"), u("[00:01.00]你好"),
                         u("[00:03.00]World"), u("[00:03.00]世界") }
        << QStringList { u("[ti:Song]"), u("Hello"), u("World") }
        << QStringList { u("[ti:Song]"), u("你好"), u("世界") };
    // `solo` has no line under it at its time, so it stays in both results.
    QTest::newRow("lines without a partner stay")
        << QStringList { u("[00:01]a"), u("[00:01]甲"), u("[00:02]solo"), u("[00:03]b"),
                         u("[00:03]乙") }
        << QStringList { u("a"), u("solo"), u("b") } << QStringList { u("甲"), u("solo"), u("乙") };
    // Lines whose text is empty or only spaces never take part in a pair, so all four lines appear
    // in both results.
    QTest::newRow("blank lines do not pair")
        << QStringList { u("[00:01]a"), u("[00:01]"), u("[00:01]  "), u("[00:02]b") }
        << QStringList { u("a"), u(""), u("  "), u("b") }
        << QStringList { u("a"), u(""), u("  "), u("b") };
    // The empty line at the same time sits between `a` and `甲`, and the expected results keep all
    // three lines in each.
    QTest::newRow("a blank line between ends the group")
        << QStringList { u("[00:01]a"), u("[00:01]"), u("[00:01]甲") }
        << QStringList { u("a"), u(""), u("甲") } << QStringList { u("a"), u(""), u("甲") };
    // Lines without a time tag are never paired.
    QTest::newRow("untimed lines never pair")
        << QStringList { u("a"), u("甲") } << QStringList { u("a"), u("甲") }
        << QStringList { u("a"), u("甲") };
    // Both tags are zero milliseconds but spelt differently, and the expected results keep both
    // lines in each, so the two are not taken as a pair.
    QTest::newRow("same time, other spelling: a line under the credits")
        << QStringList { u("[00:00.000]Credits"), u("[00:00:00]first line") }
        << QStringList { u("Credits"), u("first line") }
        << QStringList { u("Credits"), u("first line") };
    // `Chorus` and `副歌` share both tags and pair. `x` has only one of those tags and stays in both
    // results.
    QTest::newRow("every tag of a line must match")
        << QStringList { u("[00:05][00:20]Chorus"), u("[00:05][00:20]副歌"), u("[00:05]x") }
        << QStringList { u("Chorus"), u("x") } << QStringList { u("副歌"), u("x") };
    // With three lines at one time, the first is the original and the second the translation. The
    // third appears in neither result.
    QTest::newRow("three lines: only the chosen one")
        << QStringList { u("[00:01]遊んで"), u("[00:01]来玩耍吧"), u("[00:01]asonde"),
                         u("[00:02]end") }
        << QStringList { u("遊んで"), u("end") } << QStringList { u("来玩耍吧"), u("end") };
    // All lines at 00:00.00, credit-shaped ones included, appear in both results; only the pair at
    // 00:01.00 is split between them.
    QTest::newRow("credits share a time but are no translations")
        << QStringList { u("[00:00.00]作词 : 周杰伦"), u("[00:00.00]作曲：周杰伦"),
                         u("[00:00.00]夜曲"), u("[00:01.00]Tonight: rain"),
                         u("[00:01.00]今晚有雨") }
        << QStringList { u("作词 : 周杰伦"), u("作曲：周杰伦"), u("夜曲"), u("Tonight: rain") }
        << QStringList { u("作词 : 周杰伦"), u("作曲：周杰伦"), u("夜曲"), u("今晚有雨") };
    // Shaped as a credit, the translation is kept with its line rather than guessed away.
    QTest::newRow("a translation shaped as a credit stays")
        << QStringList { u("[00:01.00]Tonight: rain"), u("[00:01.00]今晚：有雨") }
        << QStringList { u("Tonight: rain"), u("今晚：有雨") }
        << QStringList { u("Tonight: rain"), u("今晚：有雨") };
    // The mark and the leading blanks stay in front of the chosen text, as in sung order.
    QTest::newRow("blanks and a mark before the tags")
        << QStringList { u("\uFEFF[00:01]a"), u("  [00:01]甲") } << QStringList { u("\uFEFFa") }
        << QStringList { u("  甲") };
    // Word tags do not enter the time match, only the line tag does. They are stripped from the
    // output under `EveryForm`.
    QTest::newRow("word tags time words, not lines")
        << QStringList { u("[00:01]<00:01.00>Hi <00:01.50>there"), u("[00:01]你好") }
        << QStringList { u("Hi there") } << QStringList { u("你好") };
    QTest::newRow("empty file") << QStringList() << QStringList() << QStringList();
}

// Through the whole cleaning step: the choice is made on the lines as the file pairs them, so it
// holds with every tag rule and with sung order.
void TestTagRules::choosesTranslations()
{
    // The lambda builds fresh `CleanOptions` for each call and unwraps the result with `value()`,
    // so every call is expected to succeed.
    QFETCH(QStringList, lines);
    QFETCH(QStringList, original);
    QFETCH(QStringList, translation);
    using tunovo::TranslationChoice;
    const auto clean = [&lines](TranslationChoice choice, tunovo::TagRules tags, bool sung) {
        tunovo::CleanOptions options;
        options.tags = tags;
        options.sungOrder = sung;
        options.translations = choice;
        return tunovo::cleanLines(lines, options).value();
    };
    // Keeping both lines, keeping the tags and not reordering must return the input as it was.
    QCOMPARE(clean(TranslationChoice::Both, tunovo::TagRules::Keep, false), lines);
    QCOMPARE(clean(TranslationChoice::Original, tunovo::TagRules::EveryForm, false), original);
    QCOMPARE(clean(TranslationChoice::Translation, tunovo::TagRules::EveryForm, false),
             translation);
    // Options for second passes over already chosen lines: one that strips every tag form, and one
    // that keeps tags but sorts in sung order.
    tunovo::CleanOptions everyForm;
    everyForm.tags = tunovo::TagRules::EveryForm;
    tunovo::CleanOptions keepSung;
    keepSung.tags = tunovo::TagRules::Keep;
    keepSung.sungOrder = true;
    // With the tags kept, the chosen lines are the file's own.
    const QStringList keptOriginal =
        clean(TranslationChoice::Original, tunovo::TagRules::Keep, false);
    // Choosing with the tags kept and stripping them afterwards gives the same lines as choosing
    // with `EveryForm`, so the choice does not depend on the tag rule. Each kept line must also be
    // one of the input lines word for word.
    QCOMPARE(tunovo::cleanLines(keptOriginal, everyForm).value(), original);
    for (const QString &line : keptOriginal)
        QVERIFY(lines.contains(line));
    // Sung order of the chosen lines, not a choice among sung copies.
    QCOMPARE(clean(TranslationChoice::Original, tunovo::TagRules::Keep, true),
             tunovo::sungOrder(keptOriginal, tunovo::SungTags::KeepOne).value());
    // For the translation, sorting the chosen lines in a second pass must match choosing with sung
    // order in one pass.
    QCOMPARE(tunovo::cleanLines(
                 clean(TranslationChoice::Translation, tunovo::TagRules::Keep, false), keepSung)
                 .value(),
             clean(TranslationChoice::Translation, tunovo::TagRules::Keep, true));
}

// Bytes go through a pipe into `readLyrics`. An empty encoding name lets it detect the encoding.
// The error column holds the start of the expected message, and is empty when the read must
// succeed.
void TestTagRules::readsLyricsFromAStream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encodingName"); // empty: detected
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("error"); // a part of it

    // The CRLF ends the first line, and the UTF-8 bytes are detected as such.
    QTest::newRow("UTF-8") << QByteArray("[00:01]\xe6\x98\xa5\r\nb") << QByteArray()
                           << QStringList { u("[00:01]春"), u("b") } << QString();
    QTest::newRow("GBK detected") << QByteArray("\xb4\xba\xcf\xfe\n") << QByteArray()
                                  << QStringList { u("春晓") } << QString();
    // GBK bytes that also make sense as Big5 are read as named.
    QTest::newRow("named encoding")
        << QByteArray("\xa4\xa4\n") << QByteArray("Big5") << QStringList { u("中") } << QString();
    // One byte past `maxLyricsFileSize`. The message names "standard input" because the source is
    // a stream, not a path.
    QTest::newRow("larger than a file may be")
        << QByteArray(int(tunovo::maxLyricsFileSize) + 1, 'a') << QByteArray() << QStringList()
        << u("Cannot open file \"standard input\". The file is too large");
    // Each newline ends one line, so `maxLyricsLines` + 1 newlines make one line too many.
    QTest::newRow("too many lines")
        << QByteArray(int(tunovo::maxLyricsLines) + 1, '\n') << QByteArray() << QStringList()
        << u("Cannot open file \"standard input\". The file has too many lines");
}

void TestTagRules::readsLyricsFromAStream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encodingName);
    QFETCH(QString, error);
    // `pipeEnds[0]` is the read end and `pipeEnds[1]` the write end.
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    // The writer runs beside the reader: a pipe holds less than the larger rows.
    std::thread writer([&] {
        // A short write shows as the reader's error or wrong lines.
        [[maybe_unused]] const ssize_t written =
            ::write(pipeEnds[1], bytes.constData(), size_t(bytes.size()));
        ::close(pipeEnds[1]);
    });
    // `readLyrics` reads until end of file, which arrives only when the writer thread closes the
    // write end.
    const tunovo::Result<tunovo::LyricsRead> read =
        tunovo::readLyrics(tunovo::LyricsSource::ofStream(pipeEnds[0], encodingName));
    ::close(pipeEnds[0]);
    // Joined only after reading, since the writer may block on a full pipe until the reader drains
    // it.
    writer.join();
    // On success, the error message must be empty and the lines must match the row.
    if (error.isEmpty()) {
        QCOMPARE(read.error().message(), QString());
        QTEST(read.value().lines, "lines");
    } else {
        // Stream errors carry no path. The message must begin with the row's text, and the full
        // message is printed when it does not.
        QVERIFY(read.error().path.isEmpty());
        QVERIFY2(read.error().message().startsWith(error), qPrintable(read.error().message()));
    }
}

// `QTEST_GUILESS_MAIN` gives a `main` with a `QCoreApplication`. The `.moc` include is needed
// because the `Q_OBJECT` class is declared in this `.cpp`.
QTEST_GUILESS_MAIN(TestTagRules)
#include "tst_tagrules.moc"
