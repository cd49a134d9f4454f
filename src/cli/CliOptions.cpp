#include "CliOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

namespace tunovo::cli {

namespace {

const QString description = QStringLiteral(
    "Removes the time tags from LRC lyrics files, converts them between Simplified and "
    "Traditional Chinese and writes them as text, file by file or whole folders at a time.\n"
    "Each output goes beside its input (.txt, or .lrc with --keep-tags) unless -o, --stdout or "
    "--in-place says otherwise; an existing file is only replaced with --force.\n"
    "Exit codes: 0 every file written, 1 a file failed or was skipped, 2 usage error.");

} // namespace

ParsedArguments parseArguments(int argc, char *argv[])
{
    ParsedArguments parsed;
    CliOptions &options = parsed.options;

    // Latin-1 maps every byte to one character and back, so paths survive the parser unchanged.
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLatin1(argv[index]));

    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption recursive({ QStringLiteral("r"), QStringLiteral("recursive") },
                                       QStringLiteral("Read every *.lrc file below each folder."));
    const QCommandLineOption fromEncoding(
        QStringLiteral("from-encoding"),
        QStringLiteral("Read the input in <name> instead of detecting its encoding."),
        QStringLiteral("name"));
    const QCommandLineOption allTags(
        QStringLiteral("all-tags"),
        QStringLiteral("Also remove [m:ss], [mm:ss.xxx], [mm:ss:xx] and <mm:ss.xx> word tags."));
    const QCommandLineOption sungOrder(
        QStringLiteral("sung-order"),
        QStringLiteral("Write each line once for each of its time tags, in time order."));
    const QCommandLineOption keepTags(QStringLiteral("keep-tags"),
                                      QStringLiteral("Remove no tag; with --sung-order, keep one "
                                                     "tag per line."));
    const QCommandLineOption simplified({ QStringLiteral("s"), QStringLiteral("simplified") },
                                        QStringLiteral("Convert to Simplified Chinese."));
    const QCommandLineOption traditional({ QStringLiteral("t"), QStringLiteral("traditional") },
                                         QStringLiteral("Convert to Traditional Chinese."));
    const QCommandLineOption encoding(
        QStringLiteral("encoding"),
        QStringLiteral("Write in <name> (utf-8, gbk, gb18030, big5, utf-16le, ...); default: the "
                       "system's encoding."),
        QStringLiteral("name"));
    const QCommandLineOption bom(QStringLiteral("bom"), QStringLiteral("Write a byte-order mark."));
    const QCommandLineOption eol(QStringLiteral("eol"),
                                 QStringLiteral("Line ends: lf or crlf (default)."),
                                 QStringLiteral("lf|crlf"));
    const QCommandLineOption outputDir(
        { QStringLiteral("o"), QStringLiteral("output-dir") },
        QStringLiteral("Write into <dir>, mirroring the folders below each folder given."),
        QStringLiteral("dir"));
    const QCommandLineOption toStdout(QStringLiteral("stdout"),
                                      QStringLiteral("Write every text to standard output."));
    const QCommandLineOption inPlace(
        QStringLiteral("in-place"),
        QStringLiteral("Replace each input (only with --keep-tags; needs --force)."));
    const QCommandLineOption force({ QStringLiteral("f"), QStringLiteral("force") },
                                   QStringLiteral("Replace existing outputs."));
    const QCommandLineOption dryRun({ QStringLiteral("n"), QStringLiteral("dry-run") },
                                    QStringLiteral("Show what would be written; write nothing."));
    const QCommandLineOption quiet({ QStringLiteral("q"), QStringLiteral("quiet") },
                                   QStringLiteral("No progress bar and no summary."));
    const QCommandLineOption jobs({ QStringLiteral("j"), QStringLiteral("jobs") },
                                  QStringLiteral("Files processed at once (default: every core)."),
                                  QStringLiteral("n"));
    parser.addOptions({ recursive, fromEncoding, allTags, sungOrder, keepTags, simplified,
                        traditional, encoding, bom, eol, outputDir, toStdout, inPlace, force,
                        dryRun, quiet, jobs });
    parser.addPositionalArgument(QStringLiteral("paths"),
                                 QStringLiteral("Lyrics files, folders (with -r), or - for "
                                                "standard input to standard output."),
                                 QStringLiteral("PATH..."));

    if (!parser.parse(arguments)) {
        parsed.usageError = parser.errorText();
        return parsed;
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        parsed.earlyOutput = parser.helpText();
        return parsed;
    }
    if (parser.isSet(versionOption)) {
        parsed.earlyOutput = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                           QCoreApplication::applicationVersion());
        return parsed;
    }

    auto fail = [&parsed](const QString &message) {
        parsed.usageError = message;
        return parsed;
    };
    // An option given twice keeps its last value elsewhere; here it is more likely a slip.
    for (const QCommandLineOption *option : { &fromEncoding, &encoding, &eol, &outputDir, &jobs }) {
        if (parser.values(*option).size() > 1)
            return fail(QStringLiteral("--%1 is given more than once").arg(option->names().last()));
    }

    options.recursive = parser.isSet(recursive);
    if (parser.isSet(fromEncoding)) {
        options.fromEncoding = parser.value(fromEncoding).toLatin1();
        if (!QStringDecoder(options.fromEncoding.constData()).isValid())
            return fail(
                QStringLiteral("Unknown input encoding \"%1\"").arg(parser.value(fromEncoding)));
    }

    if (parser.isSet(allTags) && parser.isSet(keepTags))
        return fail(QStringLiteral("--all-tags and --keep-tags cannot be combined"));
    options.tags = parser.isSet(allTags) ? TagMode::All
        : parser.isSet(keepTags)         ? TagMode::Keep
                                         : TagMode::Window;
    options.sungOrder = parser.isSet(sungOrder);

    if (parser.isSet(simplified) && parser.isSet(traditional))
        return fail(QStringLiteral("-s/--simplified and -t/--traditional cannot be combined"));
    if (parser.isSet(simplified))
        options.script = ChineseScript::Simplified;
    else if (parser.isSet(traditional))
        options.script = ChineseScript::Traditional;

    if (parser.isSet(encoding)) {
        options.format.encodingName = parser.value(encoding).toLatin1();
        if (!QStringEncoder(options.format.encodingName.constData()).isValid())
            return fail(
                QStringLiteral("Unknown output encoding \"%1\"").arg(parser.value(encoding)));
    }
    options.format.byteOrderMark = parser.isSet(bom);
    if (parser.isSet(eol)) {
        const QString value = parser.value(eol).toLower();
        if (value == QLatin1String("lf"))
            options.format.lineEnd = LineEnd::Lf;
        else if (value == QLatin1String("crlf"))
            options.format.lineEnd = LineEnd::CrLf;
        else
            return fail(
                QStringLiteral("--eol takes lf or crlf, not \"%1\"").arg(parser.value(eol)));
    }

    const int placements =
        int(parser.isSet(outputDir)) + int(parser.isSet(toStdout)) + int(parser.isSet(inPlace));
    if (placements > 1)
        return fail(QStringLiteral("Only one of -o/--output-dir, --stdout and --in-place can be "
                                   "given"));
    if (parser.isSet(inPlace) && options.tags != TagMode::Keep)
        return fail(QStringLiteral("--in-place needs --keep-tags"));
    if (parser.isSet(outputDir)) {
        options.placement = Placement::OutputDir;
        options.outputDir = parser.value(outputDir).toLatin1();
        if (options.outputDir.isEmpty())
            return fail(QStringLiteral("-o/--output-dir needs a folder"));
    } else if (parser.isSet(toStdout)) {
        options.placement = Placement::Stdout;
    } else if (parser.isSet(inPlace)) {
        options.placement = Placement::InPlace;
    }

    options.force = parser.isSet(force);
    options.dryRun = parser.isSet(dryRun);
    options.quiet = parser.isSet(quiet);
    options.jobs = QThread::idealThreadCount();
    if (parser.isSet(jobs)) {
        bool ok = false;
        options.jobs = parser.value(jobs).toInt(&ok);
        if (!ok || options.jobs < 1 || options.jobs > 1024)
            return fail(QStringLiteral("-j/--jobs takes a number from 1 to 1024, not \"%1\"")
                            .arg(parser.value(jobs)));
    }
    options.jobs = qMax(1, options.jobs);

    int standardInputs = 0;
    for (const QString &path : parser.positionalArguments()) {
        if (path.isEmpty())
            return fail(QStringLiteral("An empty path was given"));
        standardInputs += path == QLatin1String("-");
        options.paths.append(path.toLatin1());
    }
    if (options.paths.isEmpty())
        return fail(QStringLiteral("No paths given"));
    if (standardInputs > 1)
        return fail(QStringLiteral("- (standard input) can be given only once"));
    return parsed;
}

} // namespace tunovo::cli
