/*
 * Defines the command's single option table, plus the lookups, rule sentences and help screen
 * built on it. Each entry pairs an option's names, value kind and texts with a setter, an
 * exclusion group and the options it needs. A setter writes the parsed value into CliOptions and
 * returns a usage error for a bad value. Conflicts are not listed per option but derived: options
 * that share a group other than None exclude one another. rulesText turns needs and conflicts into
 * sentences with whatever name formatter it is given, so the help screen and the generated man
 * page state the same rules.
 */
#include "OptionTable.h"

#include "CliOptions.h"
#include "text/SystemText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdlib>

namespace tunovo::cli {

namespace {

// Names the parser accepts are any that Qt knows; these are the ones lyrics files use.
constexpr const char *encodingNames =
    "utf-8 gbk gb18030 big5 big5-hkscs utf-16le utf-16be utf-16 utf-32le utf-32be";

// One instantiation per flag member, matching the common setter signature; the value is ignored,
// so giving the flag twice simply sets it again.
template<bool CliOptions::*flag> Result<void> setFlag(CliOptions &options, const QByteArray &)
{
    options.*flag = true;
    return {};
}

// The chosen rule is a template argument, so --window-tags and --keep-tags each get a setter from
// the same code; setScript and setPlacement work the same way.
template<TagRules rules> Result<void> setTags(CliOptions &options, const QByteArray &)
{
    options.tags = rules;
    return {};
}

template<ChineseScript script> Result<void> setScript(CliOptions &options, const QByteArray &)
{
    options.script = script;
    return {};
}

template<Placement placement> Result<void> setPlacement(CliOptions &options, const QByteArray &)
{
    options.placement = placement;
    return {};
}

// Keeps the name, then asks Qt for a decoder; an unknown name yields a usage error that quotes the
// argument decoded in the system's encoding.
Result<void> setFromEncoding(CliOptions &options, const QByteArray &value)
{
    options.fromEncoding = value;
    if (!QStringDecoder(value.constData()).isValid())
        return usageError(QStringLiteral("Unknown input encoding \"%1\"").arg(argumentText(value)));
    return {};
}

Result<void> setTranslations(CliOptions &options, const QByteArray &value)
{
    // The words must match exactly, in lower case, unlike --eol, which ignores case.
    const QString choice = argumentText(value);
    if (choice == QLatin1String("both"))
        options.translations = TranslationChoice::Both;
    else if (choice == QLatin1String("original"))
        options.translations = TranslationChoice::Original;
    else if (choice == QLatin1String("translation"))
        options.translations = TranslationChoice::Translation;
    else
        return usageError(
            QStringLiteral("--translations takes both, original or translation, not \"%1\"")
                .arg(choice));
    return {};
}

Result<void> setPhrases(CliOptions &options, const QByteArray &value)
{
    options.phrasesFile = value;
    // An empty value, as from "--phrases=", is refused; the empty name is stored before the check.
    if (value.isEmpty())
        return usageError(QStringLiteral("--phrases needs a file"));
    return {};
}

// Same as setFromEncoding, but checked for an encoder, since this name is used for writing.
Result<void> setEncoding(CliOptions &options, const QByteArray &value)
{
    options.format.encodingName = value;
    if (!QStringEncoder(value.constData()).isValid())
        return usageError(
            QStringLiteral("Unknown output encoding \"%1\"").arg(argumentText(value)));
    return {};
}

Result<void> setByteOrderMark(CliOptions &options, const QByteArray &)
{
    options.format.byteOrderMark = true;
    return {};
}

Result<void> setLineEnd(CliOptions &options, const QByteArray &value)
{
    const QString eol = argumentText(value);
    // Case is ignored, so "CRLF" and "Lf" are accepted.
    if (eol.compare(QLatin1String("lf"), Qt::CaseInsensitive) == 0)
        options.format.lineEnd = LineEnd::Lf;
    else if (eol.compare(QLatin1String("crlf"), Qt::CaseInsensitive) == 0)
        options.format.lineEnd = LineEnd::CrLf;
    else
        return usageError(QStringLiteral("--eol takes lf or crlf, not \"%1\"").arg(eol));
    return {};
}

Result<void> setOutputDir(CliOptions &options, const QByteArray &value)
{
    // Choosing -o also sets the placement, which is why -o shares the Placement group with
    // --stdout and --in-place.
    options.placement = Placement::OutputDir;
    options.outputDir = value;
    if (value.isEmpty())
        return usageError(QStringLiteral("-o/--output-dir needs a folder"));
    return {};
}

Result<void> setJobs(CliOptions &options, const QByteArray &value)
{
    const QString jobs = argumentText(value);
    bool ok = false;
    // toInt fails on anything but an integer that fits an int; "0" parses but falls below the
    // range and "abc" fails to parse, and both give the same error.
    options.jobs = jobs.toInt(&ok);
    if (!ok || options.jobs < 1 || options.jobs > 1024)
        return usageError(
            QStringLiteral("-j/--jobs takes a number from 1 to 1024, not \"%1\"").arg(jobs));
    return {};
}

// Each of the options.
template<typename... Ids> Needs needsEach(Ids... ids)
{
    // Each id becomes a group of its own, so all are required: needsEach(KeepTags, Force) is
    // {{KeepTags}, {Force}} and reads "Needs --keep-tags and -f."
    return { { ids }... };
}

// Any one of the two.
Needs needsOneOf(OptionId one, OptionId other)
{
    // A single group of two alternatives: {{Simplified, Traditional}} reads "Needs -s or -t."
    return { { one, other } };
}

// Table order is the order of the help screen, the man page's option list and the completions. The
// fields run: id, long name, short letter (0 for none), value kind, value name, help line, man
// text in roff, completion words, setter, exclusion group, then the optional needs. Help and
// Version have a null setter.
const std::vector<OptionEntry> table = {
    { OptionId::Recursive, "recursive", 'r', ValueKind::None, nullptr,
      "Read every *.lrc file below each folder.",
      "Read every *.lrc file below each folder given (the extension in any case, in sorted "
      "order); hidden folders, symbolic links and the \\fB\\-o\\fR folder inside it are not "
      "followed.",
      "", &setFlag<&CliOptions::recursive>, OneOf::None },
    // Audio files named on the command line are always read; the option is for the walk.
    { OptionId::Audio, "audio", 0, ValueKind::None, nullptr,
      "Also read the lyrics inside the audio files below each folder.",
      "Also take the songs below each folder (by the extensions listed above) and read the "
      "lyrics in their tags. An audio file without lyrics is left out without a word; a "
      "song with an .lrc file of the same name beside it is read from that file instead. Audio "
      "files named as \\fIPATH\\fR are read for their lyrics without this option. Audio files are "
      "never written.",
      "", &setFlag<&CliOptions::audio>, OneOf::None, needsEach(OptionId::Recursive) },
    { OptionId::FromEncoding, "from-encoding", 0, ValueKind::Word, "NAME",
      "Read the input in NAME instead of detecting its encoding.",
      "Read the input in \\fINAME\\fR instead of detecting its encoding.", encodingNames,
      &setFromEncoding, OneOf::None },
    { OptionId::WindowTags, "window-tags", 0, ValueKind::None, nullptr,
      "Remove only what the window removes: [mm:ss] and [mm:ss.xx].",
      "Remove only what the Tunovo window removes: [mm:ss], then [mm:ss.xx], where any "
      "character may stand in place of the dot (so [mm:ss:xx] goes too). Without it every time "
      "tag goes: also [m:ss], [mm:ss.x], [mm:ss.xxx], minutes of more than two digits and "
      "enhanced LRC word tags <mm:ss.xx>. ID tags such as [ti:...] always stay.",
      "", &setTags<TagRules::WindowPasses>, OneOf::TagRemoval },
    { OptionId::KeepTags, "keep-tags", 0, ValueKind::None, nullptr,
      "Remove no tag; with --sung-order, keep one tag per line.",
      "Remove no tag. With \\fB\\-\\-sung\\-order\\fR, each line keeps the one tag it is written "
      "for.",
      "", &setTags<TagRules::Keep>, OneOf::TagRemoval },
    { OptionId::SungOrder, "sung-order", 0, ValueKind::None, nullptr,
      "Write each line once for each of its time tags, in time order.",
      "Write each line once for each time tag at its start, all in time order; equal times keep "
      "file order. Untimed lines before the first timed line stay on top; an untimed line after "
      "a timed one follows each copy of it. A file whose sung order would pass 100,000 lines or "
      "64 MiB of text fails, and the run goes on.",
      "", &setFlag<&CliOptions::sungOrder>, OneOf::None },
    { OptionId::Translations, "translations", 0, ValueKind::Word, "both|original|translation",
      "Of a line and its translation (same time tags), keep one or both.",
      "In a bilingual file a translation follows each line under the same time tags. "
      "\\fBboth\\fR (the default) keeps every line; \\fBoriginal\\fR keeps the first line of "
      "each run of lines with the same time tags and text, \\fBtranslation\\fR the second. Lines "
      "without such a partner stay, as do blank and untimed lines. It works with every tag "
      "option and with \\fB\\-\\-sung\\-order\\fR.",
      "both original translation", &setTranslations, OneOf::None },
    { OptionId::Simplified, "simplified", 's', ValueKind::None, nullptr,
      "Convert to Simplified Chinese.", "Convert to Simplified Chinese.", "",
      &setScript<ChineseScript::Simplified>, OneOf::Script },
    { OptionId::Traditional, "traditional", 't', ValueKind::None, nullptr,
      "Convert to Traditional Chinese.",
      "Convert to Traditional Chinese (Taiwan's standard forms).", "",
      &setScript<ChineseScript::Traditional>, OneOf::Script },
    // Both only change how a conversion is done; without one they would silently do nothing.
    { OptionId::ConvertKana, "convert-kana", 0, ValueKind::None, nullptr,
      "Also convert lines that hold Japanese kana.",
      "Also convert lines that hold Japanese kana. By default \\fB\\-s\\fR and \\fB\\-t\\fR leave "
      "such lines as they are, since kanji in the other script are wrong Japanese.",
      "", &setFlag<&CliOptions::convertKana>, OneOf::None,
      needsOneOf(OptionId::Simplified, OptionId::Traditional) },
    { OptionId::Phrases, "phrases", 0, ValueKind::File, "FILE",
      "Convert with your own phrases first: key<TAB>value lines in FILE.",
      "Convert with your own phrases before the built-in ones: \\fIFILE\\fR holds one phrase a "
      "line, the text to replace (at most 64 characters, no time tag), a tab, and its "
      "replacement, in UTF\\-8; lines starting with # are comments. Going from the left, where "
      "one of your phrases and a built-in one start at the same place, the longest of yours wins; "
      "a phrase of yours that starts inside a built-in phrase already taken is not seen. The file "
      "may hold up to 2 MiB.",
      "", &setPhrases, OneOf::None, needsOneOf(OptionId::Simplified, OptionId::Traditional) },
    { OptionId::Encoding, "encoding", 0, ValueKind::Word, "NAME",
      "Write in NAME (gbk, big5, utf-16le, ...) instead of the system's.",
      "Write in \\fINAME\\fR: utf\\-8, gbk, gb18030, big5, utf\\-16le and any other name Qt "
      "knows; by default the system's encoding. A file with a character the encoding cannot hold "
      "fails and nothing is written for it.",
      encodingNames, &setEncoding, OneOf::None },
    { OptionId::Bom, "bom", 0, ValueKind::None, nullptr, "Write a byte-order mark.",
      "Write a byte-order mark.", "", &setByteOrderMark, OneOf::None },
    { OptionId::Eol, "eol", 0, ValueKind::Word, "lf|crlf", "Line ends: lf or crlf (default).",
      "Line ends: LF, or CR LF (the default).", "lf crlf", &setLineEnd, OneOf::None },
    { OptionId::OutputDir, "output-dir", 'o', ValueKind::Folder, "DIR",
      "Write into DIR, mirroring the folders below each folder given.",
      "Write into \\fIDIR\\fR, mirroring the folders below each folder given.", "", &setOutputDir,
      OneOf::Placement },
    { OptionId::Stdout, "stdout", 0, ValueKind::None, nullptr,
      "Write every text to standard output.",
      "Write every text to standard output, in input order.", "", &setPlacement<Placement::Stdout>,
      OneOf::Placement },
    // Every input is an existing file that --in-place replaces, so it always needs -f.
    { OptionId::InPlace, "in-place", 0, ValueKind::None, nullptr,
      "Replace each input with its own output.",
      "Replace each input with its own output. A text that could not be decoded without loss, "
      "that a zero byte ended with more bytes after it, or whose encoding was a guess is not "
      "replaced. The replacement is a new file with the old one's permissions, ACL and extended "
      "attributes; another hard link to the old file keeps the old text.",
      "", &setPlacement<Placement::InPlace>, OneOf::Placement,
      needsEach(OptionId::KeepTags, OptionId::Force) },
    { OptionId::Force, "force", 'f', ValueKind::None, nullptr, "Replace existing outputs.",
      "Replace existing outputs.", "", &setFlag<&CliOptions::force>, OneOf::None },
    { OptionId::DryRun, "dry-run", 'n', ValueKind::None, nullptr,
      "Show what would be written; write nothing.", "Show what would be written; write nothing.",
      "", &setFlag<&CliOptions::dryRun>, OneOf::None },
    { OptionId::Quiet, "quiet", 'q', ValueKind::None, nullptr, "No progress bar and no summary.",
      "No progress bar and no summary line.", "", &setFlag<&CliOptions::quiet>, OneOf::None },
    { OptionId::Jobs, "jobs", 'j', ValueKind::Number, "N",
      "Files processed at once (default: every core).",
      "Process \\fIN\\fR files at once (default: every core). Messages and output keep input "
      "order.",
      "", &setJobs, OneOf::None },
    { OptionId::Help, "help", 'h', ValueKind::None, nullptr, "Show this help.",
      "Show the options and end.", "", nullptr, OneOf::None },
    { OptionId::Version, "version", 'v', ValueKind::None, nullptr, "Show the version.",
      "Show the version and end.", "", nullptr, OneOf::None },
};

// "a", "a or b", "a, b or c".
std::string listed(const std::vector<std::string> &names, const char *lastJoin)
{
    // The last join goes only before the final name: {"a","b","c"} with " or " gives "a, b or c",
    // a single name gives itself, and none gives an empty string.
    std::string text;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (index > 0)
            text += index + 1 == names.size() ? lastJoin : ", ";
        text += names[index];
    }
    return text;
}

} // namespace

Error usageError(const QString &reason)
{
    return { ErrorKind::InvalidArguments, {}, reason };
}

QString argumentText(const QByteArray &bytes)
{
    // Command-line bytes are decoded with the system's encoding, so messages quote arguments as
    // text.
    return decodeSystemText(bytes, systemEncodingName());
}

const std::vector<OptionEntry> &optionTable()
{
    return table;
}

const OptionEntry &optionEntry(OptionId id)
{
    // A linear search over the small static table; a missing id ends the process instead of
    // returning, so callers always get a valid reference.
    const auto found = std::find_if(table.begin(), table.end(),
                                    [id](const OptionEntry &option) { return option.id == id; });
    // tst_clioptions checks that every OptionId has its entry.
    if (found == table.end())
        std::abort();
    return *found;
}

const OptionEntry *findLongOption(const std::string &name)
{
    // The name is compared as stored, without leading dashes.
    const auto found = std::find_if(table.begin(), table.end(), [&name](const OptionEntry &option) {
        return option.name == name;
    });
    return found == table.end() ? nullptr : &*found;
}

const OptionEntry *findShortOption(char shortName)
{
    // Entries without a short letter store 0, so a lookup of 0 would otherwise return the first of
    // them.
    if (shortName == 0)
        return nullptr;
    const auto found =
        std::find_if(table.begin(), table.end(), [shortName](const OptionEntry &option) {
            return option.shortName == shortName;
        });
    return found == table.end() ? nullptr : &*found;
}

std::vector<const OptionEntry *> exclusionsOf(const OptionEntry &option)
{
    std::vector<const OptionEntry *> others;
    // Group None means no group; without this early return, every option outside a group would
    // exclude every other.
    if (option.oneOf == OneOf::None)
        return others;
    // The other members come in table order: for --stdout, -o and then --in-place.
    for (const OptionEntry &other : table) {
        if (other.oneOf == option.oneOf && other.id != option.id)
            others.push_back(&other);
    }
    return others;
}

std::string optionLabel(const OptionEntry &option)
{
    // "-r, --recursive", or just "--audio" when there is no letter.
    std::string label;
    if (option.shortName != 0)
        label = std::string("-") + option.shortName + ", ";
    return label + "--" + option.name;
}

std::string shortestName(const OptionEntry &option)
{
    return option.shortName != 0 ? std::string("-") + option.shortName
                                 : std::string("--") + option.name;
}

// Each needs group becomes its alternatives joined by " or ", the groups are joined by " and ",
// and the exclusions are joined by " or ". With shortestName, --in-place gives "Needs --keep-tags
// and -f. Cannot be combined with -o or --stdout." An option with neither gives an empty string,
// which callers test before printing.
std::string rulesText(const OptionEntry &option, std::string (*nameOf)(const OptionEntry &))
{
    std::vector<std::string> needs;
    for (const std::vector<OptionId> &need : option.needs) {
        std::vector<std::string> alternatives;
        for (const OptionId id : need)
            alternatives.push_back(nameOf(optionEntry(id)));
        needs.push_back(listed(alternatives, " or "));
    }
    std::vector<std::string> exclusions;
    for (const OptionEntry *other : exclusionsOf(option))
        exclusions.push_back(nameOf(*other));

    std::string text;
    if (!needs.empty())
        text = "Needs " + listed(needs, " and ") + ".";
    if (!exclusions.empty())
        text += (text.empty() ? "" : " ") + std::string("Cannot be combined with ") +
            listed(exclusions, " or ") + ".";
    return text;
}

std::string helpText()
{
    // The usage lines are fixed text; the option lines below come from the table.
    std::string text =
        "Usage: tunovo-cli [OPTION]... PATH...\n"
        "Removes the time tags from LRC lyrics files, converts them between Simplified and\n"
        "Traditional Chinese and writes them as text, file by file or whole folders at a time.\n"
        "Each output goes beside its input (.txt, or .lrc with --keep-tags) unless -o, --stdout\n"
        "or --in-place says otherwise; an existing file is only replaced with -f.\n"
        "Every time tag is removed ([mm:ss], [mm:ss.xx], [m:ss], [mm:ss.xxx], <mm:ss.xx> word\n"
        "tags and the like); ID tags such as [ti:...] stay.\n"
        "\n"
        "Options:\n";
    // Width in characters of the name column; help text starts here.
    constexpr std::size_t column = 28;
    for (const OptionEntry &option : table) {
        // Long options line up whether or not they have a short name.
        std::string left =
            "  " + std::string(option.shortName != 0 ? "" : "    ") + optionLabel(option);
        if (option.valueName != nullptr)
            left += std::string(" ") + option.valueName;
        // The +2 keeps at least two spaces before the help, and a longer label puts the help on
        // the next line at the column: "  -o, --output-dir DIR" is 22 characters and is padded to
        // 28, while "      --translations both|original|translation" wraps.
        if (left.size() + 2 > column)
            left += "\n" + std::string(column, ' ');
        else
            left.resize(column, ' ');
        text += left + option.help + "\n";
        const std::string rules = rulesText(option, &shortestName);
        // Needs and exclusions get a line of their own under the help, at the same column.
        if (!rules.empty())
            text += std::string(column, ' ') + rules + "\n";
    }
    text += "\n"
            "Arguments:\n"
            "  PATH...                   Lyrics files, audio files (their lyrics), folders\n"
            "                            (with -r), or - for standard input to standard\n"
            "                            output.\n"
            "\n"
            "Exit status: 0 every file written, 1 a file failed or was skipped, 2 usage error.\n";
    return text;
}

} // namespace tunovo::cli
