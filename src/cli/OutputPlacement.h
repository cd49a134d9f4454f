#pragma once

#include "CliOptions.h"
#include "FileList.h"
#include "Outcome.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

namespace tunovo::cli {

// An input with where its text goes, and whether it is refused before it is read.
struct PlannedFile
{
    InputFile input;
    QByteArray output; // empty: standard output
    std::optional<Refusal> refused;
};

// Where the texts go: beside their inputs, below a folder (-o), in place, or to standard output;
// a dry run wraps one. A placement names each input's output, owns every check of an output
// against the inputs, and stages and publishes what is written. Standard input's text goes to
// standard output under any placement.
class OutputPlacement
{
public:
    virtual ~OutputPlacement() = default;

    // Once, before the run: each input's output, and the inputs refused before they are read.
    virtual std::vector<PlannedFile> plan(std::vector<InputFile> inputs);
    // In a worker, before the input is read: whether and how its output may be written.
    // Thread-safe, as is prepare().
    virtual Checked check(const PlannedFile &file) const;
    // In a worker: the text's bytes made ready to publish.
    virtual Outcome prepare(const PlannedFile &file, const Target &target,
                            QByteArray bytes) const = 0;
    // In input order, on the thread that reports: a staged file takes its name, now or with a
    // batch (then what it settles may be earlier inputs').
    virtual Settlements publish(const PlannedFile &file, Staged &staged);
    // Once no input is left to publish. Unless completed (a signal stopped the run, or standard
    // output broke), what waits is dropped; what was written is made durable all the same.
    virtual Settlements finish(bool completed);

protected:
    // Where the text of a file goes; standard input's always goes to standard output.
    virtual QByteArray outputOf(const InputFile &input) const = 0;
};

// The placement the options ask for.
std::unique_ptr<OutputPlacement> makePlacement(const CliOptions &options);

} // namespace tunovo::cli
