#pragma once

#include "text/Result.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace tunovo::cli {

struct CliOptions;

enum class OptionId {
    Recursive,
    Audio,
    FromEncoding,
    WindowTags,
    KeepTags,
    SungOrder,
    Translations,
    Simplified,
    Traditional,
    ConvertKana,
    Phrases,
    Encoding,
    Bom,
    Eol,
    OutputDir,
    Stdout,
    InPlace,
    Force,
    DryRun,
    Quiet,
    Jobs,
    Help,
    Version,
};

// What an option's value is, for the parser (paths stay bytes) and for the completions.
enum class ValueKind {
    None, // a flag
    Word, // one of the completions, or any name the option accepts
    Number,
    File,
    Folder,
};

// Options that exclude each other: of the options in one group, at most one may be given.
enum class OneOf { None, TagRemoval, Script, Placement };

// What an option needs besides itself: each inner list is one need, which any of its options meets.
using Needs = std::vector<std::vector<OptionId>>;

// Sets the option's effect in the options; a flag's value is empty. Fails with the usage error
// that the value makes.
using ApplyValue = Result<void> (*)(CliOptions &options, const QByteArray &value);

// One option of tunovo-cli, and what it does. The parser applies each option given through its
// entry and checks its needs and exclusions; --help, the man page's OPTIONS section and the shell
// completions are all made from this table, so none of them can tell another story.
struct OptionEntry
{
    OptionId id;
    const char *name; // long name, without "--"
    char shortName; // 0: none
    ValueKind kind;
    const char *valueName; // shown after the option; nullptr for a flag
    const char *help; // one line of --help
    const char *manText; // the man page's paragraph, in troff
    const char *completions; // values offered by the shells, separated by spaces; may be empty
    ApplyValue apply; // nullptr: the option ends the run with its own output (--help, --version)
    OneOf oneOf;
    Needs needs = {};
};

const std::vector<OptionEntry> &optionTable();

const OptionEntry &optionEntry(OptionId id);
const OptionEntry *findLongOption(const std::string &name);
const OptionEntry *findShortOption(char shortName);

// The other options of its OneOf group, in table order: those it cannot be combined with.
std::vector<const OptionEntry *> exclusionsOf(const OptionEntry &option);

// An argument's bytes decoded in the locale's encoding, for messages.
QString argumentText(const QByteArray &bytes);

// A usage error of the command (ErrorKind::InvalidArguments): it exits with 2.
Error usageError(const QString &reason);

// "-r, --recursive" or "--eol", as the help lists an option.
std::string optionLabel(const OptionEntry &option);

// The sentences that say what an option needs and what it cannot be combined with, made from the
// table ("Needs --keep-tags and -f. Cannot be combined with -o or --stdout."), each option named
// by nameOf; empty when it has no such rule.
std::string rulesText(const OptionEntry &option, std::string (*nameOf)(const OptionEntry &));

// An option's shortest name: "-r", or "--eol" for one without a letter.
std::string shortestName(const OptionEntry &option);

// The whole --help text, with a final line break.
std::string helpText();

} // namespace tunovo::cli
