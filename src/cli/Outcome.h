#pragma once

#include "FileList.h"

#include <QByteArray>
#include <QString>

namespace tunovo::cli {

// What became of one input, as the ordered run hands it to the report.
struct Outcome
{
    Verdict verdict = Verdict::Write;
    QString reason; // for Skip and Fail
    QByteArray standardOutput; // the text with --stdout, or the line of a dry run
};

} // namespace tunovo::cli
