#pragma once

#include "OutputPlacement.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tunovo::cli {

// Refuses, before anything is read, the files whose output is spelt as the disk will take it (a
// linked folder is the folder it leads to; case is folded where the file system ignores it) like
// the output of an earlier file, or like another input of this run: the result would otherwise
// depend on which file is done first. The later one is skipped.
void refuseSharedOutputs(std::vector<InputFile> &inputs, const OutputPlacement &placement);

// Why a file is skipped whose output an earlier file of this run wrote.
QString earlierOutput(const QByteArray &output);

} // namespace tunovo::cli
