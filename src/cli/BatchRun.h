#pragma once

#include "CliOptions.h"

namespace tunovo::cli {

// Processes every input of the command line, reports each problem and the summary on standard
// error, and returns the exit code: 0 when every file was written, 1 otherwise.
int runBatch(const CliOptions &options);

} // namespace tunovo::cli
