#pragma once

#include "Output.h"
#include "OutputChecks.h"
#include "OutputStream.h"

#include <QByteArray>

#include <map>
#include <vector>

namespace tunovo::cli {

// Files by identity, 16 bytes each rather than a tree node: a sorted array, and the latest few
// sorted apart until they are merged into it.
class FileIdentities final
{
public:
    void insert(const FileIdentity &file);
    bool contains(const FileIdentity &file) const;

private:
    std::vector<FileIdentity> m_merged;
    std::vector<FileIdentity> m_recent;
};

// Files beside their inputs, below a folder (-o) or in place; standard input's text goes to
// standard output. A new file is written and given its
// name without a sync of its own; one syncfs() per file system written makes them all durable
// before the run reports success. A replacement must leave the old file or the new one at every
// instant, so replacements are batched: their temporaries are synced together (one syncfs()),
// then renamed, then their folders synced once. Where temporaries have names (no O_TMPFILE), few
// wait at a time, so that a killed run leaves few behind. Two inputs whose outputs turn out to be
// one file when written (a linked folder, names that differ only in case where the file system
// ignores case) are caught here too: the later one is skipped, never written over the earlier.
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
        StagedFile file;
        FileIdentity identity; // of the file replaced
        FileIdentity written; // of the new file
    };

    std::vector<Settled> commitReplacements();

    OutputChecks m_checks;
    OutputStream m_standardOutput; // for standard input, whose text goes there
    bool m_makesFolders;
    std::size_t m_batchSize;
    std::size_t m_jobs;
    std::vector<Replacement> m_waiting;
    std::size_t m_namedWaiting = 0; // of m_waiting, those whose temporaries have names
    std::map<dev_t, QByteArray> m_written; // a folder on each file system given a new file
    FileIdentities m_writtenFiles; // every file this run wrote
};

} // namespace tunovo::cli
