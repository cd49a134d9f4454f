/*
 * Checks that what is generated from the option table agrees with the table and with parse(): the
 * help and version output, the man page, the bash, zsh and fish completion scripts, and the
 * example commands in the README and man page. Small helpers build sets of long and short names
 * from the table and sets of regex captures from generated text, and each test compares these sets
 * or searches for lines built from table entries. Generated files are read from TUNOVO_GENERATED
 * and the README from TUNOVO_SOURCE_DIR; an unreadable file reads as empty, and each test treats
 * that as a failure.
 */
#include "cli/OptionTable.h"

#include "CliArguments.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace tunovo::cli;

namespace {

// Every long name in the table, without dashes, for set comparison with captures.
QSet<QString> tableLongNames()
{
    QSet<QString> names;
    for (const OptionEntry &option : optionTable())
        names.insert(QLatin1String(option.name));
    return names;
}

// Every short letter in the table; entries whose short name is 0 are skipped.
QSet<QString> tableShortNames()
{
    QSet<QString> names;
    for (const OptionEntry &option : optionTable()) {
        if (option.shortName != 0)
            names.insert(QString(QLatin1Char(option.shortName)));
    }
    return names;
}

// Collects capture group 1 of every match with backslashes removed, so the man page's
// "output\-dir" becomes "output-dir".
QSet<QString> captures(const QString &text, const QString &pattern)
{
    QSet<QString> found;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        found.insert(it.next().captured(1).remove(QLatin1Char('\\')));
    return found;
}

QString readText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty string, which callers check with isEmpty.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The commands in a text's examples: lines that start with "tunovo-cli ", without comments.
QList<QList<QByteArray>> exampleCommands(const QString &text)
{
    QList<QList<QByteArray>> commands;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // The man page escapes hyphens as "\-", so these are unescaped before the command is
        // recognised.
        line = line.trimmed().replace(u("\\-"), u("-"));
        if (!line.startsWith(u("tunovo-cli ")))
            continue;
        // Everything from the first '#' onward is a comment and is dropped.
        line = line.section(QLatin1Char('#'), 0, 0);
        QList<QByteArray> words;
        // mid(1) drops the program name; each remaining word becomes UTF-8 bytes, as parse()
        // receives them.
        for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1))
            words.append(word.toUtf8());
        commands.append(words);
    }
    return commands;
}

} // namespace

// What is made from the option table: the help, the man page and the completions.
class TestCliDocs final : public QObject
{
    Q_OBJECT

private slots:
    void showsHelpAndVersion();
    void helpAndManPageStateTheTablesRules();
    void generatedFilesNameTheTablesOptions_data();
    void generatedFilesNameTheTablesOptions();
    void examplesParse_data();
    void examplesParse();
};

void TestCliDocs::showsHelpAndVersion()
{
    for (const QByteArray &help : { QByteArray("-h"), QByteArray("--help") }) {
        // Help wins over what else is wrong, as users ask for it to find out.
        const Parsed parsed = parse({ "-s", "-t", help });
        QCOMPARE(parsed.usageError, QString());
        QVERIFY(parsed.earlyOutput.startsWith(u("Usage: tunovo-cli [OPTION]... PATH...\n")));
        for (const OptionEntry &option : optionTable()) {
            // The option's label followed by its value name, as the help line shows it.
            QString line = QString::fromStdString(optionLabel(option));
            if (option.valueName != nullptr)
                line += QLatin1Char(' ') + QLatin1String(option.valueName);
            QVERIFY2(parsed.earlyOutput.contains(line), qPrintable(line));
            QVERIFY2(parsed.earlyOutput.contains(QLatin1String(option.help)), option.help);
        }
        // No line of the help output may be longer than 100 characters.
        for (const QString &line : parsed.earlyOutput.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 100, qPrintable(line));
        QVERIFY(!parsed.earlyOutput.contains(u("[mm:ss:xx]")));
    }
    for (const QByteArray &version : { QByteArray("-v"), QByteArray("--version") })
        QCOMPARE(parse({ version }).earlyOutput, u("tunovo-cli " TUNOVO_VERSION "\n"));
}

void TestCliDocs::helpAndManPageStateTheTablesRules()
{
    const QString help = parse({ "--help" }).earlyOutput;
    const QString manPage = readText(QStringLiteral(TUNOVO_GENERATED "/tunovo-cli.1"));
    QVERIFY(!manPage.isEmpty());
    int stated = 0;
    for (const OptionEntry &option : optionTable()) {
        // The rules text names options by their shortest names; an empty result means the option
        // has no rules to state.
        const QString rules = QString::fromStdString(rulesText(option, &shortestName));
        if (rules.isEmpty())
            continue;
        ++stated;
        // On the line below the option's own.
        QVERIFY2(help.contains(QLatin1String(option.help) + u("\n") + QString(28, u' ') + rules),
                 qPrintable(rules));
        // At the end of its paragraph, the names set in bold.
        QString manRules = rules;
        // Each option's shortest name, when followed by a space or a period, becomes \fB…\fR with
        // its hyphens escaped, as the man page writes it; the lookahead keeps a name from being
        // replaced inside a longer word.
        for (const OptionEntry &other : optionTable()) {
            const QString name = QString::fromStdString(shortestName(other));
            manRules.replace(QRegularExpression(QRegularExpression::escape(name) + u("(?=[ .])")),
                             u("\\fB") + QString(name).replace(u("-"), u("\\-")) + u("\\fR"));
        }
        // The rules end the option's paragraph, just before the next ".TP" item.
        QVERIFY2(manPage.contains(u(" ") + manRules + u("\n.TP\n")), qPrintable(manRules));
    }
    // Ten options state rules: -s, -t, --window-tags, --keep-tags, the three placements, --audio,
    // --phrases and --convert-kana.
    QCOMPARE(stated, 10);
    // No option's own prose says what the rules say.
    for (const OptionEntry &option : optionTable()) {
        // Prose must not state rules itself, so that rules are written only by the generated rules
        // text.
        for (const char *text : { option.help, option.manText }) {
            const QString prose = QLatin1String(text);
            QVERIFY2(!prose.contains(u("only with")) && !prose.contains(u("needs")) &&
                         !prose.startsWith(u("With ")) && !prose.contains(u("combined")),
                     text);
        }
    }
}

void TestCliDocs::generatedFilesNameTheTablesOptions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("longPattern");
    QTest::addColumn<QString>("shortPattern");

    const QString generated = QStringLiteral(TUNOVO_GENERATED);
    // The man page escapes hyphens and sets short options in bold, so its patterns differ from the
    // completion scripts' patterns.
    QTest::newRow("man page") << generated + u("/tunovo-cli.1")
                              << u(R"(\\-\\-([a-z](?:[a-z]|\\-)*))") << u(R"(\\fB\\-([a-z])\\fR)");
    QTest::newRow("bash") << generated + u("/completions/tunovo-cli")
                          << u(R"((?:^| )--([a-z][a-z-]*))") << u(R"((?:^| )-([a-z])(?= |$))");
    QTest::newRow("zsh") << generated + u("/completions/_tunovo-cli") << u(R"(--([a-z][a-z-]*))")
                         << u(R"(\{-([a-z])\+?,)");
    QTest::newRow("fish") << generated + u("/completions/tunovo-cli.fish")
                          << u(R"( -l ([a-z][a-z-]*))") << u(R"( -s ([a-z]) )");
}

// Each file made at build time names exactly the table's options; the man page's prose names no
// option that the table lacks.
void TestCliDocs::generatedFilesNameTheTablesOptions()
{
    QFETCH(QString, path);
    QFETCH(QString, longPattern);
    QFETCH(QString, shortPattern);
    QString text = readText(path);
    QVERIFY2(!text.isEmpty(), qPrintable(path));
    // For bash, only the word list offered after "-" is checked, so other words in the script do
    // not count as options.
    if (QTest::currentDataTag() == QByteArray("bash")) {
        // The words offered for "-", where the completion lists every option.
        const auto words = QRegularExpression(u("compgen -W '(-[^']*)'")).match(text);
        QVERIFY(words.hasMatch());
        text = words.captured(1);
    }
    // The whole man page may name only options from the table; then just its OPTIONS section, up
    // to the next ".SH", must name all of them.
    if (path.endsWith(u(".1"))) {
        QVERIFY2(captures(text, longPattern).subtract(tableLongNames()).isEmpty(),
                 qPrintable(
                     captures(text, longPattern).subtract(tableLongNames()).values().join(u(" "))));
        const qsizetype start = text.indexOf(u("\n.SH OPTIONS\n"));
        QVERIFY(start >= 0);
        // If no section follows, indexOf returns -1, the length is negative and mid() keeps the
        // rest of the text.
        text = text.mid(start, text.indexOf(u("\n.SH "), start + 1) - start);
    }
    // Equality in both directions: no option is missing and none is added.
    QCOMPARE(captures(text, longPattern), tableLongNames());
    QCOMPARE(captures(text, shortPattern), tableShortNames());
}

void TestCliDocs::examplesParse_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");

    const QString readme = readText(QStringLiteral(TUNOVO_SOURCE_DIR "/README.md"));
    const QString manPage = readText(QStringLiteral(TUNOVO_GENERATED "/tunovo-cli.1"));
    QVERIFY(!readme.isEmpty() && !manPage.isEmpty());
    // Options the prose names, as `--name`; the examples are parsed below.
    const QSet<QString> named = captures(readme, u(R"(`--([a-z][a-z-]*)`)"));
    // Requiring a known option checks that the pattern really matches the README's backticked
    // names.
    QVERIFY(named.contains(u("convert-kana")));
    QVERIFY2(QSet<QString>(named).subtract(tableLongNames()).isEmpty(),
             qPrintable(QSet<QString>(named).subtract(tableLongNames()).values().join(u(" "))));
    int row = 0;
    for (const QString &name : { u("README"), u("man page") }) {
        const auto commands = exampleCommands(name == u("README") ? readme : manPage);
        // At least three examples from each source, so a change of format that hides the examples
        // fails here instead of yielding no rows.
        QVERIFY2(commands.size() >= 3, qPrintable(name));
        for (const QList<QByteArray> &command : commands) {
            // Rows are numbered across both sources so that each tag is unique.
            QTest::addRow("%s %d: %s", qPrintable(name), ++row, command.join(' ').constData())
                << command;
        }
    }
}

void TestCliDocs::examplesParse()
{
    QFETCH(QList<QByteArray>, arguments);
    const Parsed parsed = parse(arguments);
    QCOMPARE(parsed.usageError, QString());
    // An example may print early output only when it asks for --help.
    QVERIFY(parsed.earlyOutput.isEmpty() || arguments.contains("--help"));
}

QTEST_GUILESS_MAIN(TestCliDocs)
#include "tst_clioptions_docs.moc"
