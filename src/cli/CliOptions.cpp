/*
 * Turns the command line into ParsedArguments in stages. scanArguments splits the words into
 * option values keyed by OptionId and into paths. parseArguments then answers --help or --version
 * before anything else is checked, rejects a valued option given twice, applies each option's last
 * value through its table entry, and checks the table's exclusions and needs. Paths are checked
 * last: none may be empty, at least one is needed, and "-" may appear only once. Each failure is
 * returned as a usage error, and the first one stops the parse.
 */
#include "CliOptions.h"

#include "OptionTable.h"

#include <QThread>

#include <algorithm>
#include <map>

namespace tunovo::cli {

namespace {

// Values in the order given; a flag gets an empty value each time it appears.
using GivenOptions = std::map<OptionId, QList<QByteArray>>;

// Reads the options and the paths.
Result<void> scanArguments(int argc, char *argv[], GivenOptions &given, QList<QByteArray> &paths)
{
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const QByteArray argument(argv[index]);
        // A lone "-" is standard input, not an empty group of letters, so it is a path like any
        // word after "--" or any word that does not start with '-'.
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
            // The length leaves out the "--". For "--eol=lf", equals is 5, so 3 bytes give "eol".
            // With no '=', a length of -1 takes the rest of the word.
            const QByteArray name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            const OptionEntry *option = findLongOption(name.toStdString());
            if (option == nullptr)
                return usageError(
                    QStringLiteral("Unknown option \"--%1\"").arg(argumentText(name)));
            if (option->kind == ValueKind::None) {
                if (equals >= 0)
                    return usageError(
                        QStringLiteral("--%1 takes no value").arg(argumentText(name)));
                // A flag is stored with an empty value so that its key marks it as given. A
                // repeated flag appends again, which parseArguments allows only for flags.
                given[option->id].append(QByteArray());
            } else if (equals >= 0) {
                given[option->id].append(argument.mid(equals + 1));
            } else if (index + 1 < argc) {
                // The next word is taken as the value even when it starts with '-'.
                given[option->id].append(QByteArray(argv[++index]));
            } else {
                return usageError(QStringLiteral("--%1 needs a value (%2)")
                                      .arg(argumentText(name), QLatin1String(option->valueName)));
            }
            continue;
        }

        // Short options compacted (-rf); a value is the rest of the word (-j2) or the next one.
        for (qsizetype at = 1; at < argument.size(); ++at) {
            const char letter = argument.at(at);
            const OptionEntry *option = findShortOption(letter);
            if (option == nullptr) {
                // A byte of 0x80 or more may be only part of a character in a multibyte encoding,
                // so the whole word is quoted instead of that byte.
                return usageError(
                    uchar(letter) < 0x80
                        ? QStringLiteral("Unknown option \"-%1\"").arg(QLatin1Char(letter))
                        : QStringLiteral("Unknown option in \"%1\"").arg(argumentText(argument)));
            }
            if (option->kind == ValueKind::None) {
                given[option->id].append(QByteArray());
                continue;
            }
            // For "-rj2", 'r' is recorded as a flag, then 'j' takes the rest of the word, "2". For
            // "-rj", 'j' takes the next word instead.
            if (at + 1 < argument.size())
                given[option->id].append(argument.mid(at + 1));
            else if (index + 1 < argc)
                given[option->id].append(QByteArray(argv[++index]));
            else
                return usageError(
                    QStringLiteral("-%1 needs a value (%2)")
                        .arg(QString(QLatin1Char(letter)), QLatin1String(option->valueName)));
            // An option with a value has used up the rest of the word, so no more letters are read
            // from it.
            break;
        }
    }
    return {};
}

// "-s/--simplified", or "--eol" for an option without a letter, as messages name an option.
QString messageName(const OptionEntry &option)
{
    // For an entry named "simplified" with letter 's', the "-s/" prepended below gives
    // "-s/--simplified".
    QString name = QLatin1String("--") + QLatin1String(option.name);
    if (option.shortName != 0)
        name.prepend(QLatin1Char('-') + QString(QLatin1Char(option.shortName)) + u'/');
    return name;
}

// The first rule of the table that the options given break, as a usage error; exclusions first,
// since with two placements or two scripts what either needs is beside the point.
Result<void> brokenRule(const GivenOptions &given)
{
    // given holds only options that appeared, so having a key means the option was given.
    const auto isGiven = [&given](OptionId id) { return given.count(id) != 0; };
    for (const auto &[id, values] : given) {
        const OptionEntry &option = optionEntry(id);
        // Every given option is visited, so an excluded pair is reported from whichever of its two
        // options comes first in the map's order of ids.
        for (const OptionEntry *other : exclusionsOf(option)) {
            if (isGiven(other->id))
                return usageError(QStringLiteral("%1 and %2 cannot be combined")
                                      .arg(messageName(option), messageName(*other)));
        }
    }
    for (const auto &[id, values] : given) {
        const OptionEntry &option = optionEntry(id);
        // Each entry of needs is a group of alternatives, and any one of them given satisfies it.
        // A missing group {A, B, C} is reported as "A, B or C".
        for (const std::vector<OptionId> &need : option.needs) {
            if (std::any_of(need.begin(), need.end(), isGiven))
                continue;
            QString names;
            for (std::size_t index = 0; index < need.size(); ++index) {
                if (index > 0)
                    names +=
                        index + 1 == need.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
                names += messageName(optionEntry(need[index]));
            }
            return usageError(QStringLiteral("%1 needs %2").arg(messageName(option), names));
        }
    }
    return {};
}

} // namespace

Result<ParsedArguments> parseArguments(int argc, char *argv[])
{
    ParsedArguments parsed;
    GivenOptions given;
    QList<QByteArray> paths;
    TUNOVO_TRY(scanArguments(argc, argv, given, paths));

    // Help and version are answered before duplicates, rules or paths are checked, so "--help"
    // alone succeeds with no paths.
    if (given.count(OptionId::Help) != 0) {
        parsed.earlyOutput = QString::fromStdString(helpText());
        return parsed;
    }
    if (given.count(OptionId::Version) != 0) {
        parsed.earlyOutput = QStringLiteral("tunovo-cli " TUNOVO_VERSION "\n");
        return parsed;
    }

    // An option given twice keeps its last value elsewhere; here it is more likely a slip.
    for (const auto &[id, values] : given) {
        const OptionEntry &option = optionEntry(id);
        // Repeating a flag only appends another empty value and changes nothing, so only options
        // with values are refused.
        if (values.size() > 1 && option.kind != ValueKind::None)
            return usageError(
                QStringLiteral("%1 is given more than once").arg(messageName(option)));
    }

    // This default is set before the options are applied, so a given -j value replaces it. qMax
    // keeps it at least 1.
    parsed.options.jobs = qMax(1, QThread::idealThreadCount());
    for (const auto &[id, values] : given)
        TUNOVO_TRY(optionEntry(id).apply(parsed.options, values.constLast()));
    // The rules are checked after every value is applied, so a bad value is reported before a
    // broken combination.
    TUNOVO_TRY(brokenRule(given));

    int standardInputs = 0;
    for (const QByteArray &path : paths) {
        if (path.isEmpty())
            return usageError(QStringLiteral("An empty path was given"));
        // The comparison counts as 1 for each "-", so a second "-" is caught after the loop.
        standardInputs += path == "-";
        parsed.options.paths.append(path);
    }
    if (parsed.options.paths.isEmpty())
        return usageError(QStringLiteral("No paths given"));
    if (standardInputs > 1)
        return usageError(QStringLiteral("- (standard input) can be given only once"));
    return parsed;
}

} // namespace tunovo::cli
