#pragma once

#include "CliOptions.h"
#include "FileList.h"
#include "Outcome.h"

#include <QByteArray>

#include <map>
#include <vector>

namespace tunovo::cli {

// Whether an output path may be written, judged by what the file system holds there: every input
// of the run is known by device and inode, so no spelling of a path, no link and no hard link
// makes an input an output by accident; a symbolic link is never followed.
class OutputChecks final
{
public:
    OutputChecks(const CliOptions &options, const std::vector<InputFile> &inputs);

    // Thread-safe: it only reads what the constructor gathered.
    Target check(const InputFile &input) const;

private:
    bool m_force;
    bool m_inPlace;
    std::map<FileIdentity, QByteArray> m_inputs; // to an input path that reaches the file
};

} // namespace tunovo::cli
