#pragma once

#include "CliOptions.h"

#include "text/FileReading.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tunovo::cli {

enum class Verdict { Write, Skip, Fail };

struct InputFile
{
    QByteArray path; // as reached from the command line; "-" for standard input
    QByteArray output; // empty for standard output
    // Set when the file is decided before it is read: a folder without -r, an output that an
    // earlier input already writes.
    Verdict planned = Verdict::Write;
    QString reason;
    // The file the walk found, which is the one read: unset when the name reached nothing then.
    std::optional<ExpectedFile> seen;
    bool foundByWalk = false; // not named: an audio file without lyrics is then no input

    bool isStandardInput() const { return path == "-"; }
};

// Every input in the order it is processed, with its output. Folders are walked with -r: every
// *.lrc below them (with --audio also every audio file that has no .lrc beside it), the extension
// in any case, names sorted bytewise at each level; hidden folders,
// symbolic links and the -o folder found on the way are not followed. Paths named on the command
// line are taken as they are, links included. Two inputs whose outputs are one file on the disk
// (through a linked folder, or names that differ in case where the file system ignores case): the
// later one is skipped.
std::vector<InputFile> listInputs(const CliOptions &options);

} // namespace tunovo::cli
