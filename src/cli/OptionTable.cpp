#include "OptionTable.h"

#include <algorithm>

namespace tunovo::cli {

namespace {

// Names the parser accepts are any that Qt knows; these are the ones lyrics files use.
constexpr const char *encodingNames =
    "utf-8 gbk gb18030 big5 big5-hkscs utf-16le utf-16be utf-16 utf-32le utf-32be";

const std::vector<OptionEntry> table = {
    { OptionId::Recursive, "recursive", 'r', ValueKind::None, nullptr,
      "Read every *.lrc file below each folder.",
      "Read every *.lrc file below each folder given (the extension in any case, in sorted "
      "order); hidden folders, symbolic links and the \\fB\\-o\\fR folder inside it are not "
      "followed.",
      "" },
    { OptionId::Audio, "audio", 0, ValueKind::None, nullptr,
      "With -r, also read the lyrics inside audio files.",
      "With \\fB\\-r\\fR, also take audio files (mp3, flac, ogg, oga, opus, spx, m4a, mp4, "
      "wav, aif, aiff, ape, wv, mpc, wma, the extension in any case) and read the lyrics in "
      "their tags. An audio file without lyrics is left out without a word; a song with an .lrc "
      "file of the same name beside it is read from that file instead. Audio files named as "
      "\\fIPATH\\fR are read for their lyrics without this option. Audio files are never "
      "written.",
      "" },
    { OptionId::FromEncoding, "from-encoding", 0, ValueKind::Word, "NAME",
      "Read the input in NAME instead of detecting its encoding.",
      "Read the input in \\fINAME\\fR instead of detecting its encoding.", encodingNames },
    { OptionId::WindowTags, "window-tags", 0, ValueKind::None, nullptr,
      "Remove only what the window removes: [mm:ss] and [mm:ss.xx].",
      "Remove only what the Tunovo window removes: [mm:ss], then [mm:ss.xx], where any "
      "character may stand in place of the dot (so [mm:ss:xx] goes too). Without it every time "
      "tag goes: also [m:ss], [mm:ss.x], [mm:ss.xxx], minutes of more than two digits and "
      "enhanced LRC word tags <mm:ss.xx>. ID tags such as [ti:...] always stay.",
      "" },
    { OptionId::KeepTags, "keep-tags", 0, ValueKind::None, nullptr,
      "Remove no tag; with --sung-order, keep one tag per line.",
      "Remove no tag. With \\fB\\-\\-sung\\-order\\fR, each line keeps the one tag it is written "
      "for.",
      "" },
    { OptionId::SungOrder, "sung-order", 0, ValueKind::None, nullptr,
      "Write each line once for each of its time tags, in time order.",
      "Write each line once for each time tag at its start, all in time order; equal times keep "
      "file order. Untimed lines before the first timed line stay on top; an untimed line after "
      "a timed one follows each copy of it. A file whose sung order would pass 100,000 lines or "
      "64 MiB of text fails, and the run goes on.",
      "" },
    { OptionId::Translations, "translations", 0, ValueKind::Word, "both|original|translation",
      "Of a line and its translation (same time tags), keep one or both.",
      "In a bilingual file a translation follows each line under the same time tags. "
      "\\fBboth\\fR (the default) keeps every line; \\fBoriginal\\fR keeps the first line of "
      "each run of lines with the same time tags and text, \\fBtranslation\\fR the second. Lines "
      "without such a partner stay, as do blank and untimed lines. It works with every tag "
      "option and with \\fB\\-\\-sung\\-order\\fR.",
      "both original translation" },
    { OptionId::Simplified, "simplified", 's', ValueKind::None, nullptr,
      "Convert to Simplified Chinese.", "Convert to Simplified Chinese.", "" },
    { OptionId::Traditional, "traditional", 't', ValueKind::None, nullptr,
      "Convert to Traditional Chinese.",
      "Convert to Traditional Chinese (Taiwan's standard forms).", "" },
    { OptionId::ConvertKana, "convert-kana", 0, ValueKind::None, nullptr,
      "Also convert lines that hold Japanese kana.",
      "Also convert lines that hold Japanese kana. By default \\fB\\-s\\fR and \\fB\\-t\\fR leave "
      "such lines as they are, since kanji in the other script are wrong Japanese.",
      "" },
    { OptionId::Phrases, "phrases", 0, ValueKind::File, "FILE",
      "Convert with your own phrases first: key<TAB>value lines in FILE.",
      "With \\fB\\-s\\fR or \\fB\\-t\\fR, convert with your own phrases before the built-in "
      "ones: \\fIFILE\\fR holds one phrase a line, the text to replace (at most 64 "
      "characters, no time tag), a tab, and its replacement, in UTF\\-8; lines starting with # are "
      "comments. Going from the left, where one of your phrases and a built-in one start at the "
      "same place, the longest of yours wins; a phrase of yours that starts inside a built-in "
      "phrase already taken is not seen. The file may hold up to 2 MiB.",
      "" },
    { OptionId::Encoding, "encoding", 0, ValueKind::Word, "NAME",
      "Write in NAME (gbk, big5, utf-16le, ...) instead of the system's.",
      "Write in \\fINAME\\fR: utf\\-8, gbk, gb18030, big5, utf\\-16le and any other name Qt "
      "knows; by default the system's encoding. A file with a character the encoding cannot hold "
      "fails and nothing is written for it.",
      encodingNames },
    { OptionId::Bom, "bom", 0, ValueKind::None, nullptr, "Write a byte-order mark.",
      "Write a byte-order mark.", "" },
    { OptionId::Eol, "eol", 0, ValueKind::Word, "lf|crlf", "Line ends: lf or crlf (default).",
      "Line ends: LF, or CR LF (the default).", "lf crlf" },
    { OptionId::OutputDir, "output-dir", 'o', ValueKind::Folder, "DIR",
      "Write into DIR, mirroring the folders below each folder given.",
      "Write into \\fIDIR\\fR, mirroring the folders below each folder given.", "" },
    { OptionId::Stdout, "stdout", 0, ValueKind::None, nullptr,
      "Write every text to standard output.",
      "Write every text to standard output, in input order.", "" },
    { OptionId::InPlace, "in-place", 0, ValueKind::None, nullptr,
      "Replace each input (only with --keep-tags and -f).",
      "Replace each input (only with \\fB\\-\\-keep\\-tags\\fR, and with \\fB\\-f\\fR). "
      "A text that could not be decoded without loss, that a zero byte ended with more bytes "
      "after it, or whose encoding was a guess is not replaced. The replacement is a new "
      "file with the old one's permissions, ACL and extended attributes; another hard link to "
      "the old file keeps the old text.",
      "" },
    { OptionId::Force, "force", 'f', ValueKind::None, nullptr, "Replace existing outputs.",
      "Replace existing outputs.", "" },
    { OptionId::DryRun, "dry-run", 'n', ValueKind::None, nullptr,
      "Show what would be written; write nothing.", "Show what would be written; write nothing.",
      "" },
    { OptionId::Quiet, "quiet", 'q', ValueKind::None, nullptr, "No progress bar and no summary.",
      "No progress bar and no summary line.", "" },
    { OptionId::Jobs, "jobs", 'j', ValueKind::Number, "N",
      "Files processed at once (default: every core).",
      "Process \\fIN\\fR files at once (default: every core). Messages and output keep input "
      "order.",
      "" },
    { OptionId::Help, "help", 'h', ValueKind::None, nullptr, "Show this help.",
      "Show the options and end.", "" },
    { OptionId::Version, "version", 'v', ValueKind::None, nullptr, "Show the version.",
      "Show the version and end.", "" },
};

} // namespace

const std::vector<OptionEntry> &optionTable()
{
    return table;
}

const OptionEntry &optionEntry(OptionId id)
{
    // The table lists the options in the order of OptionId.
    return table[std::size_t(id)];
}

const OptionEntry *findLongOption(const std::string &name)
{
    const auto found = std::find_if(table.begin(), table.end(), [&name](const OptionEntry &option) {
        return option.name == name;
    });
    return found == table.end() ? nullptr : &*found;
}

const OptionEntry *findShortOption(char shortName)
{
    if (shortName == 0)
        return nullptr;
    const auto found =
        std::find_if(table.begin(), table.end(), [shortName](const OptionEntry &option) {
            return option.shortName == shortName;
        });
    return found == table.end() ? nullptr : &*found;
}

std::string optionLabel(const OptionEntry &option)
{
    std::string label;
    if (option.shortName != 0)
        label = std::string("-") + option.shortName + ", ";
    return label + "--" + option.name;
}

std::string helpText()
{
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
    constexpr std::size_t column = 28;
    for (const OptionEntry &option : table) {
        // Long options line up whether or not they have a short name.
        std::string left =
            "  " + std::string(option.shortName != 0 ? "" : "    ") + optionLabel(option);
        if (option.valueName != nullptr)
            left += std::string(" ") + option.valueName;
        if (left.size() + 2 > column)
            left += "\n" + std::string(column, ' ');
        else
            left.resize(column, ' ');
        text += left + option.help + "\n";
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
