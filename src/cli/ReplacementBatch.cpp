#include "ReplacementBatch.h"

#include "SharedOutputs.h"

#include <atomic>
#include <map>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace tunovo::cli {

ReplacementBatch::ReplacementBatch(std::size_t batchSize, std::size_t jobs)
    : m_batchSize(batchSize)
    , m_jobs(jobs)
{ }

Settlements ReplacementBatch::add(QByteArray input, StagedFile file, FileIdentity identity,
                                  FileIdentity replaced, FileIdentities &written)
{
    const bool named = file.isNamed();
    m_waiting.push_back({ std::move(input), std::move(file), replaced, identity });
    if (named)
        ++m_namedWaiting;
    return m_waiting.size() >= m_batchSize || m_namedWaiting >= m_jobs ? commit(written)
                                                                       : Settlements {};
}

void ReplacementBatch::drop()
{
    m_waiting.clear();
    m_namedWaiting = 0;
}

Settlements ReplacementBatch::commit(FileIdentities &written)
{
    // The new bytes are durable before any old file goes.
    std::map<dev_t, QString> fileSystems; // to why their sync failed
    std::vector<dev_t> devices;
    for (const Replacement &replacement : m_waiting) {
        const Result<struct stat> status = replacement.file.status();
        const dev_t device = status.ok() ? status->st_dev : 0;
        devices.push_back(device);
        if (!fileSystems.count(device)) {
            const Result<void> fileSystem = replacement.file.syncFileSystem();
            fileSystems.emplace(device, fileSystem.ok() ? QString() : fileSystem.error().reason);
        }
    }
    // Replacements of one file (two outputs that are one name on the disk) are done in input
    // order by one thread, so that the later one sees the earlier one's file and is skipped.
    std::vector<std::vector<std::size_t>> groups;
    {
        std::map<FileIdentity, std::size_t> groupOf;
        for (std::size_t index = 0; index < m_waiting.size(); ++index) {
            const auto [found, added] = groupOf.emplace(m_waiting[index].replaced, groups.size());
            if (added)
                groups.emplace_back();
            groups[found->second].push_back(index);
        }
    }
    // Renaming over a file frees the old one's blocks, which costs milliseconds on some disks: the
    // renames are shared among the run's threads. Each yields what it settles; written: none.
    std::vector<std::optional<Settled>> failures(m_waiting.size());
    std::atomic<std::size_t> next { 0 };
    const auto renameOne = [&](std::size_t index,
                               const std::vector<std::size_t> &group) -> std::optional<Settled> {
        Replacement &replacement = m_waiting[index];
        const QByteArray &output = replacement.file.target();
        if (const QString &failed = fileSystems.at(devices[index]); !failed.isEmpty())
            return Failed { { output, failed } };
        struct stat now
        { };
        if (::lstat(output.constData(), &now) != 0 || identityOf(now) != replacement.replaced) {
            for (const std::size_t earlier : group)
                if (earlier < index && identityOf(now) == m_waiting[earlier].written)
                    return Skipped { { replacement.input, earlierOutput(output) } };
            return Failed { { output,
                              QStringLiteral("It changed during the run, and was not replaced") } };
        }
        if (const Result<void> replaced = replacement.file.replace(SyncPolicy::Batched);
            !replaced.ok())
            return Failed { { output, replaced.error().reason } };
        return std::nullopt;
    };
    const auto renameSome = [&] {
        for (std::size_t group = next++; group < groups.size(); group = next++)
            for (const std::size_t index : groups[group])
                failures[index] = renameOne(index, groups[group]);
    };
    std::vector<std::thread> helpers;
    try {
        while (helpers.size() + 1 < m_jobs && helpers.size() + 1 < groups.size())
            helpers.emplace_back(renameSome);
    } catch (const std::system_error &) {
        // Fewer threads only make it slower.
    }
    renameSome();
    for (std::thread &helper : helpers)
        helper.join();

    Settlements settled;
    std::set<QByteArray> folders;
    for (std::size_t index = 0; index < m_waiting.size(); ++index) {
        const Replacement &replacement = m_waiting[index];
        if (failures[index]) {
            settled.push_back(std::move(*failures[index]));
            continue;
        }
        folders.insert(replacement.file.folder());
        written.insert(replacement.written);
        settled.push_back(Written { replacement.input });
    }
    drop();
    // The renames last once their folders are synced.
    for (const QByteArray &folder : folders) {
        if (const Result<void> synced = syncFolder(folder); !synced.ok())
            settled.push_back(RunFailed {
                { folder,
                  QStringLiteral("Cannot sync the folder: %1").arg(synced.error().reason) } });
    }
    return settled;
}

} // namespace tunovo::cli
