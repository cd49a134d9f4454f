#pragma once

#include "FileList.h"

#include "text/FileReading.h"
#include "text/StagedFile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace tunovo::cli {

// Where an output stands before anything is written: free, to be replaced, or refused.
struct Target
{
    Verdict verdict = Verdict::Write;
    QString reason; // for Skip and Fail
    bool replaces = false; // an entry (a file, or a link with -f) has the output's name
    bool replacesFile = false; // that entry is a regular file, whose attributes are kept
    bool replacesOwnInput = false; // --in-place: the output is the input itself
    FileIdentity identity; // of the entry replaced, checked again just before
    struct stat status
    { }; // of the entry replaced
};

// What became of one input, as the ordered run hands it to the report.
struct Outcome
{
    Verdict verdict = Verdict::Write;
    QString reason; // for Skip and Fail
    QByteArray path; // what the reason is about, when it is not the input
    QString warning; // said on standard error, the file written all the same
    QByteArray standardOutput; // the text with --stdout, or the line of a dry run
    std::optional<StagedFile> file; // the output's bytes, waiting for its name
    Target target;
    bool notAnInput = false; // an audio file found by the walk without lyrics: not counted, no word
};

} // namespace tunovo::cli
