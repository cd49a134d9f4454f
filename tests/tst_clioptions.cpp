/*
 * Tests the command-line parser against its option table. Data rows hand argument lists to parse()
 * and check either a one-line rendering of the resulting CliOptions or the exact usage error; an
 * empty usageError and an empty earlyOutput together mark a successful parse. The table is checked
 * on its own for unique names, consistent value kinds, valid encoding completions and well-formed
 * needs. enforcesTheTablesRules_data walks every exclusion and need in the table, so each rule is
 * run once broken and once met. A last case parses inside a generated locale to check that values
 * quoted in errors are decoded with that locale's encoding.
 */
#include "cli/CliOptions.h"
#include "cli/OptionTable.h"

#include "CliArguments.h"
#include "TestSupport.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <QThread>

#include <vector>

using namespace tunovo::cli;

namespace {

// The options as one line, so that a row of the table states all of them at once.
QString describe(const CliOptions &options)
{
    // Parts are added in a fixed order, not argument order, and only settings that differ from the
    // defaults appear, so an expected string states just what a row changed.
    QStringList parts;
    QStringList paths;
    // Paths stay raw bytes; percent-encoding shows bytes that are not UTF-8 as %XX. A comma is
    // encoded too, so the ',' separator cannot be confused with part of a path, while "song.lrc"
    // or "-" pass unchanged.
    for (const QByteArray &path : options.paths)
        paths.append(QString::fromLatin1(path.toPercentEncoding()));
    parts << u("paths=") + paths.join(QLatin1Char(','));
    if (options.recursive)
        parts << u("recursive");
    if (!options.fromEncoding.isEmpty())
        parts << u("from=") + QString::fromLatin1(options.fromEncoding);
    // EveryForm is the default and prints nothing; each of the other two rules prints its own
    // word.
    if (options.tags != tunovo::TagRules::EveryForm)
        parts << (options.tags == tunovo::TagRules::WindowPasses ? u("window-tags")
                                                                 : u("keep-tags"));
    if (options.sungOrder)
        parts << u("sung-order");
    // An empty optional means no Chinese conversion and prints nothing; a set one prints "s" or
    // "t".
    if (options.script)
        parts << (*options.script == tunovo::ChineseScript::Simplified ? u("s") : u("t"));
    if (!options.phrasesFile.isEmpty())
        parts << u("phrases=") + QString::fromLatin1(options.phrasesFile.toPercentEncoding());
    if (options.convertKana)
        parts << u("kana");
    // Compared with a default-constructed TextFormat, so an encoding appears only when it was
    // changed, whatever the default is.
    if (options.format.encodingName != tunovo::TextFormat().encodingName)
        parts << u("encoding=") + QString::fromLatin1(options.format.encodingName);
    if (options.format.byteOrderMark)
        parts << u("bom");
    // Only LF is printed, so CR LF is the default that the first parses row relies on.
    if (options.format.lineEnd == tunovo::LineEnd::Lf)
        parts << u("lf");
    // Indexed by the Placement value, so this array must follow the enum's order; the OutputDir
    // slot is "out=" so that the folder can be appended to it.
    const char *placements[] = { "beside", "out=", "stdout", "in-place" };
    QString placement = QLatin1String(placements[int(options.placement)]);
    if (options.placement == Placement::OutputDir)
        placement += QString::fromLatin1(options.outputDir.toPercentEncoding());
    // Beside is the default placement and is left out.
    if (options.placement != Placement::Beside)
        parts << placement;
    if (options.force)
        parts << u("force");
    if (options.dryRun)
        parts << u("dry-run");
    if (options.quiet)
        parts << u("quiet");
    // The default job count is the ideal thread count, so it is printed only when it differs; rows
    // use values such as 999 and 1000 so that they are not hidden on a machine with that many
    // threads.
    if (options.jobs != QThread::idealThreadCount())
        parts << QStringLiteral("jobs=%1").arg(options.jobs);
    return parts.join(QLatin1Char(' '));
}

// The option as a command line gives it, with a value it accepts.
QList<QByteArray> given(OptionId id)
{
    // Builds the shortest argument list that sets this option to a value it accepts;
    // enforcesTheTablesRules_data joins these lists into rows.
    const OptionEntry &option = optionEntry(id);
    const QByteArray name = QByteArray("--") + option.name;
    switch (option.kind) {
    case ValueKind::None:
        return { name };
    case ValueKind::Word:
        // A Word option takes the first word of its space-separated completions, which
        // tableIsWellFormed requires to be nonempty for this kind.
        return { name, QByteArray(option.completions).split(' ').constFirst() };
    case ValueKind::Number:
        // "2" lies inside the 1 to 1024 range that the -j errors state.
        return { name, "2" };
    case ValueKind::File:
    case ValueKind::Folder:
        break;
    }
    // File and Folder values get a nonempty name, since an empty file or folder is refused.
    return { name, "out" };
}

// The long form as usage errors spell it, used to check that a message names an option.
QString longName(OptionId id)
{
    return u("--") + QLatin1String(optionEntry(id).name);
}

} // namespace

// Each _data slot fills the rows for the slot of the same name, and QtTest runs that slot once per
// row.
class TestCliOptions final : public QObject
{
    Q_OBJECT

private slots:
    void tableIsWellFormed();
    void parses_data();
    void parses();
    void refusesUsageErrors_data();
    void refusesUsageErrors();
    void enforcesTheTablesRules_data();
    void enforcesTheTablesRules();
    void decodesValuesInTheLocalesEncoding();
};

void TestCliOptions::tableIsWellFormed()
{
    // Names seen so far; finding a name already in the set means a duplicate.
    QSet<QString> longNames;
    QSet<char> shortNames;
    for (const OptionEntry &option : optionTable()) {
        const QString name = QLatin1String(option.name);
        // optionEntry(id) must return this very row, which ties each entry's place in the table to
        // its id.
        QVERIFY2(&optionEntry(option.id) == &option, qPrintable(name));
        QVERIFY2(!longNames.contains(name), qPrintable(name));
        longNames.insert(name);
        // A short name of 0 means the option has none, so it is not checked for duplicates.
        if (option.shortName != 0) {
            QVERIFY2(!shortNames.contains(option.shortName), qPrintable(name));
            shortNames.insert(option.shortName);
        }
        // A value name exists exactly when the option takes a value, and completions exist exactly
        // for Word options.
        QCOMPARE(option.valueName != nullptr, option.kind != ValueKind::None);
        QCOMPARE(QByteArray(option.completions).isEmpty(), option.kind != ValueKind::Word);
        // Help fits on one line of at most 72 characters; after the 28-column indent the docs test
        // finds in help, that keeps help lines within its 100-character limit.
        QVERIFY2(!QByteArray(option.help).contains('\n') && QByteArray(option.help).size() <= 72,
                 option.help);
        // Only --help and --version end the run instead of setting an option.
        QCOMPARE(option.apply == nullptr,
                 option.id == OptionId::Help || option.id == OptionId::Version);
        // Each inner vector is one need, met by any of the options it lists, as the "needs
        // -s/--simplified or -t/--traditional" messages show.
        for (const std::vector<OptionId> &need : option.needs) {
            QVERIFY2(!need.empty(), qPrintable(name));
            // Never itself, nor an option it cannot be combined with.
            for (const OptionId needed : need)
                QVERIFY2(
                    needed != option.id &&
                        (option.oneOf == OneOf::None || optionEntry(needed).oneOf != option.oneOf),
                    qPrintable(name));
        }
    }
    // Every OptionId has its entry; Version is the last of them.
    QCOMPARE(optionTable().size(), std::size_t(OptionId::Version) + 1);
    // Every name the shells offer must be one the command takes.
    for (OptionId id : { OptionId::FromEncoding, OptionId::Encoding }) {
        // Completion words are split on spaces; each must work both for decoding (--from-encoding)
        // and for encoding (--encoding).
        for (const QByteArray &name : QByteArray(optionEntry(id).completions).split(' ')) {
            QVERIFY2(QStringDecoder(name.constData()).isValid(), name.constData());
            QVERIFY2(QStringEncoder(name.constData()).isValid(), name.constData());
        }
    }
}

void TestCliOptions::parses_data()
{
    // Each row pairs arguments with the describe() string they must produce.
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QString>("expected");

    using Args = QList<QByteArray>;
    QTest::newRow("defaults: every tag form, beside, CR LF")
        << Args { "song.lrc" } << u("paths=song.lrc");
    // One dash group sets four flags, and the word after it is a path.
    QTest::newRow("compacted short options")
        << Args { "-rfqn", "Lyrics" } << u("paths=Lyrics recursive force dry-run quiet");
    // A value may follow the letter inside the same word.
    QTest::newRow("a short option's value in the same word")
        << Args { "-j999", "-oout", "a.lrc" } << u("paths=a.lrc out=out jobs=999");
    // A value-taking letter ends its group, and the next word becomes its value.
    QTest::newRow("a value after a compacted group")
        << Args { "-rj", "1000", "-fo", "out", "a" }
        << u("paths=a recursive out=out force jobs=1000");
    QTest::newRow("--name=value and --name value")
        << Args { "--eol=LF", "--encoding", "gbk", "--from-encoding=big5", "a" }
        << u("paths=a from=big5 encoding=gbk lf");
    // The word after -o is taken as its value even though it starts with a dash.
    QTest::newRow("a value that looks like an option")
        << Args { "-o", "-r", "a" } << u("paths=a out=-r");
    // After "--", every word is a path, a second "--" included.
    QTest::newRow("-- ends the options")
        << Args { "-q", "--", "-r", "--eol", "--" } << u("paths=-r,--eol,-- quiet");
    QTest::newRow("- is standard input") << Args { "-", "a" } << u("paths=-,a");
    QTest::newRow("--window-tags") << Args { "--window-tags", "a" } << u("paths=a window-tags");
    QTest::newRow("--keep-tags --sung-order")
        << Args { "--keep-tags", "--sung-order", "a" } << u("paths=a keep-tags sung-order");
    QTest::newRow("--in-place with --keep-tags and -f")
        << Args { "--keep-tags", "--in-place", "-f", "a" } << u("paths=a keep-tags in-place force");
    // describe() lists bom before stdout, whatever the order on the command line.
    QTest::newRow("--stdout --bom") << Args { "--stdout", "--bom", "a" } << u("paths=a bom stdout");
    QTest::newRow("-t --phrases FILE --convert-kana")
        << Args { "-t", "--phrases", "mine.txt", "--convert-kana", "a" }
        << u("paths=a t phrases=mine.txt kana");
    QTest::newRow("-s --phrases=FILE")
        << Args { "-s", "--phrases=p", "a" } << u("paths=a s phrases=p");
    // Repeating a flag is accepted, unlike a value option, which is refused when given twice.
    QTest::newRow("a flag twice is the flag once")
        << Args { "-r", "--recursive", "a" } << u("paths=a recursive");
    // Paths are the system's bytes, whatever the locale's encoding can decode.
    QTest::newRow("paths that are not UTF-8 stay bytes")
        << Args { "\xb8\xe8.lrc", "-o", "\xff\xfe", "--phrases", "\xa4\xa4", "-t", "\xe6\x98\xa5" }
        << u("paths=%B8%E8.lrc,%E6%98%A5 t phrases=%A4%A4 out=%FF%FE");
}

void TestCliOptions::parses()
{
    QFETCH(QList<QByteArray>, arguments);
    // A successful parse leaves both the usage error and the early output empty.
    const Parsed parsed = parse(arguments);
    QCOMPARE(parsed.usageError, QString());
    QCOMPARE(parsed.earlyOutput, QString());
    QTEST(describe(parsed.options), "expected");
}

void TestCliOptions::refusesUsageErrors_data()
{
    // Each row pairs arguments with the exact usage error they must produce.
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QString>("message");

    using Args = QList<QByteArray>;
    QTest::newRow("no paths") << Args { "-r" } << u("No paths given");
    QTest::newRow("an empty path") << Args { "" } << u("An empty path was given");
    QTest::newRow("standard input twice")
        << Args { "-", "-" } << u("- (standard input) can be given only once");
    QTest::newRow("unknown long option")
        << Args { "--frobnicate", "a" } << u("Unknown option \"--frobnicate\"");
    QTest::newRow("--all-tags was never released")
        << Args { "--all-tags", "a" } << u("Unknown option \"--all-tags\"");
    QTest::newRow("Qt's own options are not ours")
        << Args { "--help-all" } << u("Unknown option \"--help-all\"");
    QTest::newRow("an abbreviation is not an option")
        << Args { "--rec", "a" } << u("Unknown option \"--rec\"");
    // An unknown letter inside a group is reported alone, with one dash.
    QTest::newRow("unknown short option in a group")
        << Args { "-rx", "a" } << u("Unknown option \"-x\"");
    // A letter that is not ASCII cannot be shown on its own, so the message quotes the whole word,
    // decoded.
    QTest::newRow("a letter that is not ASCII, shown with its word")
        << Args { "-r\xe6\x98\xa5", "a" } << u("Unknown option in \"-r春\"");
    QTest::newRow("a flag with a value") << Args { "--bom=yes", "a" } << u("--bom takes no value");
    QTest::newRow("a value missing at the end")
        << Args { "a", "--eol" } << u("--eol needs a value (lf|crlf)");
    // The missing value is reported under the short name that was given.
    QTest::newRow("a short option's value missing")
        << Args { "a", "-rj" } << u("-j needs a value (N)");
    QTest::newRow("-s with -t") << Args { "-st", "a" }
                                << u("-s/--simplified and -t/--traditional cannot be combined");
    QTest::newRow("--window-tags with --keep-tags")
        << Args { "--window-tags", "--keep-tags", "a" }
        << u("--window-tags and --keep-tags cannot be combined");
    QTest::newRow("--in-place without --keep-tags")
        << Args { "--in-place", "-f", "a" } << u("--in-place needs --keep-tags");
    QTest::newRow("--in-place without -f")
        << Args { "--keep-tags", "--in-place", "a" } << u("--in-place needs -f/--force");
    QTest::newRow("-o with --stdout") << Args { "-o", "out", "--stdout", "a" }
                                      << u("-o/--output-dir and --stdout cannot be combined");
    QTest::newRow("--in-place with -o") << Args { "--keep-tags", "-f", "--in-place", "-oout", "a" }
                                        << u("-o/--output-dir and --in-place cannot be combined");
    // Only the conflict is reported here, although this row also lacks --keep-tags and -f.
    QTest::newRow("--stdout with --in-place, whatever else is missing")
        << Args { "--in-place", "--stdout", "a" }
        << u("--stdout and --in-place cannot be combined");
    // With all three placements present, a single conflict is reported: -o with --stdout.
    QTest::newRow("all three placements") << Args { "--in-place", "--stdout", "-o", "out", "a" }
                                          << u("-o/--output-dir and --stdout cannot be combined");
    QTest::newRow("--audio without -r")
        << Args { "--audio", "a" } << u("--audio needs -r/--recursive");
    // Both needs are unmet, yet the message names only --keep-tags.
    QTest::newRow("--in-place without either")
        << Args { "--in-place", "a" } << u("--in-place needs --keep-tags");
    QTest::newRow("-j twice") << Args { "-j1", "--jobs=2", "a" }
                              << u("-j/--jobs is given more than once");
    // "--output-dir=" gives the option an empty value, which is refused instead of being treated
    // as no value.
    QTest::newRow("-o with an empty folder")
        << Args { "--output-dir=", "a" } << u("-o/--output-dir needs a folder");
    QTest::newRow("a value option twice")
        << Args { "--eol", "lf", "--eol=crlf", "a" } << u("--eol is given more than once");
    QTest::newRow("unknown input encoding")
        << Args { "--from-encoding", "klingon", "a" } << u("Unknown input encoding \"klingon\"");
    QTest::newRow("unknown output encoding")
        << Args { "--encoding", "klingon", "a" } << u("Unknown output encoding \"klingon\"");
    QTest::newRow("--eol cr") << Args { "--eol", "cr", "a" }
                              << u("--eol takes lf or crlf, not \"cr\"");
    QTest::newRow("--eol in Chinese, decoded")
        << Args { "--eol", "\xe6\x98\xa5", "a" } << u("--eol takes lf or crlf, not \"春\"");
    // 0 and 1025 are refused, while 999 and 1000 pass in parses_data.
    QTest::newRow("-j 0") << Args { "-j", "0", "a" }
                          << u("-j/--jobs takes a number from 1 to 1024, not \"0\"");
    QTest::newRow("-j many") << Args { "-j1025", "a" }
                             << u("-j/--jobs takes a number from 1 to 1024, not \"1025\"");
    QTest::newRow("--phrases without a conversion")
        << Args { "--phrases", "p", "a" }
        << u("--phrases needs -s/--simplified or -t/--traditional");
    QTest::newRow("--convert-kana without a conversion")
        << Args { "--convert-kana", "a" }
        << u("--convert-kana needs -s/--simplified or -t/--traditional");
    QTest::newRow("--phrases with an empty file")
        << Args { "-t", "--phrases=", "a" } << u("--phrases needs a file");
}

void TestCliOptions::refusesUsageErrors()
{
    QFETCH(QList<QByteArray>, arguments);
    const Parsed parsed = parse(arguments);
    QTEST(parsed.usageError, "message");
    // A usage error produces no early output.
    QCOMPARE(parsed.earlyOutput, QString());
}

// Every need and exclusion in the table, driven through the parser: the rules that help and man
// page state are the ones the command enforces.
void TestCliOptions::enforcesTheTablesRules_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QStringList>("named"); // options the message must name; empty: no error

    // Counts rules visited. Each exclusion is reached once from each side, so the final total is 2
    // for -s/-t, 2 for the tag pair, 6 for the three placement pairs and 5 needs: 15.
    int rules = 0;
    for (const OptionEntry &option : optionTable()) {
        // What the option needs, each need met by its first choice.
        QList<QByteArray> needsMet = given(option.id);
        for (const std::vector<OptionId> &need : option.needs)
            needsMet += given(need.front());
        for (const OptionEntry *other : exclusionsOf(option)) {
            ++rules;
            // The option has all its needs met, so the added excluded option is the only possible
            // error; the message must name both options.
            QTest::addRow("--%s with --%s", option.name, other->name)
                << needsMet + given(other->id) + QList<QByteArray> { "a" }
                << QStringList { longName(option.id), longName(other->id) };
        }
        // For each need, that need alone is left unmet and the other needs are met with their
        // first choice.
        for (std::size_t index = 0; index < option.needs.size(); ++index) {
            ++rules;
            QList<QByteArray> unmet = given(option.id);
            // The message must name the option and every alternative that would meet the missing
            // need.
            QStringList named { longName(option.id) };
            for (std::size_t other = 0; other < option.needs.size(); ++other) {
                if (other != index)
                    unmet += given(option.needs[other].front());
            }
            for (const OptionId alternative : option.needs[index])
                named.append(longName(alternative));
            QTest::addRow("--%s without need %d", option.name, int(index))
                << unmet + QList<QByteArray> { "a" } << named;
            // Each alternative on its own completes the arguments; an empty name list means the
            // row must parse without error.
            for (const OptionId alternative : option.needs[index]) {
                QTest::addRow("--%s with --%s", option.name, optionEntry(alternative).name)
                    << unmet + given(alternative) + QList<QByteArray> { "a" } << QStringList();
            }
        }
    }
    // -s/-t, --window-tags/--keep-tags, three placements; --audio, --phrases, --convert-kana and
    // the two needs of --in-place.
    QCOMPARE(rules, 2 + 2 + 6 + 5);
}

void TestCliOptions::enforcesTheTablesRules()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QStringList, named);
    const Parsed parsed = parse(arguments);
    // An error is expected exactly when names are listed; only the presence of the names is
    // checked, so the rest of the wording may change.
    QCOMPARE(parsed.usageError.isEmpty(), named.isEmpty());
    for (const QString &name : named)
        QVERIFY2(parsed.usageError.contains(name), qPrintable(parsed.usageError + u(": ") + name));
}

// A value is shown in the user's own encoding: GB18030 bytes of 春 in a GB18030 locale.
void TestCliOptions::decodesValuesInTheLocalesEncoding()
{
    // Making the locale needs localedef, so the test is skipped where it cannot be found.
    if (localedefProgram().isEmpty())
        QSKIP("localedef (Debian package locales) is needed; scripts/install-deps.sh installs it");
    Parsed parsed;
    // parse() runs inside the callback so that it sees the locale underMadeLocale sets up; the
    // call must report success.
    QVERIFY(underMadeLocale(u("zh_CN"), u("GB18030"), [&parsed] {
        parsed = parse({ "--eol", "\xb4\xba", "song.lrc" });
    }));
    // The same message as the UTF-8 --eol row, although different bytes were given.
    QCOMPARE(parsed.usageError, u("--eol takes lf or crlf, not \"春\""));
}

// Provides main() without a GUI application; the .moc include is needed because Q_OBJECT is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_clioptions.moc"
