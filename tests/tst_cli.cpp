/*
 * Runs the built tunovo-cli command (TUNOVO_CLI) end to end in temporary folders and checks its
 * exit code, standard output, standard error and the exact bytes of files afterwards. Most tests
 * start it through QProcess with runCli; runInShell, runOnTerminal and bash cover closed
 * descriptors, pipes and a terminal, and runWithFaults preloads a library whose environment
 * variables swap files at their open or send a signal from syncfs(). A few tests call the core
 * directly (listInputs, readLyrics, removeWindowTags, encodeText) to hold the command to the
 * window's steps or to the identity its walk recorded. As the rows use them, exit code 0 is
 * success, 1 means an input failed or was skipped, 2 is a usage error and 128 plus the signal
 * number is a run stopped by a signal.
 */
#include "cli/FileList.h"
#include "lyrics/LyricsFile.h"
#include "lyrics/LyricsText.h"
#include "lyrics/WindowTagPasses.h"
#include "script/ScriptConversion.h"
#include "text/TextSaving.h"

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// What a finished run left: its exit code and both streams; exitCode stays -1 when the process
// timed out or did not exit normally, which no row expects.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the command in folder, hands it input and closes its standard input, so a run reading "-"
// sees the end of input; waits up to 60 seconds.
Run runCli(const QStringList &arguments, const QString &folder, const QByteArray &input = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(TUNOVO_CLI), arguments);
    process.write(input);
    process.closeWriteChannel();
    // A crash, a kill by signal or a 60-second timeout returns the default Run: exitCode -1 and
    // empty streams.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

// The command with tests/FileSystemFaults.cpp preloaded, set up by its variables.
Run runWithFaults(const QStringList &arguments, const QString &folder,
                  const std::map<QString, QString> &faults)
{
    // The whole environment is kept, so the command runs as usual apart from the preloaded library
    // and the fault variables.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u("LD_PRELOAD"), u(TUNOVO_FILE_SYSTEM_FAULTS));
    // Under AddressSanitizer the preloaded library comes before its run time, which is harmless.
    environment.insert(u("ASAN_OPTIONS"),
                       environment.value(u("ASAN_OPTIONS")) + u(":verify_asan_link_order=0"));
    // Each fault variable as the row gives it; an empty value is still set.
    for (const auto &[name, value] : faults)
        environment.insert(name, value);
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(u(TUNOVO_CLI), arguments);
    // Standard input closes at once, so no run waits on it.
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

// Each entry, relative to root: "name=text" a file (not a link) holding text, with "\\r\\n" for
// CR LF; "name->target" a symbolic link to target; "name" alone nothing at all.
void checkEntries(const QDir &root, const QStringList &entries)
{
    for (const QString &expected : entries) {
        // An entry holding "->" is a link; any other splits at "=" into name and text.
        const bool isLink = expected.contains(u("->"));
        const QStringList parts = expected.split(isLink ? u("->") : u("="));
        const QFileInfo info(root.filePath(parts[0]));
        // A name alone must be neither a file nor a link: exists() follows links and is false for
        // a dangling one, so isSymLink() is checked too.
        if (parts.size() == 1) {
            QVERIFY2(!info.exists() && !info.isSymLink(), qPrintable(expected));
            continue;
        }
        QVERIFY2(info.isSymLink() == isLink, qPrintable(expected));
        // symLinkTarget gives an absolute path, so the expected target is resolved from the link's
        // own folder and cleaned: "in/a.txt->../victim/secret" expects <root>/victim/secret.
        if (isLink)
            QCOMPARE(QFile::symLinkTarget(info.filePath()),
                     QDir::cleanPath(info.dir().filePath(parts[1])));
        else
            QCOMPARE(readAll(info.filePath()),
                     QString(parts[1]).replace(u("\\r\\n"), u("\r\n")).toUtf8());
    }
}

QString fixture(const QString &name)
{
    // The command's fixtures live under TUNOVO_FIXTURES/cli.
    return QStringLiteral(TUNOVO_FIXTURES "/cli/") + name;
}

// A small library: two files at the top, one in a subfolder, one in a hidden folder, one behind
// a symbolic link to a folder, a symbolic link to a file, and a file that is not lyrics.
void makeLibrary(const QString &root)
{
    QDir(root).mkpath(QStringLiteral("lib/sub"));
    QDir(root).mkpath(QStringLiteral("lib/.hidden"));
    QDir(root).mkpath(QStringLiteral("elsewhere"));
    // The only top-level lyrics file; its tag has a fraction, the others only minutes and seconds.
    writeBytes(root + u("/song.lrc"), "[00:01.00]\xe6\x98\xa5\r\n");
    writeBytes(root + u("/lib/b.lrc"), "[00:02]b\n");
    // Upper- and mixed-case extensions (A.LRC, c.Lrc) are still lyrics files to the walk.
    writeBytes(root + u("/lib/A.LRC"), "[00:01]a\n");
    writeBytes(root + u("/lib/sub/c.Lrc"), "[00:03]c\n");
    writeBytes(root + u("/lib/.hidden/h.lrc"), "[00:04]h\n");
    // Not lyrics to the walk, but a file that can be named directly and then collides with an
    // output.
    writeBytes(root + u("/lib/notes.txt"), "[00:05]n\n");
    writeBytes(root + u("/elsewhere/e.lrc"), "[00:06]e\n");
    // A link to a folder outside lib: the walk does not follow it, so e.lrc is found only in its
    // own folder.
    QFile::link(root + u("/elsewhere"), root + u("/lib/linked"));
    // A link to a file inside lib, which -r leaves out as well.
    QFile::link(root + u("/elsewhere/e.lrc"), root + u("/lib/link.lrc"));
    // A link at the top, to be named on the command line, where it is followed.
    QFile::link(root + u("/elsewhere/e.lrc"), root + u("/named-link.lrc"));
}

} // namespace

// QTest runs the slots in declaration order; each _data slot fills the rows its test fetches.
class TestCli final : public QObject
{
    Q_OBJECT

private slots:
    void matchesTheExpectedFolder_data();
    void matchesTheExpectedFolder();
    void placesOutputs_data();
    void placesOutputs();
    void readsAudioFiles_data();
    void readsAudioFiles();
    void refusesUsageErrors_data();
    void refusesUsageErrors();
    void takesEveryArgumentAfterTheEndOfOptionsAsAPath();
    void keepsTheChosenLanguageOfABilingualFile_data();
    void keepsTheChosenLanguageOfABilingualFile();
    void neverReplacesWithoutForce();
    void goesOnAfterFailuresInInputOrder();
    void matchesTheWindowForTheExamples_data();
    void matchesTheWindowForTheExamples();
    void writesEncodings_data();
    void writesEncodings();
    void readsStandardInput();
    void showsProgressOnATerminal_data();
    void showsProgressOnATerminal();

    // The output side: nothing but the outputs changes, and no loss counts as success.
    void neverWritesThroughLinks_data();
    void neverWritesThroughLinks();
    void reportsFailedStandardOutput_data();
    void reportsFailedStandardOutput();
    void stopsCleanlyOnSignals_data();
    void stopsCleanlyOnSignals();
    void keepsPermissionsAclAndAttributesInPlace();
    void writesNamesOfNameMax_data();
    void writesNamesOfNameMax();
    void neverReplacesAnInputWithALossyText_data();
    void neverReplacesAnInputWithALossyText();
    void convertsWithPhrasesAndLeavesJapanese_data();
    void convertsWithPhrasesAndLeavesJapanese();
    void convertsWithNoDataFiles_data();
    void convertsWithNoDataFiles();

    // Closed descriptors, limits, signals and odd names.
    void keepsMessagesOutOfOutputsWhenStreamsAreClosed_data();
    void keepsMessagesOutOfOutputsWhenStreamsAreClosed();
    void reportsTheFileSizeLimit();
    void fallsBackWhenThreadsCannotStart_data();
    void fallsBackWhenThreadsCannotStart();
    void convertsWhenItsThreadsCannotStart_data();
    void convertsWhenItsThreadsCannotStart();
    void boundsTheSungOrderOfEachFile();
    void escapesNamesOnTheTerminal_data();
    void escapesNamesOnTheTerminal();
    void escapesNamesInMessagesAndTheBarButWritesThemExactly();
    void doesNotWalkItsOutputFolder();
    void redrawsTheBarAtMostTenTimesASecond();

    // What the walk saw is what is read and written.
    void readsOnlyWhatItsWalkSaw_data();
    void readsOnlyWhatItsWalkSaw();
    void readsTheFileTheWalkListed_data();
    void readsTheFileTheWalkListed();
    void skipsAnInputWhoseOutputIsAnEarlierOnes_data();
    void skipsAnInputWhoseOutputIsAnEarlierOnes();
    void endsWithItsResultWhenASignalComesLate_data();
    void endsWithItsResultWhenASignalComesLate();
};

// The held-back folder: mixed encodings (UTF-8, GBK, Big5, UTF-16 with a mark), line ends and tag
// forms, a hidden folder and a file that is not lyrics; expected/<row>/ is exactly what -o gets.
void TestCli::matchesTheExpectedFolder_data()
{
    QTest::addColumn<QStringList>("options");

    // Row names are also folder names under expected/, found again through currentDataTag().
    QTest::newRow("default") << QStringList();
    QTest::newRow("window-tags") << QStringList { u("--window-tags") };
    QTest::newRow("sung-order") << QStringList { u("--sung-order") };
    QTest::newRow("keep-sung") << QStringList { u("--keep-tags"), u("--sung-order"), u("--eol"),
                                                u("lf") };
    QTest::newRow("traditional-big5") << QStringList { u("-t"), u("--encoding"), u("big5") };
    QTest::newRow("simplified-gbk-lf") << QStringList { u("-s"),         u("--window-tags"),
                                                        u("--encoding"), u("gbk"),
                                                        u("--eol"),      u("lf") };
    QTest::newRow("utf16-bom") << QStringList { u("--window-tags"), u("--encoding"), u("utf-16le"),
                                                u("--bom") };
}

void TestCli::matchesTheExpectedFolder()
{
    QFETCH(QStringList, options);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // The same options with one job and with two must both write exactly the expected tree, so
    // parallel work cannot change any output.
    for (const char *jobs : { "1", "2" }) {
        const QString target = out.filePath(QString::fromLatin1(jobs));
        const Run run = runCli(options +
                                   QStringList { u("-q"), u("-r"), u("-j"), u(jobs), u("-o"),
                                                 target, fixture(u("input")) },
                               out.path());
        QVERIFY2(run.exitCode == 0, run.err.constData());
        // -q keeps the summary off standard error, which must then be empty.
        QCOMPARE(run.err, QByteArray());
        const auto written = tree(target);
        const auto expected =
            tree(fixture(u("expected/") + QString::fromLatin1(QTest::currentDataTag())));
        // An empty expected folder would let the loop below pass without checking anything.
        QVERIFY(!expected.empty());
        for (const auto &[path, bytes] : expected)
            QVERIFY2(written.count(path) && written.at(path) == bytes, qPrintable(path));
        // Once every expected file is found, equal sizes mean nothing extra was written.
        QCOMPARE(written.size(), expected.size());
    }
}

// What is written where. Paths are relative to a folder made by makeLibrary(); "created" lists
// every file that is new or changed after the run.
void TestCli::placesOutputs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QString>("message"); // a part of standard error, or empty for none

    QTest::newRow("file: beside it as .txt")
        << QStringList { u("song.lrc") } << 0 << QStringList { u("song.txt") } << QString();
    // Hidden folders and links are skipped: of everything below lib, only A.LRC, b.lrc and
    // sub/c.Lrc are reached as lyrics files.
    QTest::newRow("folder with -r: every *.lrc, not hidden nor linked")
        << QStringList { u("-r"), u("lib") } << 0
        << QStringList { u("lib/A.txt"), u("lib/b.txt"), u("lib/sub/c.txt") } << QString();
    // A folder without -r fails that argument alone; song.lrc is still written, and the run exits
    // 1.
    QTest::newRow("folder without -r")
        << QStringList { u("lib"), u("song.lrc") } << 1 << QStringList { u("song.txt") }
        << u("tunovo-cli: lib: Is a folder (use -r");
    QTest::newRow("symbolic link named on the command line")
        << QStringList { u("named-link.lrc") } << 0 << QStringList { u("named-link.txt") }
        << QString();
    // -o keeps paths below each named folder: lib/sub/c.Lrc becomes out/sub/c.txt, while a named
    // file goes to the top of out.
    QTest::newRow("-o mirrors below the named folder")
        << QStringList { u("-r"), u("-o"), u("out"), u("lib"), u("song.lrc") } << 0
        << QStringList { u("out/A.txt"), u("out/b.txt"), u("out/sub/c.txt"), u("out/song.txt") }
        << QString();
    // With --keep-tags the output is an .lrc beside the input: A.LRC and c.Lrc give other names,
    // but b.lrc would be written over itself and is refused.
    QTest::newRow("--keep-tags: .lrc, and the input is refused")
        << QStringList { u("--keep-tags"), u("-r"), u("lib") } << 1
        << QStringList { u("lib/A.lrc"), u("lib/sub/c.lrc") }
        << u("tunovo-cli: lib/b.lrc: It is the input itself");
    QTest::newRow("--keep-tags -o")
        << QStringList { u("--keep-tags"), u("-o"), u("out"), u("song.lrc") } << 0
        << QStringList { u("out/song.lrc") } << QString();
    // Writing over the input needs both --keep-tags and -f, as the usage rows show; --eol lf
    // changes song.lrc's CR LF, so the file counts as changed.
    QTest::newRow("--in-place --force")
        << QStringList { u("--keep-tags"), u("--in-place"), u("-f"),
                         u("--eol"),       u("lf"),         u("song.lrc") }
        << 0 << QStringList { u("song.lrc") } << QString();
    QTest::newRow("--stdout writes no file")
        << QStringList { u("--stdout"), u("-r"), u("lib") } << 0 << QStringList() << QString();
    QTest::newRow("dry run writes nothing")
        << QStringList { u("-n"), u("-r"), u("lib") } << 0 << QStringList() << QString();
    // The same input twice: the second one's output is the first one's, so it is refused and the
    // run exits 1.
    QTest::newRow("two inputs, one output")
        << QStringList { u("song.lrc"), u("song.lrc") } << 1 << QStringList { u("song.txt") }
        << u("is the output of an earlier file");
    // With -o lib and no -r each named file lands at the top of lib: lib/notes.txt would be
    // written over itself and is refused, while c.Lrc and e.lrc become lib/c.txt and lib/e.txt.
    QTest::newRow("an output that is another input")
        << QStringList { u("lib/notes.txt"), u("-o"), u("lib"), u("lib/sub/c.Lrc"),
                         u("elsewhere/e.lrc") }
        << 1 << QStringList { u("lib/c.txt"), u("lib/e.txt") }
        << u("tunovo-cli: lib/notes.txt: It is the input itself");
    // A missing file fails alone; song.txt is still written after it.
    QTest::newRow("missing file") << QStringList { u("nothing.lrc"), u("song.lrc") } << 1
                                  << QStringList { u("song.txt") }
                                  << u("tunovo-cli: nothing.lrc: No such file or directory\n");
}

void TestCli::placesOutputs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, created);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    makeLibrary(folder.path());
    const auto before = tree(folder.path());

    // -q drops the summary, so rows without a message expect empty standard error; -j2 runs two
    // jobs.
    const Run run = runCli(arguments + QStringList { u("-q"), u("-j2") }, folder.path());
    QTEST(run.exitCode, "exitCode");
    if (message.isEmpty())
        QCOMPARE(run.err, QByteArray());
    else
        QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());

    // Only new or changed files are listed; a file the run removed would not show up here.
    QStringList changed;
    for (const auto &[path, bytes] : tree(folder.path())) {
        if (!before.count(path) || before.at(path) != bytes)
            changed.append(path);
    }
    created.sort();
    changed.sort();
    QCOMPARE(changed, created);
}

// A music folder: songs with lyrics, one without, one damaged, one with its .lrc beside it.
void makeMusic(const QString &root)
{
    // Copies an audio fixture into music/ under a new name, so extensions and folders are the
    // row's own.
    const auto copy = [&root](const char *fixture, const char *name) {
        writeBytes(root + u("/music/") + QString::fromUtf8(name),
                   readBytesAt(QByteArray(TUNOVO_FIXTURES "/audio/") + fixture));
    };
    QDir(root).mkpath(QStringLiteral("music/sub"));
    copy("mp3-v24-sylt.mp3", "a.mp3");
    // An upper-case extension is still audio.
    copy("flac-unsyncedlyrics.flac", "b.FLAC");
    copy("mp3-no-lyrics.mp3", "none.mp3");
    // side.m4a has side.lrc beside it; with --audio the .lrc is read in the song's place, giving a
    // single side.txt.
    copy("m4a-lyr.m4a", "side.m4a");
    writeBytes(root + u("/music/side.lrc"), "[00:01.00]side\n");
    copy("ogg-vorbis-lyrics.ogg", "sub/c.ogg");
    // Text named .flac: the one input that fails to read.
    copy("damaged-text-named-flac.flac", "sub/broken.flac");
}

void TestCli::readsAudioFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QString>("errors"); // standard error, whole
    QTest::addColumn<QByteArray>("out");

    // Without --audio, -r takes only side.lrc from the music folder; songs are ignored.
    QTest::newRow("-r alone takes .lrc files only")
        << QStringList { u("-r"), u("music") } << 0 << QStringList { u("music/side.txt") }
        << u("tunovo-cli: 1 written, 0 skipped, 0 failed\n") << QByteArray();
    // none.mp3 is neither written nor counted as failed, while the damaged file fails: a, b, side
    // and sub/c make 4 written, 1 failed, exit 1.
    QTest::newRow("--audio: a song without lyrics is no input, an .lrc beside a song wins")
        << QStringList { u("-r"), u("--audio"), u("music") } << 1
        << QStringList { u("music/a.txt"), u("music/b.txt"), u("music/side.txt"),
                         u("music/sub/c.txt") }
        << u("tunovo-cli: music/sub/broken.flac: It is damaged or not an audio file: its content "
             "is not that of FLAC audio\ntunovo-cli: 4 written, 0 skipped, 1 failed\n")
        << QByteArray();
    // --keep-tags turns a song's synced lyrics into an .lrc beside it; a.lrc's bytes are checked
    // after the run.
    QTest::newRow("--keep-tags exports the synced lyrics as LRC")
        << QStringList { u("-r"), u("--audio"),         u("--keep-tags"), u("--eol"),
                         u("lf"), u("music/sub/c.ogg"), u("music/a.mp3") }
        << 0 << QStringList { u("music/sub/c.lrc"), u("music/a.lrc") }
        << u("tunovo-cli: 2 written, 0 skipped, 0 failed\n") << QByteArray();
    // On standard output the time tags are dropped, and --eol lf gives bare line feeds.
    QTest::newRow("a named song") << QStringList { u("--stdout"), u("--eol"), u("lf"),
                                                   u("music/a.mp3") }
                                  << 0 << QStringList()
                                  << u("tunovo-cli: 1 written, 0 skipped, 0 failed\n")
                                  << u("你好世界\n第二行\n").toUtf8();
    // A song named directly that holds no lyrics fails, unlike one the walk finds.
    QTest::newRow("a named song without lyrics fails")
        << QStringList { u("music/none.mp3") } << 1 << QStringList()
        << u("tunovo-cli: music/none.mp3: It holds no lyrics\ntunovo-cli: 0 written, 0 skipped, "
             "1 failed\n")
        << QByteArray();
    // --in-place never writes into a song, even with -f.
    QTest::newRow("--in-place refuses a song")
        << QStringList { u("--keep-tags"), u("--in-place"), u("-f"), u("music/a.mp3") } << 1
        << QStringList()
        << u("tunovo-cli: music/a.mp3: It is an audio file, which --in-place never replaces "
             "(write its lyrics beside it or with -o)\ntunovo-cli: 0 written, 0 skipped, 1 "
             "failed\n")
        << QByteArray();
}

void TestCli::readsAudioFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, created);
    QFETCH(QString, errors);
    QFETCH(QByteArray, out);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    makeMusic(folder.path());
    const auto before = tree(folder.path());

    // Without -q the summary is part of standard error, which each row gives whole.
    const Run run = runCli(arguments + QStringList { u("-j2") }, folder.path());
    QTEST(run.exitCode, "exitCode");
    QCOMPARE(QString::fromUtf8(run.err), errors);
    QCOMPARE(run.out, out);
    // No audio file is written: what changed is the outputs alone.
    QStringList changed;
    for (const auto &[path, bytes] : tree(folder.path())) {
        if (!before.count(path) || before.at(path) != bytes)
            changed.append(path);
    }
    created.sort();
    changed.sort();
    QCOMPARE(changed, created);
    // The exported LRC holds the SYLT fixture's lines in time order with their tags.
    if (created.contains(u("music/a.lrc")))
        QCOMPARE(readBytesAt(QFile::encodeName(folder.filePath(u("music/a.lrc")))),
                 u("[00:01.00]你好世界\n[00:02.50]第二行\n").toUtf8());
}

void TestCli::refusesUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no paths") << QStringList();
    QTest::newRow("unknown option") << QStringList { u("--frobnicate"), u("song.lrc") };
    QTest::newRow("-s with -t") << QStringList { u("-s"), u("-t"), u("song.lrc") };
    QTest::newRow("--window-tags with --keep-tags")
        << QStringList { u("--window-tags"), u("--keep-tags"), u("song.lrc") };
    QTest::newRow("--in-place without --keep-tags")
        << QStringList { u("--in-place"), u("-f"), u("song.lrc") };
    QTest::newRow("--in-place without -f")
        << QStringList { u("--keep-tags"), u("--in-place"), u("song.lrc") };
    QTest::newRow("--all-tags, never released") << QStringList { u("--all-tags"), u("song.lrc") };
    QTest::newRow("-o with --stdout")
        << QStringList { u("-o"), u("out"), u("--stdout"), u("song.lrc") };
    QTest::newRow("unknown input encoding")
        << QStringList { u("--from-encoding"), u("klingon"), u("song.lrc") };
    QTest::newRow("unknown output encoding")
        << QStringList { u("--encoding"), u("klingon"), u("song.lrc") };
    QTest::newRow("--eol cr") << QStringList { u("--eol"), u("cr"), u("song.lrc") };
    QTest::newRow("-j 0") << QStringList { u("-j"), u("0"), u("song.lrc") };
    // "-" twice: standard input can be read only once.
    QTest::newRow("standard input twice") << QStringList { u("-"), u("-") };
    QTest::newRow("--translations of another kind")
        << QStringList { u("--translations"), u("second"), u("song.lrc") };
    // An option the Qt library would take for itself is refused like any unknown option.
    QTest::newRow("an option of Qt's") << QStringList { u("-qmljsdebugger=port:1"), u("song.lrc") };
    QTest::newRow("--audio without -r") << QStringList { u("--audio"), u("song.lrc") };
}

void TestCli::refusesUsageErrors()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeBytes(folder.filePath(u("song.lrc")), "[00:01]a\n");
    const Run run = runCli(arguments, folder.path());
    // Every usage error gives exit code 2 and a message prefixed with the command name.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith("tunovo-cli: "), run.err.constData());
    // The run stops before writing anything: song.lrc stays the only file.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList { u("song.lrc") });
}

// Qt's own options too are paths after "--": none is taken out before the command sees it.
void TestCli::takesEveryArgumentAfterTheEndOfOptionsAsAPath()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeBytes(folder.filePath(u("song.lrc")), "[00:01]a\n");
    writeBytes(folder.filePath(u("-qmljsdebugger=b.lrc")), "[00:01]b\n");
    // After "--" every argument is a path, so "-qmljsdebugger=b.lrc" is read as a file.
    const Run run = runCli({ u("--stdout"), u("--"), u("song.lrc"), u("-qmljsdebugger=b.lrc"),
                             u("-qmljsdebugger=missing.lrc") },
                           folder.path());
    QCOMPARE(run.exitCode, 1);
    // a then b, in argument order, with the default CR LF; the missing third fails and makes the
    // exit code 1.
    QCOMPARE(run.out, QByteArray("a\r\nb\r\n"));
    QCOMPARE(run.err,
             QByteArray("tunovo-cli: -qmljsdebugger=missing.lrc: No such file or "
                        "directory\ntunovo-cli: 2 written, 0 skipped, 1 failed\n"));
}

void TestCli::keepsTheChosenLanguageOfABilingualFile_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("out");

    // By default both languages stay, each translation under its original.
    QTest::newRow("both, the default") << QStringList()
                                       << QByteArray("[ti:Song]\nLove\n\xe7\x88\xb1\nyou\n"
                                                     "\xe4\xbd\xa0\nend\n");
    QTest::newRow("original") << QStringList { u("--translations"), u("original") }
                              << QByteArray("[ti:Song]\nLove\nyou\nend\n");
    QTest::newRow("translation") << QStringList { u("--translations"), u("translation") }
                                 << QByteArray("[ti:Song]\n\xe7\x88\xb1\n\xe4\xbd\xa0\nend\n");
    // With tags kept each line keeps all its own tags, so the second translation line still
    // carries two.
    QTest::newRow("translation, tags kept")
        << QStringList { u("--translations"), u("translation"), u("--keep-tags") }
        << QByteArray("[ti:Song]\n[00:01.00]\xe7\x88\xb1\n[00:02.00][00:04.00]\xe4\xbd\xa0\n"
                      "[00:03.00]end\n");
    // In sung order each line appears once per tag: "you" at 00:02 and again at 00:04, after "end"
    // at 00:03.
    QTest::newRow("original, in sung order with one tag a line")
        << QStringList { u("--translations"), u("original"), u("--keep-tags"), u("--sung-order") }
        << QByteArray("[ti:Song]\n[00:01.00]Love\n[00:02.00]you\n[00:03.00]end\n"
                      "[00:04.00]you\n");
    QTest::newRow("translation, the window's tags")
        << QStringList { u("--translations"), u("translation"), u("--window-tags") }
        << QByteArray("[ti:Song]\n\xe7\x88\xb1\n\xe4\xbd\xa0\nend\n");
}

// A translation under each line, at the same time: the command keeps the language asked for.
void TestCli::keepsTheChosenLanguageOfABilingualFile()
{
    QFETCH(QStringList, options);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The title tag, then each original line followed by its translation with the same tags; "you"
    // and its translation carry two tags each.
    writeBytes(folder.filePath(u("song.lrc")),
               "[ti:Song]\n[00:01.00]Love\n[00:01.00]\xe7\x88\xb1\n[00:02.00][00:04.00]you\n"
               "[00:02.00][00:04.00]\xe4\xbd\xa0\n[00:03.00]end\n");
    const Run run =
        runCli(options + QStringList { u("-q"), u("--eol"), u("lf"), u("--stdout"), u("song.lrc") },
               folder.path());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QTEST(run.out, "out");
}

void TestCli::neverReplacesWithoutForce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeBytes(folder.filePath(u("song.lrc")), "[00:01]new\n");
    writeBytes(folder.filePath(u("song.txt")), "old");

    // The existing song.txt is skipped, not failed, yet the run still exits 1.
    Run run = runCli({ u("song.lrc") }, folder.path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(readAll(folder.filePath(u("song.txt"))), QByteArray("old"));
    QVERIFY2(run.err.contains("tunovo-cli: song.txt: It exists (use -f to replace it)\n"),
             run.err.constData());
    // The summary is the last line of standard error.
    QVERIFY(run.err.endsWith("tunovo-cli: 0 written, 1 skipped, 0 failed\n"));

    // With -f the old text is replaced by the new, ending in CR LF by default.
    run = runCli({ u("-f"), u("song.lrc") }, folder.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(readAll(folder.filePath(u("song.txt"))), QByteArray("new\r\n"));
}

// Failures in the middle of a parallel run: the others are written, and messages, standard output
// and the summary come in input order.
void TestCli::goesOnAfterFailuresInInputOrder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList arguments { u("--stdout"), u("--encoding"), u("gbk"), u("-j"), u("2") };
    QByteArray expectedOut;
    QByteArray expectedErr;
    int failures = 0;
    // Of 40 files, index % 7 == 3 gives six unencodable ones (3, 10, 17, 24, 31, 38) and index % 7
    // == 5 five folders (5, 12, 19, 26, 33): 11 failures, 29 written.
    for (int index = 0; index < 40; ++index) {
        const QString name = QStringLiteral("%1.lrc").arg(index, 2, 10, QLatin1Char('0'));
        arguments.append(name);
        failures += index % 7 == 3 || index % 7 == 5;
        if (index % 7 == 3) {
            writeBytes(folder.filePath(name), "[00:01]\xf0\x9f\x98\x80\n"); // not in GBK
            expectedErr += "tunovo-cli: " + name.toUtf8() +
                ": The character \"\xf0\x9f\x98\x80\" (U+1F600) cannot be "
                "written in the encoding gbk\n";
        } else if (index % 7 == 5) {
            // The folder is named directly and -r is not given, so it fails with the folder
            // message.
            QDir(folder.path()).mkdir(name); // a folder named like a lyrics file
            expectedErr += "tunovo-cli: " + name.toUtf8() +
                ": Is a folder (use -r to read the "
                "lyrics files in it)\n";
        } else {
            writeBytes(folder.filePath(name), "[00:01]" + name.toUtf8() + "\n");
            expectedOut += name.toUtf8() + "\r\n";
        }
    }
    // Two jobs, yet standard output holds the files in argument order and standard error the
    // messages in that order, before the summary.
    const Run run = runCli(arguments, folder.path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, expectedOut);
    QCOMPARE(run.err,
             expectedErr +
                 QStringLiteral("tunovo-cli: %1 written, 0 skipped, %2 failed\n")
                     .arg(40 - failures)
                     .arg(failures)
                     .toUtf8());
}

void TestCli::matchesTheWindowForTheExamples_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<bool>("traditional");

    // Every example .lrc is checked once as is and once converted to traditional script.
    for (const QString &example : QDir(QStringLiteral(TUNOVO_EXAMPLES)).entryList({ u("*.lrc") })) {
        QTest::addRow("%s", qPrintable(example)) << example << false;
        QTest::addRow("%s -t", qPrintable(example)) << example << true;
    }
}

// The window's steps, on the core: load (read, two passes), the conversion on the shown text,
// Save As with its defaults.
void TestCli::matchesTheWindowForTheExamples()
{
    QFETCH(QString, example);
    QFETCH(bool, traditional);
    const QString path = QStringLiteral(TUNOVO_EXAMPLES "/") + example;
    tunovo::Result<tunovo::LyricsRead> read = tunovo::readLyrics({ QFile::encodeName(path) });
    QVERIFY(read.ok());
    // removeWindowTags edits the lines in place, as loading them in the window does.
    tunovo::removeWindowTags(read.value().lines);
    QString shown = tunovo::textFromLines(read.value().lines);
    if (traditional) {
        const auto converter = tunovo::ScriptConverter::open(tunovo::ChineseScript::Traditional);
        QVERIFY(converter.ok());
        // The conversion works on lines, so the shown text is split and joined again around it.
        shown = tunovo::textFromLines(converter->convertLines(tunovo::linesFromText(shown)));
    }
    // Empty options and the example's path, as Save As uses them by default.
    const tunovo::Result<QByteArray> saved = tunovo::encodeText(shown, {}, QFile::encodeName(path));
    QVERIFY(saved.ok());

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // -t is held to the converted save; the other row runs --window-tags.
    const Run run =
        runCli({ traditional ? u("-t") : u("--window-tags"), u("--stdout"), path }, folder.path());
    QCOMPARE(run.exitCode, 0);
    if (traditional) {
        QCOMPARE(run.out, saved.value());
    } else {
        // The examples use only the two window forms, so every form, the default, gives the same.
        QCOMPARE(run.out, saved.value());
        QCOMPARE(runCli({ u("--stdout"), path }, folder.path()).out, saved.value());
    }
}

void TestCli::writesEncodings_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    const QByteArray spring = "[00:01]\xe6\x98\xa5\xe6\x99\x93\n"; // 春晓
    // With no options the command writes UTF-8 with CR LF.
    QTest::newRow("system's (UTF-8), CR LF")
        << QStringList() << spring << 0 << QByteArray("\xe6\x98\xa5\xe6\x99\x93\r\n");
    QTest::newRow("utf-8 with a mark, LF")
        << QStringList { u("--encoding"), u("utf-8"), u("--bom"), u("--eol"), u("lf") } << spring
        << 0 << QByteArray("\xef\xbb\xbf\xe6\x98\xa5\xe6\x99\x93\n");
    QTest::newRow("gbk") << QStringList { u("--encoding"), u("gbk") } << spring << 0
                         << QByteArray("\xb4\xba\xcf\xfe\r\n");
    // GB18030 holds a character GBK cannot, as four bytes.
    QTest::newRow("gb18030, a character beyond GBK")
        << QStringList { u("--encoding"), u("gb18030") } << QByteArray("\xf0\x9f\x98\x80\n") << 0
        << QByteArray("\x94\x39\xfc\x36\r\n", 6);
    // -t converts first, then big5 encodes the result.
    QTest::newRow("big5 after -t") << QStringList { u("--encoding"), u("big5"), u("-t") } << spring
                                   << 0 << QByteArray("\xac\x4b\xbe\xe5\r\n");
    // The length 10 is needed because UTF-16 bytes hold zeros, where the literal would otherwise
    // end.
    QTest::newRow("utf-16le with a mark")
        << QStringList { u("--encoding"), u("utf-16le"), u("--bom") } << spring << 0
        << QByteArray("\xff\xfe\x25\x66\x53\x66\r\0\n\0", 10);
    // A character the encoding cannot hold fails the file: exit 1 and no output.
    QTest::newRow("a character GBK cannot hold")
        << QStringList { u("--encoding"), u("gbk") } << QByteArray("\xe6\x98\xa5\xf0\x9f\x98\x80\n")
        << 1 << QByteArray();
}

// Through standard input and output; a file written alongside must match the same bytes.
void TestCli::writesEncodings()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // "-" reads standard input and writes to standard output.
    const Run piped = runCli(options + QStringList { u("-") }, folder.path(), input);
    QTEST(piped.exitCode, "exitCode");
    QCOMPARE(piped.out, output);

    // The same bytes as a file must give the same bytes in song.txt.
    writeBytes(folder.filePath(u("song.lrc")), input);
    const Run written = runCli(options + QStringList { u("song.lrc") }, folder.path());
    QTEST(written.exitCode, "exitCode");
    // An empty expected output is the failure row: no song.txt may be left behind.
    if (output.isEmpty()) {
        QVERIFY(!QFile::exists(folder.filePath(u("song.txt"))));
        QVERIFY2(written.err.contains("The character \"\xf0\x9f\x98\x80\" (U+1F600) cannot be "
                                      "written in the encoding gbk"),
                 written.err.constData());
    } else {
        QCOMPARE(readAll(folder.filePath(u("song.txt"))), output);
    }
}

void TestCli::readsStandardInput()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeBytes(folder.filePath(u("song.lrc")), "[00:01]file\n");
    // 中 in Big5; detection alone would read these bytes as GBK.
    const Run run = runCli({ u("--from-encoding"), u("big5"), u("song.lrc"), u("-") },
                           folder.path(), "[00:01]\xa4\xa4\n");
    QCOMPARE(run.exitCode, 0);
    // The Big5 bytes come out as UTF-8 on standard output, while the file goes to song.txt; both
    // count as written.
    QCOMPARE(run.out, QByteArray("\xe4\xb8\xad\r\n"));
    QCOMPARE(readAll(folder.filePath(u("song.txt"))), QByteArray("file\r\n"));
    QCOMPARE(run.err, QByteArray("tunovo-cli: 2 written, 0 skipped, 0 failed\n"));
}

void TestCli::showsProgressOnATerminal_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<bool>("summary");

    QTest::newRow("terminal") << QStringList() << true << true;
    // -q hides both the bar and the summary.
    QTest::newRow("-q") << QStringList { u("-q") } << false << false;
}

// Standard error on a terminal, through script(1) from util-linux (essential on Debian); every
// other test runs on pipes, where standard error must stay free of the bar.
void TestCli::showsProgressOnATerminal()
{
    QFETCH(QStringList, options);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeBytes(folder.filePath(u("a.lrc")), "[00:01]a\n");
    writeBytes(folder.filePath(u("b.lrc")), "[00:01]b\n");
    // The command line handed to script, with the binary's path quoted for the shell.
    const QString command = QStringLiteral("'%1' %2 a.lrc b.lrc")
                                .arg(QStringLiteral(TUNOVO_CLI), options.join(QLatin1Char(' ')));
    QProcess process;
    process.setWorkingDirectory(folder.path());
    // script runs the command on a pseudo-terminal: -q keeps its own notes out, -e passes on the
    // command's exit code, -c gives the command, and /dev/null discards the typescript; what the
    // terminal showed is script's standard output.
    process.start(u("script"), { u("-qec"), command, u("/dev/null") });
    QVERIFY(process.waitForFinished(60'000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray terminal = process.readAllStandardOutput();
    // The bar's last state shows the count and the current file after "] ".
    QTEST(terminal.contains("] 2/2 b.lrc"), "bar");
    QTEST(terminal.contains("tunovo-cli: 2 written, 0 skipped, 0 failed"), "summary");
    QCOMPARE(readAll(folder.filePath(u("b.txt"))), QByteArray("b\r\n"));
}

// Each row builds links in a folder holding in/a.lrc, in/b.lrc and victim/secret, runs the
// command there, and finds the inputs and the victim as they were. "after" gives each output as
// "path=bytes" for a regular file or "path->target" for a symbolic link.
void TestCli::neverWritesThroughLinks_data()
{
    QTest::addColumn<QStringList>("links"); // "name->target" symbolic, "name=>target" hard
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("after");

    // a.txt is a link to b.lrc; with -f the link itself is replaced by a regular file, and b.lrc
    // keeps its bytes.
    QTest::newRow("-f: an output linked to another input is replaced, the input stays")
        << QStringList { u("in/a.txt->b.lrc") }
        << QStringList { u("-f"), u("-j1"), u("in/a.lrc"), u("in/b.lrc") } << 0 << QString()
        << QStringList { u("in/a.txt=a\r\n"), u("in/b.txt=b\r\n") };
    QTest::newRow("-r -f: a link out of the tree is replaced, its target stays")
        << QStringList { u("in/a.txt->../victim/secret") }
        << QStringList { u("-r"), u("-f"), u("in") } << 0 << QString()
        << QStringList { u("in/a.txt=a\r\n"), u("in/b.txt=b\r\n") };
    // Without -f a link at the output path is refused, and the link remains.
    QTest::newRow("without -f a link is refused")
        << QStringList { u("in/a.txt->../victim/secret") } << QStringList { u("in/a.lrc") } << 1
        << u("tunovo-cli: in/a.txt: It is a symbolic link (use -f to replace the link itself)\n")
        << QStringList { u("in/a.txt->../victim/secret") };
    QTest::newRow("a dangling link stays one")
        << QStringList { u("in/a.txt->../victim/new") } << QStringList { u("in/a.lrc") } << 1
        << u("is a symbolic link") << QStringList { u("in/a.txt->../victim/new") };
    // Replacing a dangling link makes nothing in victim/, which the test checks by listing it.
    QTest::newRow("-f: a dangling link is replaced, nothing made where it pointed")
        << QStringList { u("in/a.txt->../victim/new") } << QStringList { u("-f"), u("in/a.lrc") }
        << 0 << QString() << QStringList { u("in/a.txt=a\r\n") };
    // A hard link shares the input's inode, so writing the output would change in/b.lrc; it is
    // refused with the input's absolute path, and only b.txt is written.
    QTest::newRow("-f: an output hard-linked to another input is refused")
        << QStringList { u("in/a.txt=>in/b.lrc") }
        << QStringList { u("-f"), u("-j1"), u("in/a.lrc"), u("in/b.lrc") } << 1
        << u("tunovo-cli: in/a.txt: It is the input \"%1/in/b.lrc\" too")
        << QStringList { u("in/b.txt=b\r\n") };
    // alias is a link to in, so alias/a.lrc is in/a.lrc; the shared inode shows it is the input.
    QTest::newRow("-o: an input reached through a linked folder is known by its inode")
        << QStringList { u("alias->in") }
        << QStringList { u("--keep-tags"), u("-f"), u("-o"), u("alias"), u("in/a.lrc") } << 1
        << u("tunovo-cli: alias/a.lrc: It is the input itself") << QStringList();
    // The named link in/c.lrc is read through to victim/secret, and the link, not its target, is
    // replaced by the text.
    QTest::newRow("--in-place -f: a named link is replaced by the text, its target stays")
        << QStringList { u("in/c.lrc->../victim/secret") }
        << QStringList { u("--keep-tags"), u("--in-place"), u("-f"), u("in/c.lrc") } << 0
        << QString() << QStringList { u("in/c.lrc=secret\r\n") };
}

void TestCli::neverWritesThroughLinks()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QStringList, after);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(root.mkpath(u("in")) && root.mkpath(u("victim")));
    QVERIFY(writeBytes(root.filePath(u("in/a.lrc")), "[00:01]a\n"));
    QVERIFY(writeBytes(root.filePath(u("in/b.lrc")), "[00:01]b\n"));
    QVERIFY(writeBytes(root.filePath(u("victim/secret")), "secret"));
    // "=>" makes a hard link through ::link with both paths absolute; "->" a symbolic link through
    // ::symlink with the target as written, so a relative target resolves from the link's folder.
    for (const QString &link : links) {
        const bool hard = link.contains(u("=>"));
        const QStringList parts = link.split(hard ? u("=>") : u("->"));
        const QByteArray name = QFile::encodeName(root.filePath(parts[0]));
        QVERIFY2(
            (hard ? ::link(QFile::encodeName(root.filePath(parts[1])).constData(), name.constData())
                  : ::symlink(QFile::encodeName(parts[1]).constData(), name.constData())) == 0,
            qPrintable(link));
    }
    // -q drops the summary, so rows with no message expect nothing on standard error.
    const Run run = runCli(arguments + QStringList { u("-q") }, folder.path());
    QTEST(run.exitCode, "exitCode");
    // For the hard-link row %1 becomes the temporary folder's path.
    if (message.isEmpty())
        QCOMPARE(run.err, QByteArray());
    else
        QVERIFY2(QString::fromUtf8(run.err).contains(message.arg(folder.path())),
                 run.err.constData());

    // Whatever the row, both inputs keep their bytes, and victim/ holds only secret, unchanged.
    QCOMPARE(readAll(root.filePath(u("in/a.lrc"))), QByteArray("[00:01]a\n"));
    QCOMPARE(readAll(root.filePath(u("in/b.lrc"))), QByteArray("[00:01]b\n"));
    QCOMPARE(QDir(root.filePath(u("victim")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList { u("secret") });
    QCOMPARE(readAll(root.filePath(u("victim/secret"))), QByteArray("secret"));
    checkEntries(root, after);
    // Leftovers are checked only once the entries are right.
    if (QTest::currentTestFailed())
        return;
    // Temporaries in in/ are hidden files starting with ".tunovo-"; none may remain.
    const QStringList leftovers =
        QDir(root.filePath(u("in"))).entryList({ u(".tunovo-*") }, QDir::Files | QDir::Hidden);
    QCOMPARE(leftovers, QStringList());
}

void TestCli::reportsFailedStandardOutput_data()
{
    QTest::addColumn<QString>("command"); // run by sh in a folder of 300 small lyrics files
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");

    // /dev/full fails every write with "No space left on device".
    QTest::newRow("full device") << u("'%1' -q --stdout *.lrc >/dev/full") << 1
                                 << QByteArray(
                                        "tunovo-cli: standard output: No space left on device\n");
    // Without -q the summary follows the one message and counts the run as one failure.
    QTest::newRow("full device, with the summary")
        << u("'%1' --stdout -j2 *.lrc >/dev/full") << 1
        << QByteArray("tunovo-cli: standard output: No space left on device\n"
                      "tunovo-cli: 0 written, 0 skipped, 1 failed\n");
    // Dry-run lines go to standard output too and fail the same way.
    QTest::newRow("dry run lines to a full device")
        << u("'%1' -q -n *.lrc >/dev/full") << 1
        << QByteArray("tunovo-cli: standard output: No space left on device\n");
    // With SIGPIPE ignored, a write into the pipe head closed fails with an error instead of a
    // signal; the command exits 1 without a message, and PIPESTATUS, a bash variable, gives its
    // exit code rather than head's.
    QTest::newRow("closed pipe, SIGPIPE ignored: quiet")
        << u("trap '' PIPE; '%1' --stdout *.lrc | head -c10 >/dev/null; exit \"${PIPESTATUS[0]}\"")
        << 1 << QByteArray();
}

// Standard output that fails is said once, stops the run and fails it.
void TestCli::reportsFailedStandardOutput()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, err);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Each line is 7 + 200 + 1 = 208 bytes, each file 2,080 and the 300 files 624,000, far more
    // than head takes or a pipe holds.
    const QByteArray line = "[00:01]" + QByteArray(200, 'x') + "\n";
    for (int index = 0; index < 300; ++index)
        QVERIFY(writeBytes(
            folder.filePath(QStringLiteral("%1.lrc").arg(index, 3, 10, QLatin1Char('0'))),
            line.repeated(10)));
    QProcess process;
    process.setWorkingDirectory(folder.path());
    // bash, because the pipe row needs PIPESTATUS; %1 becomes the quoted binary.
    process.start(u("bash"), { u("-c"), command.arg(QStringLiteral(TUNOVO_CLI)) });
    QVERIFY(process.waitForFinished(60'000));
    QTEST(process.exitCode(), "exitCode");
    QCOMPARE(process.readAllStandardError(), err);
}

void TestCli::stopsCleanlyOnSignals_data()
{
    QTest::addColumn<int>("signal");

    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The run waits on standard input (the second input) when the signal comes: the new file before
// it stays, the replacement waiting for its batch is dropped with its temporary, and the file
// after it is never taken.
void TestCli::stopsCleanlyOnSignals()
{
    QFETCH(int, signal);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(writeBytes(root.filePath(u("new.lrc")), "[00:01]new\n"));
    QVERIFY(writeBytes(root.filePath(u("old.lrc")), "[00:01]replaced\n"));
    QVERIFY(writeBytes(root.filePath(u("old.txt")), "old"));
    QVERIFY(writeBytes(root.filePath(u("last.lrc")), "[00:01]last\n"));
    QProcess process;
    process.setWorkingDirectory(folder.path());
    // -j1 takes the inputs one at a time, so the run waits on "-" with old.lrc already read.
    process.start(QStringLiteral(TUNOVO_CLI),
                  { u("-f"), u("-j1"), u("new.lrc"), u("old.lrc"), u("-"), u("last.lrc") });
    QVERIFY(process.waitForStarted());
    // new.txt appears once the first input is written; the wait allows 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root.filePath(u("new.txt"))), 20'000);
    QTest::qWait(200); // for old.lrc to be read and wait for its batch
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    // Closing standard input after the signal means a run that ignored it would go on to last.lrc.
    QTest::qWait(100);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(20'000));
    // The command exits normally with 128 plus the signal number, not by the signal itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signal);
    // Only new.lrc counts, and the summary is still printed.
    QCOMPARE(process.readAllStandardError(),
             QByteArray("tunovo-cli: 1 written, 0 skipped, 0 failed\n"));
    QCOMPARE(readAll(root.filePath(u("new.txt"))), QByteArray("new\r\n"));
    QCOMPARE(readAll(root.filePath(u("old.txt"))), QByteArray("old"));
    QVERIFY(!QFile::exists(root.filePath(u("last.txt"))));
    // No temporary file and no last.txt remain.
    QCOMPARE(
        root.entryList(QDir::Files | QDir::Hidden),
        (QStringList { u("last.lrc"), u("new.lrc"), u("new.txt"), u("old.lrc"), u("old.txt") }));
}

// A POSIX access control list in the kernel's form: the owner's, a named user's, the group's,
// the mask's and the others' entries.
static QByteArray aclWithNamedUser(uint user)
{
    QByteArray acl;
    // Each 32-bit value goes in little-endian.
    const auto add32 = [&acl](quint32 value) {
        for (int shift = 0; shift < 32; shift += 8)
            acl += char((value >> shift) & 0xff);
    };
    const auto entry = [&](quint16 tag, quint16 permissions, quint32 id) {
        // An entry is a 16-bit tag and 16-bit permissions in one word, then a 32-bit ID:
        // entry(0x02, 6, 12345) writes 0x00060002 and then 12345.
        add32(tag | quint32(permissions) << 16);
        add32(id);
    };
    add32(2); // version
    entry(0x01, 6, 0xffffffff); // user::rw-
    entry(0x02, 6, user); // user:<user>:rw-
    entry(0x04, 4, 0xffffffff); // group::r--
    entry(0x10, 6, 0xffffffff); // mask::rw-
    entry(0x20, 0, 0xffffffff); // other::---
    return acl;
}

void TestCli::keepsPermissionsAclAndAttributesInPlace()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.filePath(u("song.lrc")));
    QVERIFY(writeBytes(path, "[00:01]a\n"));
    // A mode the command must carry over to the replacement.
    QCOMPARE(::chmod(path.constData(), 0640), 0);
    const QByteArray acl = aclWithNamedUser(12345);
    // The ACL and a user attribute; a file system that keeps neither skips the test.
    if (::setxattr(path.constData(), "system.posix_acl_access", acl.constData(), acl.size(), 0) !=
            0 ||
        ::setxattr(path.constData(), "user.origin", "cd", 2, 0) != 0)
        QSKIP("The temporary folder's file system keeps no ACLs or user attributes");
    struct stat before
    { };
    QCOMPARE(::stat(path.constData(), &before), 0);

    const Run run = runCli({ u("-q"), u("--keep-tags"), u("--in-place"), u("-f"), u("song.lrc") },
                           folder.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(readAll(folder.filePath(u("song.lrc"))), QByteArray("[00:01]a\r\n"));
    struct stat after
    { };
    QCOMPARE(::stat(path.constData(), &after), 0);
    QVERIFY(after.st_ino != before.st_ino); // really replaced
    // Permission, setuid, setgid and sticky bits must all match the input's.
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    // 256 bytes hold the 44-byte ACL (4 + 5 × 8) and the 2-byte attribute.
    char value[256];
    const ssize_t aclSize =
        ::getxattr(path.constData(), "system.posix_acl_access", value, sizeof value);
    // A failed getxattr returns -1; qMax turns it into an empty array, which then fails the
    // comparison.
    QCOMPARE(QByteArray(value, int(qMax<ssize_t>(aclSize, 0))), acl);
    const ssize_t originSize = ::getxattr(path.constData(), "user.origin", value, sizeof value);
    QCOMPARE(QByteArray(value, int(qMax<ssize_t>(originSize, 0))), QByteArray("cd"));
}

void TestCli::writesNamesOfNameMax_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("existing");

    QTest::newRow("new") << QStringList() << false;
    QTest::newRow("replaced with -f") << QStringList { u("-f") } << true;
    QTest::newRow("-o") << QStringList { u("-o"), u("out") } << false;
}

// Names of 255 bytes, the most a name may have: the temporaries must not be longer.
void TestCli::writesNamesOfNameMax()
{
    QFETCH(QStringList, options);
    QFETCH(bool, existing);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // 251 characters plus ".lrc" or ".txt" make a 255-byte name.
    const QString stem = QString(251, QLatin1Char('n'));
    QVERIFY(writeBytes(folder.filePath(stem + u(".lrc")), "[00:01]long\n"));
    // With an existing output, -f must replace it through a temporary whose name fits as well.
    if (existing)
        QVERIFY(writeBytes(folder.filePath(stem + u(".txt")), "old"));
    const Run run = runCli(options + QStringList { u("-q"), stem + u(".lrc") }, folder.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString out = options.contains(u("-o")) ? u("out/") : QString();
    QCOMPARE(readAll(folder.filePath(out + stem + u(".txt"))), QByteArray("long\r\n"));
}

void TestCli::neverReplacesAnInputWithALossyText_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("written"); // song.lrc in place, or song.txt; empty: none
    QTest::addColumn<QByteArray>("err");

    // The in-place options, the only ones that write over the input.
    const QStringList inPlace { u("--keep-tags"), u("--in-place"), u("-f") };
    const QByteArray gbk = "[00:01]\xb4\xba\n"; // 春 in GBK: not UTF-8
    // "[00:01]" is 7 bytes, so the first GBK byte sits at offset 7.
    QTest::newRow("in place: refused, the input kept")
        << (inPlace + QStringList { u("--from-encoding"), u("utf-8") }) << gbk << 1 << QByteArray()
        << QByteArray("tunovo-cli: song.lrc: It cannot be decoded as UTF-8 without loss (byte 0xb4 "
                      "at offset 7); not replaced\n");
    // Written elsewhere, the undecodable bytes become U+FFFD with a warning, and the run succeeds.
    QTest::newRow("another output: written, with a warning")
        << QStringList { u("--from-encoding"), u("utf-8") } << gbk << 0
        << QByteArray("\xef\xbf\xbd\xef\xbf\xbd\r\n")
        << QByteArray("tunovo-cli: song.lrc: Warning: it cannot be decoded as UTF-8 without loss "
                      "(byte 0xb4 at offset 7)\n");
    // U+FFFD already in the input is no loss, so it may be replaced in place.
    QTest::newRow("U+FFFD written in the input is no loss")
        << inPlace << QByteArray("[00:01]\xef\xbf\xbd\n") << 0
        << QByteArray("[00:01]\xef\xbf\xbd\r\n") << QByteArray();
    // "[00:01]a\n" is 9 bytes and "[00:01]b" 8, so the first zero is at offset 17.
    QTest::newRow("a zero byte ends the text: written, with a warning")
        << QStringList() << QByteArray("[00:01]a\n[00:02]b\0\0\0", 20) << 0
        << QByteArray("a\r\nb\r\n")
        << QByteArray(
               "tunovo-cli: song.lrc: Warning: the text ends at the zero byte at offset 17\n");
    // The zero-byte rule stays how text is read, but bytes after the zero would be lost in place.
    const QByteArray cut("[00:01.00]line one\n[00:02.00]line two\0[00:03.00]line three\n", 56);
    // "[00:01.00]line one\n" is 19 bytes and "[00:02.00]line two" 18, so the zero is at 37 with
    // text after it.
    QTest::newRow("in place, text after a zero byte: refused")
        << inPlace << cut << 1 << QByteArray()
        << QByteArray("tunovo-cli: song.lrc: Its text ends at the zero byte at offset 37, and the "
                      "bytes after it would be lost; not replaced\n");
    // After the 4-byte "fLaC" the zero is at offset 4.
    QTest::newRow("in place, binary after a zero byte: refused")
        << inPlace << QByteArray("fLaC\0\0\0\x22\x12\x00\xFF\xF8", 12) << 1 << QByteArray()
        << QByteArray("tunovo-cli: song.lrc: Its text ends at the zero byte at offset 4, and the "
                      "bytes after it would be lost; not replaced\n");
    // Only zeros follow offset 9, so nothing is lost and the file is replaced.
    QTest::newRow("in place, zero padding: replaced, with a warning")
        << inPlace << QByteArray("[00:01]a\n\0\0\0", 12) << 0 << QByteArray("[00:01]a\r\n")
        << QByteArray(
               "tunovo-cli: song.lrc: Warning: the text ends at the zero byte at offset 9\n");
    // 0x80 (the code page's euro sign) is undecodable in GB18030; Qt's Big5 takes it and the
    // rest, turning 床前明月光 into other characters.
    const QByteArray strayByte(
        "[00:01.00]\xb4\xb2\xc7\xb0\xc3\xf7\xd4\xc2\xb9\xe2\n[00:03.00]100\x80\n");
    // Ten tag bytes, ten bytes of Chinese and a line feed make 21; ten more tag bytes and "100"
    // put the stray byte at 34.
    QTest::newRow("in place, gbk with a stray byte: refused")
        << inPlace << strayByte << 1 << QByteArray()
        << QByteArray("tunovo-cli: song.lrc: It cannot be decoded as GB18030 without loss (byte "
                      "0x80 at offset 34); not replaced\n");
    QTest::newRow("gbk with a stray byte, another output: gbk, with a warning")
        << QStringList() << strayByte << 0
        << QByteArray("\xe5\xba\x8a\xe5\x89\x8d\xe6\x98\x8e\xe6\x9c\x88\xe5\x85\x89\r\n"
                      "100\xef\xbf\xbd\r\n")
        << QByteArray("tunovo-cli: song.lrc: Warning: it cannot be decoded as GB18030 without loss "
                      "(byte 0x80 at offset 34)\n");
    // Text that is not plainly UTF-8, UTF-16 or Chinese is read as a guess, said and never written
    // in place: Latin-1 as Windows-1252, 君が代は in Shift_JIS as such, and 사랑해요 in EUC-KR as
    // GB18030 (荤尔秦夸), which short Korean cannot be told from.
    const auto guessed = [](const char *encoding) {
        return QByteArray("t was read as ") + encoding +
            ", a guess that may misread it (--from-encoding names the encoding)";
    };
    const QByteArray latin1("[00:01.00]Gr\xfc\xdf"
                            "e aus M\xfcnchen, sch\xf6n\n");
    QTest::newRow("in place, latin-1: refused")
        << inPlace << latin1 << 1 << QByteArray()
        << "tunovo-cli: song.lrc: I" + guessed("WINDOWS-1252") + "; not replaced\n";
    QTest::newRow("latin-1, another output: written, with a warning")
        << QStringList() << latin1 << 0
        << QByteArray("Gr\xc3\xbc\xc3\x9f"
                      "e aus M\xc3\xbcnchen, sch\xc3\xb6n\r\n")
        << "tunovo-cli: song.lrc: Warning: i" + guessed("WINDOWS-1252") + '\n';
    // Naming the encoding removes the guess, so in place is allowed.
    QTest::newRow("in place, latin-1 named: replaced")
        << (inPlace + QStringList { u("--from-encoding"), u("ISO-8859-1") }) << latin1 << 0
        << QByteArray("[00:01.00]Gr\xc3\xbc\xc3\x9f"
                      "e aus M\xc3\xbcnchen, sch\xc3\xb6n\r\n")
        << QByteArray();
    QTest::newRow("in place, shift_jis: refused")
        << inPlace << QByteArray("[00:01.00]\x8c\x4e\x82\xaa\x91\xe3\x82\xcd\n") << 1
        << QByteArray() << "tunovo-cli: song.lrc: I" + guessed("SHIFT_JIS") + "; not replaced\n";
    QTest::newRow("shift_jis, another output: written, with a warning")
        << QStringList() << QByteArray("[00:01.00]\x8c\x4e\x82\xaa\x91\xe3\x82\xcd\n") << 0
        << QString::fromUtf8("君が代は\r\n").toUtf8()
        << "tunovo-cli: song.lrc: Warning: i" + guessed("SHIFT_JIS") + '\n';
    // The Korean bytes are read as GB18030 by a guess, so in place is refused.
    QTest::newRow("in place, euc-kr: refused")
        << inPlace << QByteArray("[00:01.00]\xbb\xe7\xb6\xfb\xc7\xd8\xbf\xe4\n") << 1
        << QByteArray() << "tunovo-cli: song.lrc: I" + guessed("GB18030") + "; not replaced\n";
    // UTF-16LE without a mark, with one private-use character: read whole, not cut at byte 1.
    const QString privateUse = QStringLiteral("[ti:Song \uF8FF]\r\n[00:01.00]Hello\r\n");
    // utf16() is in host byte order, giving UTF-16LE bytes on a little-endian host; each ASCII
    // character has a zero second byte, and the whole text must survive.
    QTest::newRow("in place, unmarked utf-16 with a private-use character: replaced whole")
        << inPlace
        << QByteArray(reinterpret_cast<const char *>(privateUse.utf16()), privateUse.size() * 2)
        << 0 << privateUse.toUtf8() << QByteArray();
    // Short UTF-8 with a non-Chinese letter is plainly UTF-8, not a guess, and stays as is.
    QTest::newRow("in place, short vietnamese utf-8: kept")
        << inPlace << QByteArray("[00:01.00]Em \xc6\xa1i\n") << 0
        << QByteArray("[00:01.00]Em \xc6\xa1i\r\n") << QByteArray();
}

// Bytes that could not be decoded became U+FFFD: replacing the input with that text would lose
// them for good.
void TestCli::neverReplacesAnInputWithALossyText()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, written);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeBytes(folder.filePath(u("song.lrc")), input));
    const Run run = runCli(options + QStringList { u("-q"), u("song.lrc") }, folder.path());
    QTEST(run.exitCode, "exitCode");
    QTEST(run.err, "err");
    // In place, the input changes only on rows that expect a written text; otherwise it keeps its
    // bytes.
    const bool inPlace = options.contains(u("--in-place"));
    QCOMPARE(readAll(folder.filePath(u("song.lrc"))),
             inPlace && !written.isEmpty() ? written : input);
    // Writing elsewhere never touches the input, and song.txt is held to the expected text.
    if (!inPlace)
        QCOMPARE(readAll(folder.filePath(u("song.txt"))), written);
}

void TestCli::convertsWithPhrasesAndLeavesJapanese_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("phrases"); // written to phrases.txt when not empty
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err"); // a part of it

    // Only the first line is converted; the line with kana stays as it was.
    const QByteArray converted = "頭髮\r\n君の髪は长い\r\n";
    QTest::newRow("a line with kana is Japanese and stays")
        << QStringList { u("-t") } << QByteArray() << 0 << converted << QString();
    QTest::newRow("--convert-kana converts it too")
        << QStringList { u("-t"), u("--convert-kana") } << QByteArray() << 0
        << QByteArray("頭髮\r\n君の髪は長い\r\n") << QString();
    // A user phrase overrides the built-in conversion of the same word, and the "#" line is passed
    // over.
    QTest::newRow("the user's phrases win")
        << QStringList { u("-t"), u("--phrases"), u("phrases.txt") }
        << QByteArray("# mine\n头发\t頭毛\n") << 0 << QByteArray("頭毛\r\n君の髪は长い\r\n")
        << QString();
    // The second line separates its words with a space instead of a tab and is refused by its line
    // number; no file is read, so standard output stays empty.
    QTest::newRow("a bad phrase line stops the run before any file")
        << QStringList { u("-t"), u("--phrases"), u("phrases.txt") }
        << QByteArray("头发\t頭毛\n头发 頭毛\n") << 1 << QByteArray()
        << u("tunovo-cli: phrases.txt: Line 2: ");
    QTest::newRow("a missing phrase file")
        << QStringList { u("-t"), u("--phrases"), u("nothing.txt") } << QByteArray() << 1
        << QByteArray() << u("tunovo-cli: nothing.txt: No such file or directory\n");
}

// The conversion tables are part of the program: a copy of it alone in a folder, with no data
// folder beside it or where it was installed, converts with Tunovo's phrases as well as OpenCC's.
void TestCli::convertsWithNoDataFiles_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("-t, a phrase of Tunovo's")
        << u("-t") << QByteArray("[00:01]你发如雪\n") << QByteArray("你髮如雪\n");
    QTest::newRow("-t, OpenCC's") << u("-t") << QByteArray("头发和面条\n")
                                  << QByteArray("頭髮和麵條\n");
    QTest::newRow("-s, Taiwan forms back")
        << u("-s") << QByteArray("[00:02]看著裡面的頭髮\n") << QByteArray("看着里面的头发\n");
}

void TestCli::convertsWithNoDataFiles()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A copy of the binary alone in bin/, with nothing beside it.
    const QString alone = folder.filePath(u("bin/tunovo-cli"));
    QVERIFY(QDir(folder.path()).mkpath(u("bin")));
    QVERIFY(QFile::copy(QStringLiteral(TUNOVO_CLI), alone));
    QProcess process;
    process.setWorkingDirectory(folder.path());
    // Standard input through "-" with LF line ends; the tagged input lines come out bare.
    process.start(alone, { option, u("-q"), u("--eol"), u("lf"), u("-") });
    process.write(in);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60'000));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), out);
}

void TestCli::convertsWithPhrasesAndLeavesJapanese()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, phrases);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Two lines: one Chinese only, one with kana.
    QVERIFY(writeBytes(folder.filePath(u("song.lrc")), "[00:01]头发\n[00:02]君の髪は长い\n"));
    // Only rows with phrases write the file; "nothing.txt" is meant to be missing.
    if (!phrases.isEmpty())
        QVERIFY(writeBytes(folder.filePath(u("phrases.txt")), phrases));

    const Run run =
        runCli(options + QStringList { u("-q"), u("--stdout"), u("song.lrc") }, folder.path());
    QTEST(run.exitCode, "exitCode");
    QCOMPARE(run.out, out);
    QVERIFY2(QString::fromUtf8(run.err).contains(err), run.err.constData());
}

namespace {

// The command through sh, for what QProcess cannot set up (closed descriptors).
Run runInShell(const QString &command, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // sh -c runs the command line, so its redirections apply; the result is a Run like runCli's.
    process.start(u("sh"), { u("-c"), command });
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

// The command on a terminal (script(1) from util-linux): everything it wrote there.
QByteArray runOnTerminal(const QString &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // script -qec runs the command on a pseudo-terminal; script's standard output is everything
    // the terminal showed.
    process.start(u("script"),
                  { u("-qec"), u("'%1' %2").arg(u(TUNOVO_CLI), arguments), u("/dev/null") });
    // On failure a marker that no contains() check matches.
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit)
        return QByteArrayLiteral("<script failed>");
    return process.readAllStandardOutput();
}

QString quoted(const QString &path)
{
    // Single quotes, so sh takes the binary's path as one word.
    return u("'%1'").arg(path);
}

} // namespace

void TestCli::keepsMessagesOutOfOutputsWhenStreamsAreClosed_data()
{
    QTest::addColumn<QString>("redirections");

    QTest::newRow("output and error closed") << u(">&- 2>&-");
    QTest::newRow("all three closed") << u("<&- >&- 2>&-");
}

// A closed descriptor would be handed to the next file opened, and every message written while an
// output held it would end up in that output.
void TestCli::keepsMessagesOutOfOutputsWhenStreamsAreClosed()
{
    QFETCH(QString, redirections);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(u("tree")));
    std::map<QString, QByteArray> expected;
    // 90 files, one in three (index % 3 == 1) unencodable in GBK and so a message each: 60 outputs
    // expected.
    for (int index = 0; index < 90; ++index) {
        const QString name = QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
        const QString input = folder.filePath(u("tree/") + name + u(".lrc"));
        if (index % 3 == 1) {
            writeBytes(input, "[00:01]\xf0\x9f\x98\x80\n"); // not in GBK: a message
        } else {
            writeBytes(input, "[00:01]" + name.toUtf8() + "\n");
            expected[name + u(".txt")] = name.toUtf8() + "\r\n";
        }
    }
    // exec lets the command take the shell's place, with the descriptors the redirections closed.
    const Run run = runInShell(
        u("exec %1 -r -j2 --encoding gbk -o out tree %2").arg(quoted(u(TUNOVO_CLI)), redirections),
        folder.path());
    QCOMPARE(run.exitCode, 1);
    // The out tree must match exactly: a message written into an output would change its bytes.
    QCOMPARE(tree(folder.filePath(u("out"))), expected);
}

// Under `ulimit -f` a write past the limit fails with "File too large" instead of killing the
// command, which then cleans up after itself and goes on.
void TestCli::reportsTheFileSizeLimit()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeBytes(folder.filePath(u("big.lrc")), "[00:01]" + QByteArray(20'000, 'x') + "\n");
    writeBytes(folder.filePath(u("small.lrc")), "[00:01]small\n");
    QProcess process;
    process.setWorkingDirectory(folder.path());
    // Runs in the child between fork and exec.
    process.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL); // as a shell hands it over
        // An 8,192-byte limit: big.lrc's text of over 20,000 bytes exceeds it, small.lrc's fits.
        const rlimit limit { 8192, 8192 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(u(TUNOVO_CLI), { u("-j2"), u("big.lrc"), u("small.lrc") });
    QVERIFY(process.waitForFinished(60'000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    // One message for big.txt, then the summary; small.txt is still written.
    QCOMPARE(err,
             QByteArray("tunovo-cli: big.txt: File too large\n"
                        "tunovo-cli: 1 written, 0 skipped, 1 failed\n"));
    // No temporary file is left behind.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList { u("big.lrc"), u("small.lrc"), u("small.txt") }));
    QCOMPARE(readAll(folder.filePath(u("small.txt"))), QByteArray("small\r\n"));
}

void TestCli::fallsBackWhenThreadsCannotStart_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<QString>("threadsThatStart");
    QTest::addColumn<QByteArray>("notice");

    // The first thread to start is the one that takes the stop signals.
    QTest::newRow("-j4, two workers start")
        << u("4") << u("3")
        << QByteArray("tunovo-cli: Only 2 of 4 worker threads could start (Resource temporarily "
                      "unavailable); going on with 2\n");
    // The count includes the stop signals' thread: "3" lets it and two of the four workers start,
    // "1" lets only it start, and "0" lets none start, with the same notice as no worker.
    QTest::newRow("-j4, no worker starts")
        << u("4") << u("1")
        << QByteArray("tunovo-cli: No worker thread could start (Resource temporarily "
                      "unavailable); going on in the main thread\n");
    QTest::newRow("-j1, no thread at all starts")
        << u("1") << u("0")
        << QByteArray("tunovo-cli: No worker thread could start (Resource temporarily "
                      "unavailable); going on in the main thread\n");
}

// As under `ulimit -u`: thread starts fail, and the run goes on with the threads it has, down to
// the main thread alone, in input order as ever.
void TestCli::fallsBackWhenThreadsCannotStart()
{
    QFETCH(QString, jobs);
    QFETCH(QString, threadsThatStart);
    QFETCH(QByteArray, notice);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // 30 inputs to standard output, whose order is checked.
    QStringList arguments { u("--stdout"), u("-j"), jobs };
    QByteArray expectedOut;
    for (int index = 0; index < 30; ++index) {
        const QString name = QStringLiteral("%1.lrc").arg(index, 2, 10, QLatin1Char('0'));
        writeBytes(folder.filePath(name), "[00:01]" + name.toUtf8() + "\n");
        arguments.append(name);
        expectedOut += name.toUtf8() + "\r\n";
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The preloaded library lets only as many thread starts succeed as TUNOVO_THREADS_THAT_START
    // gives.
    environment.insert(u("LD_PRELOAD"), u(TUNOVO_THREAD_START_LIMIT));
    environment.insert(u("TUNOVO_THREADS_THAT_START"), threadsThatStart);
    // Under AddressSanitizer the preloaded library comes before its run time, which is harmless.
    environment.insert(u("ASAN_OPTIONS"),
                       environment.value(u("ASAN_OPTIONS")) + u(":verify_asan_link_order=0"));
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.setProcessEnvironment(environment);
    process.start(u(TUNOVO_CLI), arguments);
    QVERIFY(process.waitForFinished(60'000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The notice comes first, then all 30 written in input order.
    QCOMPARE(process.readAllStandardError(),
             notice + "tunovo-cli: 30 written, 0 skipped, 0 failed\n");
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), expectedOut);
}

void TestCli::convertsWhenItsThreadsCannotStart_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<QString>("threadsThatStart");

    // The stop signals' thread, then the workers, then the conversion's helpers.
    QTest::newRow("a worker, no conversion helper") << u("1") << u("2");
    QTest::newRow("a worker, one conversion helper") << u("1") << u("3");
    QTest::newRow("no thread at all") << u("1") << u("0");
}

// A text of several pieces is converted on every core; when those threads cannot start, the
// thread that asked converts it alone instead of ending the process.
void TestCli::convertsWhenItsThreadsCannotStart()
{
    QFETCH(QString, jobs);
    QFETCH(QString, threadsThatStart);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QByteArray lyrics;
    QByteArray expectedOut;
    // 30,000 identical lines make a text large enough to be converted in pieces.
    for (int index = 0; index < 30'000; ++index) {
        lyrics += "[00:01.00]\xe5\xa4\xb4\xe5\x8f\x91\xe5\xb9\xb2\xe6\x9e\xaf\n"; // 头发干枯
        expectedOut += "\xe9\xa0\xad\xe9\xab\xae\xe4\xb9\xbe\xe6\x9e\xaf\r\n"; // 頭髮乾枯
    }
    writeBytes(folder.filePath(u("big.lrc")), lyrics);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u("LD_PRELOAD"), u(TUNOVO_THREAD_START_LIMIT));
    environment.insert(u("TUNOVO_THREADS_THAT_START"), threadsThatStart);
    environment.insert(u("ASAN_OPTIONS"),
                       environment.value(u("ASAN_OPTIONS")) + u(":verify_asan_link_order=0"));
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.setProcessEnvironment(environment);
    process.start(u(TUNOVO_CLI), { u("-q"), u("-t"), u("-j"), jobs, u("--stdout"), u("big.lrc") });
    QVERIFY(process.waitForFinished(60'000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput() == expectedOut);
}

// 2,000 tags on a line and 20,000 lines under it would have become 40 million lines.
void TestCli::boundsTheSungOrderOfEachFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeBytes(folder.filePath(u("a.lrc")), "[00:02]a2\n[00:01]a1\n");
    // b.lrc: one line with 2,000 tags, then 20,000 empty lines.
    writeBytes(folder.filePath(u("b.lrc")),
               QByteArray("[00:01]").repeated(2000) + "b\n" + QByteArray("\n").repeated(20'000));
    writeBytes(folder.filePath(u("c.lrc")), "[00:01]c\n");
    const Run run =
        runCli({ u("--sung-order"), u("-j2"), u("a.lrc"), u("b.lrc"), u("c.lrc") }, folder.path());
    // Only b.lrc fails; a and c are written.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err,
             QByteArray("tunovo-cli: b.lrc: In the order sung, with each line once for each of its "
                        "time tags, the text would have too many lines (the limit is 100,000)\n"
                        "tunovo-cli: 2 written, 0 skipped, 1 failed\n"));
    // In sung order a1 comes before a2.
    QCOMPARE(readAll(folder.filePath(u("a.txt"))), QByteArray("a1\r\na2\r\n"));
    QCOMPARE(readAll(folder.filePath(u("c.txt"))), QByteArray("c\r\n"));
    QVERIFY(!QFile::exists(folder.filePath(u("b.txt"))));
}

void TestCli::escapesNamesOnTheTerminal_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("shown");

    // ESC becomes \033 and BEL \a, so no escape sequence reaches the terminal.
    QTest::newRow("terminal title")
        << QByteArray("\x1b]0;owned\x07") << QByteArray("\\033]0;owned\\a");
    QTest::newRow("newline") << QByteArray("a\nb") << QByteArray("a\\nb");
    QTest::newRow("tab and carriage return") << QByteArray("a\tb\rc") << QByteArray("a\\tb\\rc");
    // Other C0 controls are shown in octal.
    QTest::newRow("other C0") << QByteArray("a\x01\x1f") << QByteArray("a\\001\\037");
    QTest::newRow("backslash") << QByteArray("a\\b") << QByteArray("a\\\\b");
    QTest::newRow("DEL") << QByteArray("a\x7f") << QByteArray("a\\177");
    // The bytes of a C1 control, bytes that are not UTF-8 and a cut UTF-8 sequence each show in
    // octal, byte by byte.
    QTest::newRow("C1 control in UTF-8") << QByteArray("a\xc2\x9b") << QByteArray("a\\302\\233");
    QTest::newRow("GBK bytes, not UTF-8") << QByteArray("\xb4\xba") << QByteArray("\\264\\272");
    QTest::newRow("UTF-8 cut short") << QByteArray("\xe6\x98") << QByteArray("\\346\\230");
    // Valid printable UTF-8 passes unchanged.
    QTest::newRow("Chinese and accents stay")
        << QByteArray("\xe6\x98\xa5 caf\xc3\xa9") << QByteArray("\xe6\x98\xa5 caf\xc3\xa9");
}

// Dry-run lines name each file as the terminal shows it (the tests run in C.UTF-8).
void TestCli::escapesNamesOnTheTerminal()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, shown);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    RemovedByBytes removed(QFile::encodeName(folder.path()));
    // The name is written as raw bytes.
    QVERIFY(writeBytes(QFile::encodeName(folder.path()) + '/' + name + ".lrc", "[00:01]a\n"));
    // The shell's glob hands the name over exactly; a dry run prints "input -> output" on standard
    // output.
    const Run run = runInShell(u("exec %1 -n *.lrc").arg(quoted(u(TUNOVO_CLI))), folder.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, shown + ".lrc -> " + shown + ".txt\n");
}

// A name holding a terminal's title sequence, and one with a newline: messages and the progress
// bar show them escaped, and the outputs carry the names exactly.
void TestCli::escapesNamesInMessagesAndTheBarButWritesThemExactly()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    RemovedByBytes removed(QFile::encodeName(folder.path()));
    const QByteArray root = QFile::encodeName(folder.path()) + '/';
    QVERIFY(writeBytes(root + "\x1b]0;owned\x07.lrc", "[00:01]\xf0\x9f\x98\x80\n")); // not in GBK
    QVERIFY(writeBytes(root + "new\nline.lrc", "[00:01]a\n"));
    // -r over ".", so names appear as "./...".
    const QByteArray terminal = runOnTerminal(u("-r --encoding gbk ."), folder.path());
    // No BEL and no OSC start anywhere on the terminal.
    QVERIFY2(!terminal.contains('\x07') && !terminal.contains("\x1b]"), terminal.constData());
    QVERIFY2(terminal.contains("tunovo-cli: ./\\033]0;owned\\a.lrc: The character"),
             terminal.constData());
    // The bar names the second file with its newline escaped.
    QVERIFY2(terminal.contains("] 2/2 ./new\\nline.lrc"), terminal.constData());
    QVERIFY2(terminal.contains("tunovo-cli: 1 written, 0 skipped, 1 failed"), terminal.constData());
    // The output's name keeps the raw newline.
    QCOMPARE(readBytesAt(root + "new\nline.txt"), QByteArray("a\r\n"));
}

// -o inside the tree it mirrors: every later run would otherwise take the last run's outputs as
// inputs, one level deeper each time.
void TestCli::doesNotWalkItsOutputFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath(u("tree/sub")));
    writeBytes(folder.filePath(u("tree/a.lrc")), "[00:01]a\n");
    writeBytes(folder.filePath(u("tree/sub/b.lrc")), "[00:01]b\n");
    // Three runs with -f: if out were walked, out/out/... would appear from the second run on.
    for (int round = 0; round < 3; ++round) {
        const Run run = runCli(
            { u("-q"), u("-r"), u("-f"), u("--keep-tags"), u("-o"), u("tree/out"), u("tree") },
            folder.path());
        QVERIFY2(run.exitCode == 0, run.err.constData());
    }
    const auto files = tree(folder.filePath(u("tree")));
    QStringList names;
    for (const auto &file : files)
        names.append(file.first);
    // Only the inputs and one copy of each under out.
    QCOMPARE(names,
             (QStringList { u("a.lrc"), u("out/a.lrc"), u("out/sub/b.lrc"), u("sub/b.lrc") }));
}

// A dry run's lines clear the bar; each redraw still waits its tenth of a second. The bound is
// counted against the run's own length, so a slow machine cannot make it fail.
void TestCli::redrawsTheBarAtMostTenTimesASecond()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(u("tree")));
    // 3,000 files make a run long enough for many redraws.
    constexpr int files = 3000;
    for (int index = 0; index < files; ++index)
        QVERIFY(writeBytes(folder.filePath(u("tree/%1.lrc").arg(index, 4, 10, QLatin1Char('0'))),
                           "[00:01]a\n"));
    QElapsedTimer clock;
    clock.start();
    const QByteArray terminal = runOnTerminal(u("-n -r tree"), folder.path());
    const qint64 elapsed = clock.elapsed();
    // The final state shows all 3,000 and the last name.
    QVERIFY2(terminal.contains("] 3000/3000 tree/2999.lrc"), terminal.right(200).constData());
    // Every file has its dry-run line.
    QCOMPARE(terminal.count(".lrc -> tree/"), files);
    // Each redraw starts with CR, clear to end of line and the bar's "[".
    const qsizetype redraws = terminal.count("\r\033[K[");
    // At most one redraw per 100 ms of run time, plus two: a 1.5-second run allows 17.
    QVERIFY2(redraws <= elapsed / 100 + 2,
             qPrintable(u("%1 redraws in %2 ms").arg(redraws).arg(elapsed)));
}

void TestCli::readsOnlyWhatItsWalkSaw_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("swap"); // on the first open of the name: "name\tlink target", or
                                       // "name\t=file" for a file renamed over it
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("after"); // "name=text", "name->link target", "name" absent

    // The message for a walked file replaced by a link.
    const QString toLink = u("tunovo-cli: tree/zzz.lrc: It was replaced by a symbolic link since "
                             "the run found it; not read\n");
    // The swap happens at the first open of tree/zzz.lrc; a.lrc is still written, zzz.txt is not.
    QTest::newRow("-r: a walked file swapped for a link out of the tree")
        << QStringList { u("-r"), u("tree") } << u("tree/zzz.lrc\t../victim/secret") << 1 << toLink
        << QStringList { u("tree/a.txt=a\r\n"), u("tree/zzz.txt") };
    // In place, zzz.lrc stays the link and is not replaced, while a.lrc gets its own text with CR
    // LF.
    QTest::newRow("--in-place -f: the link is neither read nor replaced")
        << QStringList { u("--keep-tags"), u("--in-place"), u("-f"), u("-r"), u("tree") }
        << u("tree/zzz.lrc\t../victim/secret") << 1 << toLink
        << QStringList { u("tree/a.lrc=[00:01]a\r\n"), u("tree/zzz.lrc->../victim/secret") };
    QTest::newRow("-r: a walked file swapped for another file")
        << QStringList { u("-r"), u("tree") } << u("tree/zzz.lrc\t=victim/other.lrc") << 1
        << u("tunovo-cli: tree/zzz.lrc: It was replaced by another file since the run found it; "
             "not read\n")
        << QStringList { u("tree/a.txt=a\r\n"), u("tree/zzz.txt") };
    // named.lrc led to tree/a.lrc when named; pointed at victim/secret afterwards, it is refused
    // as another file, not as a link.
    QTest::newRow("a named link is followed to the file it reached when named")
        << QStringList { u("named.lrc") } << u("named.lrc\tvictim/secret") << 1
        << u("tunovo-cli: named.lrc: It was replaced by another file since the run found it; not "
             "read\n")
        << QStringList { u("named.txt") };
    // Songs under --audio are held to the same rules as lyrics files.
    QTest::newRow("--audio -r: a walked song swapped for a link")
        << QStringList { u("--audio"), u("-r"), u("tree") } << u("tree/song.mp3\t../victim/secret")
        << 1
        << u("tunovo-cli: tree/song.mp3: It was replaced by a symbolic link since the run found "
             "it; "
             "not read\n")
        << QStringList { u("tree/a.txt=a\r\n"), u("tree/song.txt") };
    QTest::newRow("--audio -r: a walked song swapped for another file")
        << QStringList { u("--audio"), u("-r"), u("tree") } << u("tree/song.mp3\t=victim/other.lrc")
        << 1
        << u("tunovo-cli: tree/song.mp3: It was replaced by another file since the run found it; "
             "not read\n")
        << QStringList { u("tree/a.txt=a\r\n"), u("tree/song.txt") };
    // With no swap, a named link is read through to a.lrc.
    QTest::newRow("a named link that stays is read through")
        << QStringList { u("named.lrc") } << QString() << 0 << QString()
        << QStringList { u("named.txt=a\r\n") };
}

// The file is swapped between the walk and the read by the preloaded library, at its open: the
// command reads neither the link nor the file now there, and says so.
void TestCli::readsOnlyWhatItsWalkSaw()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, swap);
    QFETCH(QString, message);
    QFETCH(QStringList, after);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(root.mkpath(u("tree")) && root.mkpath(u("victim")));
    QVERIFY(writeBytes(root.filePath(u("tree/a.lrc")), "[00:01]a\n"));
    QVERIFY(writeBytes(root.filePath(u("tree/zzz.lrc")), "[00:01]z\n"));
    QVERIFY(writeBytes(root.filePath(u("victim/secret")), "[00:01]secret\n"));
    QVERIFY(QFile::setPermissions(root.filePath(u("victim/secret")),
                                  QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(writeBytes(root.filePath(u("victim/other.lrc")), "[00:01]other\n"));
    // named.lrc points to tree/a.lrc, a target relative to the root.
    QVERIFY(QFile::link(u("tree/a.lrc"), root.filePath(u("named.lrc"))));
    // A song with lyrics, read only with --audio.
    QVERIFY(QFile::copy(fixture(u("../audio/mp3-v24-uslt-utf8.mp3")),
                        root.filePath(u("tree/song.mp3"))));

    // TUNOVO_SWAP_ON_OPEN tells the preloaded library what to swap; an empty value swaps nothing.
    const Run run = runWithFaults(arguments, folder.path(), { { u("TUNOVO_SWAP_ON_OPEN"), swap } });
    QTEST(run.exitCode, "exitCode");
    // The last line of standard error is the summary; section(0, -3) keeps what comes before it:
    // "m\nsummary\n" gives "m", and with no message the compared text is "\n".
    QCOMPARE(QString::fromUtf8(run.err).section(QLatin1Char('\n'), 0, -3) + QLatin1Char('\n'),
             message.isEmpty() ? u("\n") : message);
    checkEntries(root, after);
    if (QTest::currentTestFailed())
        return;
    // The secret keeps its bytes.
    QCOMPARE(readAll(root.filePath(u("victim/secret"))), QByteArray("[00:01]secret\n"));
    // No file of the tree holds the secret; the links to it are not files of the tree.
    for (const auto &[name, bytes] : tree(folder.path()))
        QVERIFY2(name.startsWith(u("victim/")) || QFileInfo(root.filePath(name)).isSymLink() ||
                     !bytes.contains("secret"),
                 qPrintable(name));
}

void TestCli::readsTheFileTheWalkListed_data()
{
    QTest::addColumn<QString>("named"); // a path named on the command line, or the folder walked
    QTest::addColumn<QString>("change"); // after the walk: "link" (to the secret), "file", none
    QTest::addColumn<QString>("reason"); // of the read's failure; empty: it reads "[00:01]z"

    QTest::newRow("walked, unchanged") << u("tree") << QString() << QString();
    QTest::newRow("walked, swapped for a link")
        << u("tree") << u("link")
        << u("It was replaced by a symbolic link since the run found it; not read");
    QTest::newRow("walked, swapped for another file")
        << u("tree") << u("file")
        << u("It was replaced by another file since the run found it; not read");
    QTest::newRow("named link, unchanged") << u("named.lrc") << QString() << QString();
    QTest::newRow("named link, led elsewhere")
        << u("named.lrc") << u("link")
        << u("It was replaced by another file since the run found it; not read");
}

// The walk and the read without a process between them: what changes after listInputs() is seen
// by the read, which takes the identity the walk kept.
void TestCli::readsTheFileTheWalkListed()
{
    QFETCH(QString, named);
    QFETCH(QString, change);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(root.mkpath(u("tree")));
    QVERIFY(writeBytes(root.filePath(u("tree/zzz.lrc")), "[00:01]z\n"));
    QVERIFY(writeBytes(root.filePath(u("secret")), "[00:01]secret\n"));
    QVERIFY(writeBytes(root.filePath(u("other")), "[00:01]other\n"));
    QVERIFY(QFile::link(root.filePath(u("tree/zzz.lrc")), root.filePath(u("named.lrc"))));

    // -r with one path: the folder to walk or the named link.
    tunovo::cli::CliOptions options;
    options.recursive = true;
    options.paths = { QFile::encodeName(root.filePath(named)) };
    const std::vector<tunovo::cli::InputFile> inputs = tunovo::cli::listInputs(options);
    // Exactly one input: zzz.lrc, or the link named.
    QCOMPARE(inputs.size(), std::size_t(1));
    const tunovo::cli::InputFile &input = inputs.front();
    // seen holds the identity the walk recorded, which the read checks the file against.
    QVERIFY(input.seen.has_value());

    // For the walk the listed file itself is swapped; for the named link, the link is.
    const QByteArray swapped = named == u("tree") ? input.path : options.paths.front();
    // "link" replaces the path by a symbolic link to secret; "file" renames other over it, a
    // different file at the same name.
    if (change == u("link"))
        QVERIFY(::unlink(swapped.constData()) == 0 &&
                ::symlink(QFile::encodeName(root.filePath(u("secret"))).constData(),
                          swapped.constData()) == 0);
    else if (change == u("file"))
        QVERIFY(::rename(QFile::encodeName(root.filePath(u("other"))).constData(),
                         swapped.constData()) == 0);

    // The walk's path, a default second field, and a pointer to the recorded identity.
    const tunovo::Result<tunovo::LyricsRead> read =
        tunovo::readLyrics({ input.path, {}, &*input.seen });
    if (reason.isEmpty()) {
        QVERIFY2(read.ok(), qPrintable(read.error().reason));
        // Unchanged, the read gives the file's line with its tag.
        QCOMPARE(read.value().lines, QStringList { u("[00:01]z") });
    } else {
        QVERIFY(!read.ok());
        QCOMPARE(read.error().reason, reason);
    }
}

void TestCli::skipsAnInputWhoseOutputIsAnEarlierOnes_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<bool>("linkedBefore"); // out/b -> a before the run, or once a is read
    QTest::addColumn<bool>("outputExists");

    QTest::newRow("-j4: a linked output folder, outputs there") << u("4") << true << true;
    QTest::newRow("-j4: a linked output folder, outputs new") << u("4") << true << false;
    QTest::newRow("-j1: a folder linked during the run, outputs there") << u("1") << false << true;
    QTest::newRow("-j1: a folder linked during the run, outputs new") << u("1") << false << false;
}

// tree/a/x.lrc and tree/b/x.lrc land on one file when out/b is a link to out/a: the later input
// is skipped and said so, whether the plan sees it or only the writing, and never written over the
// earlier one's text with -f.
void TestCli::skipsAnInputWhoseOutputIsAnEarlierOnes()
{
    QFETCH(QString, jobs);
    QFETCH(bool, linkedBefore);
    QFETCH(bool, outputExists);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(root.mkpath(u("tree/a")) && root.mkpath(u("tree/b")) && root.mkpath(u("out/a")));
    QVERIFY(writeBytes(root.filePath(u("tree/a/x.lrc")), "[00:01]a\n"));
    QVERIFY(writeBytes(root.filePath(u("tree/b/x.lrc")), "[00:01]b\n"));
    // An existing out/a/x.txt, which -f may replace.
    if (outputExists)
        QVERIFY(writeBytes(root.filePath(u("out/a/x.txt")), "old"));
    // out/b as a link to a, relative to out.
    if (linkedBefore)
        QVERIFY(QFile::link(u("a"), root.filePath(u("out/b"))));

    // Otherwise the library makes the link during the run: the first open of tree/a/x.lrc creates
    // out/b pointing to a.
    const Run run = runWithFaults(
        { u("-r"), u("-f"), u("-j"), jobs, u("-o"), u("out"), u("tree") }, folder.path(),
        { { u("TUNOVO_SWAP_ON_OPEN"), linkedBefore ? QString() : u("tree/a/x.lrc\ta\tout/b") } });
    QCOMPARE(run.exitCode, 1);
    // In every row b's output is refused as a's, named by its absolute path, and the run exits 1
    // with one skipped.
    QCOMPARE(QString::fromUtf8(run.err),
             u("tunovo-cli: tree/b/x.lrc: \"%1/out/b/x.txt\" is the output of an earlier file of "
               "this run\ntunovo-cli: 1 written, 1 skipped, 0 failed\n")
                 .arg(folder.path()));
    // out/a/x.txt holds a's text, neither b's nor the old one.
    QCOMPARE(readAll(root.filePath(u("out/a/x.txt"))), QByteArray("a\r\n"));
}

void TestCli::endsWithItsResultWhenASignalComesLate_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("arguments");

    // The first row's signal comes at the sync of a new file; the second's at that of a
    // replacement.
    QTest::newRow("SIGTERM at the sync of a new file") << SIGTERM << QStringList { u("new.lrc") };
    QTest::newRow("SIGINT at the sync of the replacements")
        << SIGINT << QStringList { u("-f"), u("old.lrc") };
}

// The signal comes once every file is written (the preloaded library sends it from syncfs()):
// nothing is left to stop, and the run ends with its real result.
void TestCli::endsWithItsResultWhenASignalComesLate()
{
    QFETCH(int, signal);
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeBytes(folder.filePath(u("new.lrc")), "[00:01]new\n"));
    QVERIFY(writeBytes(folder.filePath(u("old.lrc")), "[00:01]replaced\n"));
    QVERIFY(writeBytes(folder.filePath(u("old.txt")), "old"));
    // TUNOVO_SIGNAL_ON_SYNCFS gives the signal number the library sends.
    const Run run = runWithFaults(arguments, folder.path(),
                                  { { u("TUNOVO_SIGNAL_ON_SYNCFS"), QString::number(signal) } });
    // The summary counts the file, and the exit code is 0, not 128 plus the signal.
    QCOMPARE(run.err, QByteArray("tunovo-cli: 1 written, 0 skipped, 0 failed\n"));
    QCOMPARE(run.exitCode, 0);
    // The -f row replaced old.txt; the other wrote new.txt.
    QCOMPARE(readAll(folder.filePath(arguments.contains(u("-f")) ? u("old.txt") : u("new.txt"))),
             arguments.contains(u("-f")) ? QByteArray("replaced\r\n") : QByteArray("new\r\n"));
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
