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
    // Set when it is decided before it is read: by the walk (a folder without -r, a folder it
    // cannot read) or by the placement (an output that another file of the run has).
    std::optional<Refusal> refused;
    // The file the walk found, which is the one read: unset when the name reached nothing then.
    std::optional<ExpectedFile> seen;
    // Where in path its path below the folder named on the command line is, or its bare name when
    // it was named itself: a place in path rather than a copy, since every input is held at once.
    qsizetype relativeFrom = 0;
    qsizetype relativeSize = 0;
    bool foundByWalk = false; // not named: an audio file without lyrics is then no input

    bool isStandardInput() const { return path == "-"; }
    QByteArray relative() const { return path.mid(relativeFrom, relativeSize); }
};

// Every input in the order it is processed. Folders are walked with -r: every *.lrc below them
// (with --audio also every audio file that has no .lrc beside it), the extension in any case, names
// sorted bytewise at each level; hidden folders, symbolic links and the -o folder found on the way
// are not followed. Paths named on the command line are taken as they are, links included.
std::vector<InputFile> listInputs(const CliOptions &options);

} // namespace tunovo::cli
