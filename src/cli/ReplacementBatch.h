#pragma once

#include "FileIdentities.h"
#include "Outcome.h"

#include "text/StagedFile.h"

#include <QByteArray>

#include <cstddef>
#include <vector>

namespace tunovo::cli {

// Replacements of existing files, committed together. A replacement must leave the old file or
// the new one at every instant, so the staged files of a batch are synced together (one syncfs()
// per file system), then renamed, then their folders synced once. Where staged files have names
// (no O_TMPFILE), few wait at a time, so that a killed run leaves few behind.
class ReplacementBatch final
{
public:
    // Up to batchSize waiting, or jobs waiting with names; jobs threads share the renames.
    ReplacementBatch(std::size_t batchSize, std::size_t jobs);

    // Adds a staged file (itself `identity`) that replaces the entry `replaced`; when the batch is
    // full it is committed, and what the commit settled is returned. `written` learns every file
    // written.
    Settlements add(QByteArray input, StagedFile file, FileIdentity identity, FileIdentity replaced,
                    FileIdentities &written);
    Settlements commit(FileIdentities &written);
    // What waits is dropped: the staged files go, the old files stay.
    void drop();

private:
    struct Replacement
    {
        QByteArray input;
        StagedFile file;
        FileIdentity replaced; // of the entry whose name it takes
        FileIdentity written; // of the new file
    };

    const std::size_t m_batchSize;
    const std::size_t m_jobs;
    std::vector<Replacement> m_waiting;
    std::size_t m_namedWaiting = 0; // of m_waiting, those whose staged files have names
};

} // namespace tunovo::cli
