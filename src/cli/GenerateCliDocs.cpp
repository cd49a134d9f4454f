// Writes tunovo-cli's man page and its bash, zsh and fish completions from the option table, at
// build time, so that none of them can name an option the command does not have.
// Usage: tunovo_cli_docs man TEMPLATE VERSION OUTPUT | bash OUTPUT | zsh OUTPUT | fish OUTPUT

#include "OptionTable.h"
#include "audio/AudioFileNames.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using tunovo::audioExtensions;
using tunovo::cli::OptionEntry;
using tunovo::cli::optionTable;
using tunovo::cli::ValueKind;

namespace {

// Replaces every occurrence of from, resuming the search just past the inserted text so that a
// replacement containing from is not matched again: "a-b" with "-" to "\-" finds the dash at 1,
// becomes "a\-b", and searches on from 1 + 2 = 3.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Letters of the short options that take no value: the ones that may come first in "-rfo DIR".
std::string flagLetters()
{
    std::string letters;
    for (const OptionEntry &option : optionTable()) {
        // Only value-less options with a letter count; a letter that takes a value, such as o, can
        // only end a bundle, since its value follows it.
        if (option.shortName != 0 && option.kind == ValueKind::None)
            letters += option.shortName;
    }
    return letters;
}

// "\fB\-r\fR" or "\fB\-\-eol\fR": an option's shortest name, in bold.
std::string manName(const OptionEntry &option)
{
    // Hyphens become \- so that roff prints a minus sign and not a hyphen it may break or reshape;
    // every option name in the page is escaped the same way.
    return "\\fB" + replaced(tunovo::cli::shortestName(option), "-", "\\-") + "\\fR";
}

// The extensions of the songs the program reads, as the man page lists them: "mp3, flac, ...".
std::string audioExtensionList()
{
    std::string text;
    for (const auto &audio : audioExtensions)
        text += (text.empty() ? "" : ", ") + std::string(audio.extension);
    return text;
}

// The extensions offered for PATH: lyrics files and every kind of song the program reads.
std::vector<std::string> pathExtensions()
{
    // lrc comes first, so the patterns list lyrics files ahead of the audio extensions.
    std::vector<std::string> extensions = { "lrc" };
    for (const auto &audio : audioExtensions)
        extensions.push_back(audio.extension);
    return extensions;
}

// "lrc|mp3|flac|...", for zsh's and fish's patterns, which ignore case themselves.
std::string extensionAlternatives()
{
    std::string text;
    for (const std::string &extension : pathExtensions())
        text += (text.empty() ? "" : "|") + extension;
    return text;
}

// "*.[lL][rR][cC] | *.[mM][pP]3 | ...": bash case patterns matching them in any case.
std::string extensionCasePatterns()
{
    std::string text;
    for (const std::string &extension : pathExtensions()) {
        text += text.empty() ? "*." : " | *.";
        for (const char lower : extension) {
            // Only ASCII letters get an upper case; digits and other characters stand alone, so
            // "mp3" gives [mM][pP]3.
            const char upper = lower >= 'a' && lower <= 'z' ? char(lower - 'a' + 'A') : lower;
            text += lower == upper ? std::string(1, lower) : std::string("[") + lower + upper + "]";
        }
    }
    return text;
}

// Builds one .TP paragraph per option, in table order: a tag line with the bold short and long
// names and the italic value name, then the man text followed by its needs and exclusions, with
// those names rendered by manName.
std::string manOptions()
{
    std::string text;
    for (const OptionEntry &option : optionTable()) {
        const std::string name = replaced(option.name, "-", "\\-");
        text += ".TP\n";
        if (option.shortName != 0)
            text += std::string("\\fB\\-") + option.shortName + "\\fR, ";
        text += "\\fB\\-\\-" + name + "\\fR";
        if (option.valueName != nullptr)
            text += std::string(" \\fI") + option.valueName + "\\fR";
        // A text line that starts with a dot or a quote would be read as a request.
        std::string body = option.manText;
        const std::string rules = tunovo::cli::rulesText(option, &manName);
        if (!rules.empty())
            body += " " + rules;
        // \& is a zero-width character, so a body that begins with a dot or a quote is printed as
        // text.
        text += "\n" + std::string(body[0] == '.' || body[0] == '\'' ? "\\&" : "") + body + "\n";
    }
    return text;
}

// Returns the template with the placeholder line swapped for the option list, and with @VERSION@
// and @AUDIO_EXTENSIONS@ replaced wherever they stand; main treats an empty result, from an
// unreadable template or one without the placeholder line, as failure.
std::string manPage(const std::string &templatePath, const std::string &version)
{
    std::ifstream in(templatePath);
    std::stringstream page;
    page << in.rdbuf();
    // The placeholder must end its line: it is replaced together with its newline, and the option
    // text ends with a newline of its own.
    if (!in || page.str().find("@OPTIONS@\n") == std::string::npos)
        return {};
    return replaced(
        replaced(replaced(page.str(), "@OPTIONS@\n", manOptions()), "@VERSION@", version),
        "@AUDIO_EXTENSIONS@", audioExtensionList());
}

// The generated function first works out which option, if any, the current word is a value of.
// After --, every word is a path; --name=value is split, with the prefix kept to put back on each
// candidate; a bundle such as -rfo takes its last letter, which the regex built from flagLetters
// and shortValueLetters allows only after value-less flags. Each value option gets its own case
// arm, and everything else falls to the path arm.
std::string bashCompletion()
{
    std::string words;
    std::string valueCases;
    std::string shortValueLetters;
    for (const OptionEntry &option : optionTable()) {
        std::string names = std::string("--") + option.name;
        if (option.shortName != 0) {
            names = std::string("-") + option.shortName + "|" + names;
            words += std::string("-") + option.shortName + " ";
        }
        words += std::string("--") + option.name + " ";
        // Value-less options only add their spellings to the word list; they get no case arm and
        // no letter in shortValueLetters.
        if (option.kind == ValueKind::None)
            continue;
        if (option.shortName != 0)
            shortValueLetters += option.shortName;
        std::string action;
        switch (option.kind) {
        case ValueKind::Word:
            action = std::string("compgen -W '") + option.completions + "' -- \"$cur\"";
            break;
        case ValueKind::Folder:
            action = "compgen -d -- \"$cur\"";
            break;
        case ValueKind::File:
            action = "compgen -f -- \"$cur\"";
            break;
        default:
            // Number options such as -j get ":", a command that prints nothing, so no candidate is
            // offered.
            action = ":";
            break;
        }
        // compopt must run in the completion's own shell, not in the list's subshell.
        const bool paths = option.kind == ValueKind::File || option.kind == ValueKind::Folder;
        // Makes an arm such as "-o|--output-dir) compopt -o filenames; mapfile -t COMPREPLY <
        // <(compgen -d -- "$cur") ;;"; filenames has bash treat the candidates as paths, adding
        // slashes to folders.
        valueCases += "    " + names + ")" + (paths ? " compopt -o filenames;" : "") +
            " mapfile -t COMPREPLY < <(" + action + ") ;;\n";
    }
    // Drops the trailing space left by the last spelling added.
    words.pop_back();

    return "# bash completion for tunovo-cli, made from its option table. -*- shell-script -*-\n"
           "_tunovo_cli()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    local option= prefix= word\n"
           "    COMPREPLY=()\n"
           "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD - 1}\"; do\n"
           "        [[ $word == -- ]] && option=paths\n"
           "    done\n"
           "    if [[ $option == paths ]]; then\n"
           "        :\n"
           "    elif [[ $cur == = && $prev == --* ]]; then\n"
           "        # A value after \"=\", which bash takes as a word of its own.\n"
           "        option=$prev cur=\n"
           "    elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then\n"
           "        option=${COMP_WORDS[COMP_CWORD - 2]}\n"
           "    elif [[ $cur == --*=* ]]; then\n"
           "        option=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}\n"
           "    elif [[ $prev =~ ^-[" +
        flagLetters() + "]*([" + shortValueLetters +
        "])$ ]]; then\n"
        "        option=-${BASH_REMATCH[1]}\n"
        "    elif [[ $prev == --* ]]; then\n"
        "        option=$prev\n"
        "    fi\n"
        "    case $option in\n" +
        valueCases +
        "    paths | *)\n"
        "        if [[ $option != paths && $cur == -* ]]; then\n"
        "            mapfile -t COMPREPLY < <(compgen -W '" +
        words +
        "' -- \"$cur\")\n"
        "        else\n"
        "            # Lyrics files, songs, and folders to go into or to read with -r.\n"
        "            compopt -o filenames\n"
        "            mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
        "            while IFS= read -r word; do\n"
        "                case $word in\n"
        "                " +
        extensionCasePatterns() +
        ") COMPREPLY+=(\"$word\") ;;\n"
        "                esac\n"
        "            done < <(compgen -f -- \"$cur\")\n"
        "        fi\n"
        "        ;;\n"
        "    esac\n"
        "    if [[ -n $prefix ]]; then\n"
        "        COMPREPLY=(\"${COMPREPLY[@]/#/$prefix}\")\n"
        "    fi\n"
        "}\n"
        "complete -F _tunovo_cli tunovo-cli\n";
}

// Text inside a single-quoted zsh word and inside an _arguments description.
std::string zshDescription(const std::string &text)
{
    // A quote becomes '\'': the quoted word ends, an escaped quote follows, and the word reopens.
    // Brackets, colons and backslashes get a backslash because _arguments reads them as the bounds
    // and separators of a spec, so "[mm:ss]" turns into "\[mm\:ss\]".
    std::string out;
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '[' || c == ']' || c == '\\' || c == ':')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

// -s lets single-letter options be bundled and -S makes -- end the options; each entry is a quoted
// spec ending in a line continuation, and a closing rest-argument spec completes paths.
std::string zshCompletion()
{
    std::string entries;
    for (const OptionEntry &option : optionTable()) {
        const std::string longName = std::string("--") + option.name;
        const std::string shortName =
            option.shortName != 0 ? std::string("-") + option.shortName : std::string();
        const bool value = option.kind != ValueKind::None;
        // Once given, neither of its names is offered again, nor an option it excludes.
        std::string excluded;
        for (const OptionEntry *other : tunovo::cli::exclusionsOf(option)) {
            if (other->shortName != 0)
                excluded += std::string(" -") + other->shortName;
            excluded += std::string(" --") + other->name;
        }
        std::string entry = "    ";
        if (!shortName.empty()) {
            // The braces sit outside the quotes, so zsh expands them into one spec per name, both
            // with the same exclusion list, e.g. '(-o --output-dir --stdout
            // --in-place)'{-o+,--output-dir=}'...; + lets the value follow the letter directly or
            // come as the next word, and = lets it follow an equals sign.
            entry += "'(" + shortName + " " + longName + excluded + ")'{" + shortName +
                (value ? "+" : "") + "," + longName + (value ? "=" : "") + "}'";
        } else {
            // Without a short name, the exclusion group, headed by the option's own name, is
            // written only when the option excludes another.
            entry += "'" + (excluded.empty() ? "" : "(" + longName + excluded + ")") + longName +
                (value ? "=" : "");
        }
        entry += "[" + zshDescription(option.help) + "]";
        if (value) {
            entry += std::string(":") + zshDescription(option.valueName) + ":";
            switch (option.kind) {
            case ValueKind::Word:
                entry += std::string("(") + option.completions + ")";
                break;
            case ValueKind::Folder:
                entry += "_files -/";
                break;
            case ValueKind::File:
                entry += "_files";
                break;
            default:
                // A lone space as the action gives no candidates, as for the number of -j.
                entry += " ";
                break;
            }
        }
        entries += entry + "' \\\n";
    }
    // (#i) makes the glob ignore case and (-.) keeps regular files, following symbolic links;
    // _files still offers folders to go into.
    return "#compdef tunovo-cli\n"
           "# zsh completion for tunovo-cli, made from its option table.\n"
           "_arguments -s -S \\\n" +
        entries + "    '*:lyrics file, song or folder:_files -g \"*.(#i)(" +
        extensionAlternatives() + ")(-.)\"'\n";
}

// Text inside a single-quoted fish word.
std::string fishQuoted(const std::string &text)
{
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash just put before each quote and end the quoted word there. "it's" becomes 'it\'s'.
    return "'" + replaced(replaced(text, "\\", "\\\\"), "'", "\\'") + "'";
}

// The helper prints folders with a slash and files whose names end in a listed extension in any
// case; complete -f turns off fish's own file list, so only these appear.
std::string fishCompletion()
{
    // fish's own __fish_complete_suffix lists every other file after the matching ones.
    std::string text = "# fish completion for tunovo-cli, made from its option table.\n"
                       "function __tunovo_cli_lyrics_paths\n"
                       "    for path in (commandline -ct)*\n"
                       "        if test -d $path\n"
                       "            echo $path/\n"
                       "        else if string match -qir '\\.(" +
        extensionAlternatives() +
        ")$' -- $path\n"
        "            echo $path\n"
        "        end\n"
        "    end\n"
        "end\n"
        "complete -c tunovo-cli -f -a '(__tunovo_cli_lyrics_paths)'\n";
    for (const OptionEntry &option : optionTable()) {
        std::string line = "complete -c tunovo-cli";
        if (option.shortName != 0)
            line += std::string(" -s ") + option.shortName;
        line += std::string(" -l ") + option.name;
        // -x demands a value and offers no files, so Word lists its words, Folder asks fish for
        // folders and Number offers nothing; File uses -r with -F to demand a value and offer
        // files.
        switch (option.kind) {
        case ValueKind::Word:
            line += std::string(" -x -a ") + fishQuoted(option.completions);
            break;
        case ValueKind::Folder:
            line += " -x -a '(__fish_complete_directories)'";
            break;
        case ValueKind::File:
            line += " -r -F";
            break;
        case ValueKind::Number:
            line += " -x";
            break;
        case ValueKind::None:
            break;
        }
        text += line + " -d " + fishQuoted(option.help) + "\n";
    }
    return text;
}

} // namespace

// Exits with 2 for wrong arguments, 1 when the template cannot be read or the output cannot be
// written, and 0 otherwise.
int main(int argc, char *argv[])
{
    const std::string kind = argc > 1 ? argv[1] : "";
    std::string text;
    std::string output;
    if (kind == "man" && argc == 5) {
        text = manPage(argv[2], argv[3]);
        output = argv[4];
    } else if ((kind == "bash" || kind == "zsh" || kind == "fish") && argc == 3) {
        text = kind == "bash" ? bashCompletion()
            : kind == "zsh"   ? zshCompletion()
                              : fishCompletion();
        output = argv[2];
    } else {
        std::fputs("Usage: tunovo_cli_docs man TEMPLATE VERSION OUTPUT | bash|zsh|fish OUTPUT\n",
                   stderr);
        return 2;
    }
    // Only manPage can return empty text, since every completion starts with a fixed header, so
    // argv[2] here is the template.
    if (text.empty()) {
        std::fprintf(stderr,
                     "tunovo_cli_docs: cannot read the template %s, or it lacks @OPTIONS@\n",
                     argv[2]);
        return 1;
    }
    // Binary mode writes the line ends of the text untouched.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing first flushes the stream, so a failure while writing the last bytes is caught by the
    // check below.
    out.close();
    if (!out) {
        std::fprintf(stderr, "tunovo_cli_docs: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
