/*
 * Checks the output placements that makePlacement builds from CliOptions. The first test covers
 * one input: where its text goes under each Placement, with tags kept or converted, with or
 * without a dry run. The second covers several inputs: which of them plan refuses, and with what
 * reason. The third checks that a dry run's check returns the same skip a real run would. Each
 * test fills InputFile records and calls plan on the whole vector before asking outputOf or check,
 * then reads any refusal back through reasonOf.
 */
#include "cli/OutputPlacement.h"

#include "TestSupport.h"

#include <QTest>

#include <variant>

using tunovo::cli::CliOptions;
using tunovo::cli::InputFile;
using tunovo::cli::Placement;

// Lets Placement values sit in QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(Placement)

class TestPlacements final : public QObject
{
    Q_OBJECT

private slots:
    void namesOutputs_data();
    void namesOutputs();
    void refusesOutputsOfOtherInputs_data();
    void refusesOutputsOfOtherInputs();
    void dryRunChecksAsItsPlacement_data();
    void dryRunChecksAsItsPlacement();
};

namespace {

// relative: the end of path that -o keeps.
InputFile input(const QByteArray &path, const QByteArray &relative)
{
    // relative must be a suffix of path, since only its size is used. For "/music/album/Song.LRC"
    // (21 bytes) with "album/Song.LRC" (14), relativeFrom is 21 - 14 = 7. For "-" with an empty
    // relative, relativeFrom is 1 and relativeSize is 0.
    InputFile file;
    file.path = path;
    file.relativeFrom = path.size() - relative.size();
    file.relativeSize = relative.size();
    return file;
}

QString reasonOf(const InputFile &input)
{
    // Empty when plan refused nothing.
    if (!input.refused)
        return {};
    // Every refusal alternative has a reason field, so one generic lambda reads it whichever
    // alternative is held.
    return std::visit([](const auto &refusal) { return refusal.reason; }, *input.refused);
}

} // namespace

void TestPlacements::namesOutputs_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<bool>("keepTags");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("relative");
    QTest::addColumn<QByteArray>("output");

    // The upper-case extension is on purpose: the rows expect the output's extension in lower
    // case, .txt when tags are converted and .lrc when they are kept.
    const QByteArray path = "/music/album/Song.LRC";
    QTest::newRow("beside") << Placement::Beside << false << false << path << QByteArray("Song.LRC")
                            << QByteArray("/music/album/Song.txt");
    QTest::newRow("beside, tags kept")
        << Placement::Beside << true << false << path << QByteArray("Song.LRC")
        << QByteArray("/music/album/Song.lrc");
    // A name that is only a dot and a word keeps it as its name, so .txt is appended rather than
    // replacing it.
    QTest::newRow("beside, a leading dot is no extension")
        << Placement::Beside << false << false << QByteArray("/music/.lrc") << QByteArray(".lrc")
        << QByteArray("/music/.lrc.txt");
    // OutputDir places the kept relative part, album/Song.LRC, below the folder given with the
    // option.
    QTest::newRow("folder, below the folder named")
        << Placement::OutputDir << false << false << path << QByteArray("album/Song.LRC")
        << QByteArray("/out/album/Song.txt");
    QTest::newRow("in place") << Placement::InPlace << true << false << path
                              << QByteArray("Song.LRC") << path;
    // An empty expected output means no file is named: the text goes to standard output.
    QTest::newRow("standard output")
        << Placement::Stdout << false << false << path << QByteArray("Song.LRC") << QByteArray();
    // Path "-" with an empty relative part is standard input, and even Beside names no output file
    // for it.
    QTest::newRow("standard input beside")
        << Placement::Beside << false << false << QByteArray("-") << QByteArray() << QByteArray();
    // The dry-run rows expect exactly the names their real-run counterparts give.
    QTest::newRow("dry run, beside")
        << Placement::Beside << false << true << path << QByteArray("Song.LRC")
        << QByteArray("/music/album/Song.txt");
    QTest::newRow("dry run, folder")
        << Placement::OutputDir << true << true << path << QByteArray("album/Song.LRC")
        << QByteArray("/out/album/Song.lrc");
}

// Each placement says where an input's text goes; a dry run says what its placement would.
void TestPlacements::namesOutputs()
{
    QFETCH(Placement, placement);
    QFETCH(bool, keepTags);
    QFETCH(bool, dryRun);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, relative);
    QFETCH(QByteArray, output);

    CliOptions options;
    options.placement = placement;
    // Only the OutputDir rows need a folder, and their expected outputs begin with /out.
    options.outputDir = placement == Placement::OutputDir ? "/out" : "";
    options.tags = keepTags ? tunovo::TagRules::Keep : tunovo::TagRules::EveryForm;
    // force stops an existing file from becoming a refusal, since every row here expects no reason
    // at all.
    options.force = true;
    options.dryRun = dryRun;
    const std::unique_ptr<tunovo::cli::OutputPlacement> placed =
        tunovo::cli::makePlacement(options);
    std::vector<InputFile> inputs { input(path, relative) };
    placed->plan(inputs);
    QCOMPARE(placed->outputOf(inputs.front()), output);
    QCOMPARE(reasonOf(inputs.front()), QString());
}

void TestPlacements::refusesOutputsOfOtherInputs_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QStringList>("reasons");

    const QString earlier = u("\"%1\" is the output of an earlier file of this run");
    const QString input = u("\"%1\" is the output, and it is also an input of this run");
    // Beside maps both a.lrc and a.LRC to a.txt. The first keeps it, and the second is refused as
    // a later writer of the same output.
    QTest::newRow("two inputs, one output")
        << Placement::Beside << QList<QByteArray> { "a.lrc", "a.LRC" }
        << QStringList { QString(), earlier.arg(u("DIR/a.txt")) };
    // b.lrc's output b.txt is the second input, so the first is refused for that. b.txt's own
    // output is also b.txt, already claimed by b.lrc, so it is refused as an earlier file's
    // output.
    QTest::newRow("an output that is a later input")
        << Placement::Beside << QList<QByteArray> { "b.lrc", "b.txt" }
        << QStringList { input.arg(u("DIR/b.txt")), earlier.arg(u("DIR/b.txt")) };
    // In place, each input writes over itself, so distinct inputs never collide.
    QTest::newRow("in place, each its own output")
        << Placement::InPlace << QList<QByteArray> { "a.lrc", "b.lrc" }
        << QStringList { QString(), QString() };
    // Standard output writes no file, so names that would clash beside are both accepted.
    QTest::newRow("standard output: no file written")
        << Placement::Stdout << QList<QByteArray> { "a.lrc", "a.LRC" }
        << QStringList { QString(), QString() };
}

// Outputs compared by how the disk will spell them, before anything is read: the later of two
// files that would write one output is skipped, as is a file whose output is another input.
void TestPlacements::refusesOutputsOfOtherInputs()
{
    QFETCH(Placement, placement);
    QFETCH(QList<QByteArray>, names);
    QFETCH(QStringList, reasons);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The inputs are bare relative names, so the temporary folder becomes the current directory
    // and they resolve inside it.
    QVERIFY(QDir::setCurrent(dir.path()));
    CliOptions options;
    options.placement = placement;
    options.tags =
        placement == Placement::InPlace ? tunovo::TagRules::Keep : tunovo::TagRules::EveryForm;
    options.force = true;
    std::vector<InputFile> inputs;
    for (const QByteArray &name : names)
        inputs.push_back(input(name, name));
    // plan alone fills each input's refused member. The loop then gathers one reason per input,
    // empty where none was given.
    tunovo::cli::makePlacement(options)->plan(inputs);
    QStringList found;
    for (const InputFile &planned : inputs)
        found.append(reasonOf(planned));
    reasons.replaceInStrings(u("DIR"), dir.path()); // messages show paths completed
    QCOMPARE(found, reasons);
}

void TestPlacements::dryRunChecksAsItsPlacement_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<QString>("reason");

    // Beside, with song.txt already present and force not set, must be skipped with this reason.
    QTest::newRow("beside") << Placement::Beside << u("It exists (use -f to replace it)");
    // Standard output writes no file, so the existing song.txt does not matter and a Target comes
    // back.
    QTest::newRow("standard output") << Placement::Stdout << QString();
}

// -n runs its placement's checks, so it tells what a real run would skip.
void TestPlacements::dryRunChecksAsItsPlacement()
{
    QFETCH(Placement, placement);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray song = QFile::encodeName(dir.filePath(u("song.lrc")));
    QVERIFY(writeBytes(song, "[00:01]a\n"));
    // The beside output is made beforehand, so the existence check has something to find.
    QVERIFY(writeBytes(dir.filePath(u("song.txt")), "old"));
    CliOptions options;
    options.placement = placement;
    options.dryRun = true;
    const std::unique_ptr<tunovo::cli::OutputPlacement> dryRun =
        tunovo::cli::makePlacement(options);
    std::vector<InputFile> inputs { input(song, "song.lrc") };
    dryRun->plan(inputs);
    // check is given the output that outputOf named after plan. Checked holds either a Target to
    // write or a Skipped carrying its reason.
    const tunovo::cli::Checked checked =
        dryRun->check(inputs.front(), dryRun->outputOf(inputs.front()));
    if (reason.isEmpty()) {
        QVERIFY(std::holds_alternative<tunovo::cli::Target>(checked));
    } else {
        QVERIFY(std::holds_alternative<tunovo::cli::Skipped>(checked));
        QCOMPARE(std::get<tunovo::cli::Skipped>(checked).reason, reason);
    }
}

QTEST_GUILESS_MAIN(TestPlacements)
#include "tst_placements.moc"
