#pragma once

#include "Problem.h"

#include "text/FileReading.h"
#include "text/StagedFile.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <variant>
#include <vector>

namespace tunovo::cli {

// Where an output stands once checked and before anything is written: free, or to be replaced.
struct Target
{
    bool replaces = false; // an entry (a file, or a link with -f) has the output's name
    bool replacesFile = false; // that entry is a regular file, whose attributes are kept
    bool replacesOwnInput = false; // --in-place: the output is the input itself
    FileIdentity identity; // of the entry replaced, checked again just before
    struct stat status
    { }; // of the entry replaced
};

// A placement's check of an input: its target, or why it is not written.
using Checked = std::variant<Target, Skipped, Failed>;

// Said on standard error before the text is published; the file is written all the same.
struct Warned
{
    QString warning;
};

// The output's bytes, waiting in a file beside it for its name.
struct Staged : Warned
{
    StagedFile file;
    bool replaces = false;
    FileIdentity replaced; // of the entry whose name it takes
};

// Bytes for standard output: a text (--stdout, standard input) or the line of a dry run.
struct ToStream : Warned
{
    QByteArray bytes;
};

// An audio file found by the walk without lyrics: not counted, no word.
struct NotAnInput
{ };

// What became of one input in a worker, as the ordered run hands it to the report.
using Outcome = std::variant<Staged, ToStream, Skipped, Failed, NotAnInput>;

// The warning an outcome carries, if it is one that gets written.
inline QString *warningOf(Outcome &outcome)
{
    if (auto *staged = std::get_if<Staged>(&outcome))
        return &staged->warning;
    if (auto *stream = std::get_if<ToStream>(&outcome))
        return &stream->warning;
    return nullptr;
}

struct Written
{
    QByteArray path; // the input's
};

// The fate of an input, or of the run, once it is known in input order.
using Settled = std::variant<Written, Skipped, Failed, RunFailed>;
using Settlements = std::vector<Settled>;

} // namespace tunovo::cli
