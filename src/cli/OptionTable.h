#pragma once

#include <string>
#include <vector>

namespace tunovo::cli {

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

// One option of tunovo-cli. --help, the man page's OPTIONS section and the shell completions are
// all made from this table, so they cannot describe different options.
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
};

const std::vector<OptionEntry> &optionTable();

const OptionEntry &optionEntry(OptionId id);
const OptionEntry *findLongOption(const std::string &name);
const OptionEntry *findShortOption(char shortName);

// "-r, --recursive" or "--eol", as the help and messages name an option.
std::string optionLabel(const OptionEntry &option);

// The whole --help text, with a final line break.
std::string helpText();

} // namespace tunovo::cli
