#pragma once

#include "CliOptions.h"
#include "FileList.h"
#include "Outcome.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace tunovo::cli {

// The fate of an input, or of the run, once it is known: said as "tunovo-cli: path: reason".
struct Settled
{
    QByteArray path;
    Verdict verdict = Verdict::Write;
    QString reason; // empty: nothing to say
    bool countsAsFile = true; // false for a failure of the run as a whole (a sync, a stream)
};

// Where the texts go: beside their inputs, below a folder (-o), in place, to standard output, or
// nowhere (dry run). It owns the checks against the inputs, the temporaries and the syncs.
class Output
{
public:
    static std::unique_ptr<Output> create(const CliOptions &options,
                                          const std::vector<InputFile> &inputs);
    virtual ~Output() = default;

    // In a worker, before the input is read: whether and how its output may be written.
    virtual Target check(const InputFile &input) const;
    // In a worker: the text's bytes made ready for publish().
    virtual Outcome prepare(const InputFile &input, Target target, QByteArray bytes) const = 0;
    // In input order, on the thread that reports: what this settles (this input, or a batch).
    virtual std::vector<Settled> publish(const InputFile &input, Outcome &outcome) = 0;
    // Once no input is left to publish. Unless completed (a signal stopped the run), what waits
    // is dropped; what was written is made durable all the same.
    virtual std::vector<Settled> finish(bool completed);
    // Whether the run must stop: its output is gone.
    virtual bool isBroken() const { return false; }
    // Whether it broke because its reader went away (EPIPE), which needs no words.
    virtual bool readerLeft() const { return false; }

protected:
    Output() = default;
};

} // namespace tunovo::cli
