#pragma once

#include "CliOptions.h"
#include "Problem.h"

#include "text/FileReading.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tunovo::cli {

struct InputFile
{
    QByteArray path; // as reached from the command line; "-" for standard input
    // Its path below the folder named on the command line, or its bare name when named itself.
    QByteArray relative;
    // Set when the walk failed it: a folder without -r, a folder it cannot read.
    std::optional<Failed> failed;
    // The file the walk found, which is the one read: unset when the name reached nothing then.
    std::optional<ExpectedFile> seen;
    bool foundByWalk = false; // not named: an audio file without lyrics is then no input

    bool isStandardInput() const { return path == "-"; }
};

// Every input in the order it is processed. Folders are walked with -r: every *.lrc below them
// (with --audio also every audio file that has no .lrc beside it), the extension in any case, names
// sorted bytewise at each level; hidden folders, symbolic links and the -o folder found on the way
// are not followed. Paths named on the command line are taken as they are, links included.
std::vector<InputFile> listInputs(const CliOptions &options);

} // namespace tunovo::cli
