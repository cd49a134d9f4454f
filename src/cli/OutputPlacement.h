#pragma once

#include "CliOptions.h"
#include "FileList.h"
#include "Outcome.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace tunovo::cli {

// Where the texts go: beside their inputs, below a folder (-o), in place, or to standard output;
// a dry run wraps one. A placement names each input's output, owns every check of an output
// against the inputs, and stages and publishes what is written. Standard input's text goes to
// standard output under any placement.
class OutputPlacement
{
public:
    virtual ~OutputPlacement() = default;

    // Once, before the run: refuses the inputs whose output cannot be theirs alone.
    virtual void plan(std::vector<InputFile> &inputs);
    // Where the text of an input goes: a path, or empty for standard output.
    QByteArray outputOf(const InputFile &input) const
    {
        return input.isStandardInput() ? QByteArray() : fileOutputOf(input);
    }
    // In a worker, before the input is read: whether and how its output may be written.
    // Thread-safe, as is prepare().
    virtual Checked check(const InputFile &input, const QByteArray &output) const;
    // In a worker: the text's bytes made ready to publish.
    virtual Outcome prepare(const InputFile &input, const QByteArray &output, const Target &target,
                            QByteArray bytes) const = 0;
    // In input order, on the thread that reports: a staged file takes its name, now or with a
    // batch (then what it settles may be earlier inputs').
    virtual Settlements publish(const InputFile &input, Staged &staged);
    // Once no input is left to publish. Unless completed (a signal stopped the run, or standard
    // output broke), what waits is dropped; what was written is made durable all the same.
    virtual Settlements finish(bool completed);

protected:
    // Where the text of a file (not standard input) goes.
    virtual QByteArray fileOutputOf(const InputFile &input) const = 0;
};

// The placement the options ask for.
std::unique_ptr<OutputPlacement> makePlacement(const CliOptions &options);

} // namespace tunovo::cli
