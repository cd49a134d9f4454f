#pragma once

#include "Output.h"
#include "OutputChecks.h"
#include "OutputStream.h"

#include <QByteArray>

#include <map>
#include <vector>

namespace tunovo::cli {

// Files beside their inputs, below a folder (-o) or in place; standard input's text goes to
// standard output. A new file is written and given its
// name without a sync of its own; one syncfs() per file system written makes them all durable
// before the run reports success. A replacement must leave the old file or the new one at every
// instant, so replacements are batched: their temporaries are synced together (one syncfs()),
// then renamed, then their folders synced once.
class OutputFiles final : public Output
{
public:
    OutputFiles(const CliOptions &options, const std::vector<InputFile> &inputs);
    ~OutputFiles() override;

    Target check(const InputFile &input) const override;
    Outcome prepare(const InputFile &input, Target target, QByteArray bytes) const override;
    std::vector<Settled> publish(const InputFile &input, Outcome &outcome) override;
    std::vector<Settled> finish(bool completed) override;
    bool isBroken() const override { return m_standardOutput.isBroken(); }
    bool readerLeft() const override { return m_standardOutput.readerLeft(); }

private:
    struct Replacement
    {
        QByteArray input;
        QByteArray output;
        TemporaryFile file;
        FileIdentity identity;
    };

    std::vector<Settled> commitReplacements();

    OutputChecks m_checks;
    OutputStream m_standardOutput; // for standard input, whose text goes there
    bool m_makesFolders;
    std::size_t m_batchSize;
    std::size_t m_jobs;
    std::vector<Replacement> m_waiting;
    std::map<dev_t, QByteArray> m_written; // a folder on each file system given a new file
};

} // namespace tunovo::cli
