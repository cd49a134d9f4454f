#include "CliOptions.h"

#include "OptionTable.h"
#include "text/SystemText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

#include <map>

namespace tunovo::cli {

namespace {

// Values in the order given; a flag gets an empty value each time it appears.
using GivenOptions = std::map<OptionId, QList<QByteArray>>;

QString decoded(const QByteArray &bytes)
{
    return decodeSystemText(bytes, systemEncodingName());
}

// Reads the options and the paths; returns a usage error, or an empty string.
QString scanArguments(int argc, char *argv[], GivenOptions &given, QList<QByteArray> &paths)
{
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const QByteArray argument(argv[index]);
        if (optionsEnded || argument == "-" || !argument.startsWith('-')) {
            paths.append(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        if (argument.startsWith("--")) {
            const qsizetype equals = argument.indexOf('=');
            const QByteArray name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            const OptionEntry *option = findLongOption(name.toStdString());
            if (option == nullptr)
                return QStringLiteral("Unknown option \"--%1\"").arg(decoded(name));
            if (option->kind == ValueKind::None) {
                if (equals >= 0)
                    return QStringLiteral("--%1 takes no value").arg(decoded(name));
                given[option->id].append(QByteArray());
            } else if (equals >= 0) {
                given[option->id].append(argument.mid(equals + 1));
            } else if (index + 1 < argc) {
                given[option->id].append(QByteArray(argv[++index]));
            } else {
                return QStringLiteral("--%1 needs a value (%2)")
                    .arg(decoded(name), QLatin1String(option->valueName));
            }
            continue;
        }

        // Short options compacted (-rf); a value is the rest of the word (-j2) or the next one.
        for (qsizetype at = 1; at < argument.size(); ++at) {
            const char letter = argument.at(at);
            const OptionEntry *option = findShortOption(letter);
            if (option == nullptr) {
                return uchar(letter) < 0x80
                    ? QStringLiteral("Unknown option \"-%1\"").arg(QLatin1Char(letter))
                    : QStringLiteral("Unknown option in \"%1\"").arg(decoded(argument));
            }
            if (option->kind == ValueKind::None) {
                given[option->id].append(QByteArray());
                continue;
            }
            if (at + 1 < argument.size())
                given[option->id].append(argument.mid(at + 1));
            else if (index + 1 < argc)
                given[option->id].append(QByteArray(argv[++index]));
            else
                return QStringLiteral("-%1 needs a value (%2)")
                    .arg(QString(QLatin1Char(letter)), QLatin1String(option->valueName));
            break;
        }
    }
    return {};
}

} // namespace

ParsedArguments parseArguments(int argc, char *argv[])
{
    ParsedArguments parsed;
    CliOptions &options = parsed.options;
    auto fail = [&parsed](const QString &message) {
        parsed.usageError = message;
        return parsed;
    };

    GivenOptions given;
    QList<QByteArray> paths;
    const QString scanError = scanArguments(argc, argv, given, paths);
    if (!scanError.isEmpty())
        return fail(scanError);
    const auto isSet = [&given](OptionId id) { return given.count(id) != 0; };
    const auto value = [&given](OptionId id) { return given.at(id).constLast(); };

    if (isSet(OptionId::Help)) {
        parsed.earlyOutput = QString::fromStdString(helpText());
        return parsed;
    }
    if (isSet(OptionId::Version)) {
        parsed.earlyOutput = QStringLiteral("tunovo-cli " TUNOVO_VERSION "\n");
        return parsed;
    }

    // An option given twice keeps its last value elsewhere; here it is more likely a slip.
    for (const auto &[id, values] : given) {
        const OptionEntry &option = optionEntry(id);
        if (values.size() > 1 && option.kind != ValueKind::None)
            return fail(
                QStringLiteral("--%1 is given more than once").arg(QLatin1String(option.name)));
    }

    options.recursive = isSet(OptionId::Recursive);
    // Audio files named on the command line are always read; the option is for the walk.
    if (isSet(OptionId::Audio) && !options.recursive)
        return fail(QStringLiteral("--audio needs -r"));
    options.audio = isSet(OptionId::Audio);
    if (isSet(OptionId::FromEncoding)) {
        options.fromEncoding = value(OptionId::FromEncoding);
        if (!QStringDecoder(options.fromEncoding.constData()).isValid())
            return fail(
                QStringLiteral("Unknown input encoding \"%1\"").arg(decoded(options.fromEncoding)));
    }

    if (isSet(OptionId::WindowTags) && isSet(OptionId::KeepTags))
        return fail(QStringLiteral("--window-tags and --keep-tags cannot be combined"));
    options.tags = isSet(OptionId::WindowTags) ? TagMode::Window
        : isSet(OptionId::KeepTags)            ? TagMode::Keep
                                               : TagMode::All;
    options.sungOrder = isSet(OptionId::SungOrder);
    if (isSet(OptionId::Translations)) {
        const QString choice = decoded(value(OptionId::Translations));
        if (choice == QLatin1String("original"))
            options.translations = TranslationChoice::Original;
        else if (choice == QLatin1String("translation"))
            options.translations = TranslationChoice::Translation;
        else if (choice != QLatin1String("both"))
            return fail(
                QStringLiteral("--translations takes both, original or translation, not \"%1\"")
                    .arg(choice));
    }

    if (isSet(OptionId::Simplified) && isSet(OptionId::Traditional))
        return fail(QStringLiteral("-s/--simplified and -t/--traditional cannot be combined"));
    if (isSet(OptionId::Simplified))
        options.script = ChineseScript::Simplified;
    else if (isSet(OptionId::Traditional))
        options.script = ChineseScript::Traditional;
    // Both only change how a conversion is done; without one they would silently do nothing.
    if (!options.script && (isSet(OptionId::Phrases) || isSet(OptionId::ConvertKana)))
        return fail(QStringLiteral("--phrases and --convert-kana need -s or -t"));
    if (isSet(OptionId::Phrases)) {
        options.phrasesFile = value(OptionId::Phrases);
        if (options.phrasesFile.isEmpty())
            return fail(QStringLiteral("--phrases needs a file"));
    }
    options.convertKana = isSet(OptionId::ConvertKana);

    if (isSet(OptionId::Encoding)) {
        options.format.encodingName = value(OptionId::Encoding);
        if (!QStringEncoder(options.format.encodingName.constData()).isValid())
            return fail(QStringLiteral("Unknown output encoding \"%1\"")
                            .arg(decoded(options.format.encodingName)));
    }
    options.format.byteOrderMark = isSet(OptionId::Bom);
    if (isSet(OptionId::Eol)) {
        const QString eol = decoded(value(OptionId::Eol));
        if (eol.compare(QLatin1String("lf"), Qt::CaseInsensitive) == 0)
            options.format.lineEnd = LineEnd::Lf;
        else if (eol.compare(QLatin1String("crlf"), Qt::CaseInsensitive) == 0)
            options.format.lineEnd = LineEnd::CrLf;
        else
            return fail(QStringLiteral("--eol takes lf or crlf, not \"%1\"").arg(eol));
    }

    const int placements = int(isSet(OptionId::OutputDir)) + int(isSet(OptionId::Stdout)) +
        int(isSet(OptionId::InPlace));
    if (placements > 1)
        return fail(QStringLiteral("Only one of -o/--output-dir, --stdout and --in-place can be "
                                   "given"));
    if (isSet(OptionId::InPlace) && options.tags != TagMode::Keep)
        return fail(QStringLiteral("--in-place needs --keep-tags"));
    // Every input is an existing file that --in-place replaces, so it always needs -f.
    if (isSet(OptionId::InPlace) && !isSet(OptionId::Force))
        return fail(QStringLiteral("--in-place needs -f/--force"));
    if (isSet(OptionId::OutputDir)) {
        options.placement = Placement::OutputDir;
        options.outputDir = value(OptionId::OutputDir);
        if (options.outputDir.isEmpty())
            return fail(QStringLiteral("-o/--output-dir needs a folder"));
    } else if (isSet(OptionId::Stdout)) {
        options.placement = Placement::Stdout;
    } else if (isSet(OptionId::InPlace)) {
        options.placement = Placement::InPlace;
    }

    options.force = isSet(OptionId::Force);
    options.dryRun = isSet(OptionId::DryRun);
    options.quiet = isSet(OptionId::Quiet);
    options.jobs = qMax(1, QThread::idealThreadCount());
    if (isSet(OptionId::Jobs)) {
        const QString jobs = decoded(value(OptionId::Jobs));
        bool ok = false;
        options.jobs = jobs.toInt(&ok);
        if (!ok || options.jobs < 1 || options.jobs > 1024)
            return fail(
                QStringLiteral("-j/--jobs takes a number from 1 to 1024, not \"%1\"").arg(jobs));
    }

    int standardInputs = 0;
    for (const QByteArray &path : paths) {
        if (path.isEmpty())
            return fail(QStringLiteral("An empty path was given"));
        standardInputs += path == "-";
        options.paths.append(path);
    }
    if (options.paths.isEmpty())
        return fail(QStringLiteral("No paths given"));
    if (standardInputs > 1)
        return fail(QStringLiteral("- (standard input) can be given only once"));
    return parsed;
}

} // namespace tunovo::cli
