/*
 * Writes outputs as files. In a worker, each output is checked and its bytes are staged beside it.
 * publish(), called in input order on the reporting thread, either creates a new file at once or
 * queues a replacement. Queued replacements are committed in batches: each file system is synced,
 * then the renames are shared among threads, then their folders are synced. FileIdentities
 * remembers each file the run wrote, so a later input whose output is that same file is skipped.
 * finish() commits or drops the queue and syncs each file system written on.
 */
#include "OutputFiles.h"

#include "text/FilePaths.h"
#include "text/StagedFile.h"
#include "text/SystemText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tunovo::cli {

namespace {

// Creates the folders of an output below -o, as mkdir -p does.
QString makeFolders(const QByteArray &file)
{
    const qsizetype slash = file.lastIndexOf('/');
    // A slash at 0 or none means no folder part besides the root, so there is nothing to make.
    if (slash <= 0)
        return {};
    const QByteArray folder = file.left(slash);
    struct stat status
    { };
    // Any entry that stat reaches ends the climb. Otherwise the parent is made first, by
    // recursion, before this folder.
    if (::stat(folder.constData(), &status) == 0)
        return {};
    const QString parent = makeFolders(folder);
    if (!parent.isEmpty())
        return parent;
    // EEXIST is accepted because another worker may make the same folder at the same moment.
    if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
        return QStringLiteral("Cannot create the folder \"%1\": %2")
            .arg(displayPath(folder), systemErrorText(errno));
    return {};
}

// Each waiting replacement holds a descriptor, as does each outcome waiting to be reported.
std::size_t batchSizeFor(int jobs)
{
    rlimit limit {};
    const rlim_t open = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? limit.rlim_cur
        : 1024;
    // For example, a limit of 1024 with 4 jobs gives (1024 - 64 - 32) / 2 = 464, clamped to 256. A
    // limit of 256 with 8 jobs gives 64. A failed or unlimited getrlimit counts as 1024.
    const rlim_t spare = open > rlim_t(64 + 8 * jobs) ? (open - 64 - 8 * jobs) / 2 : 1;
    return std::size_t(std::clamp<rlim_t>(spare, 1, 256));
}

QString earlierOutput(const QByteArray &output)
{
    return QStringLiteral("\"%1\" is the output of an earlier file of this run")
        .arg(displayPath(output));
}

} // namespace

void FileIdentities::insert(const FileIdentity &file)
{
    // Inserting at the upper bound keeps m_recent sorted, so both arrays can be searched by binary
    // search.
    m_recent.insert(std::upper_bound(m_recent.begin(), m_recent.end(), file), file);
    // Merging costs the whole array, so it waits for a few hundred: linear time per file stays
    // small however many files a run writes.
    if (m_recent.size() >= 256) {
        // Appending the sorted recent ones and merging keeps m_merged sorted.
        const auto middle = m_merged.insert(m_merged.end(), m_recent.begin(), m_recent.end());
        std::inplace_merge(m_merged.begin(), middle, m_merged.end());
        m_recent.clear();
    }
}

bool FileIdentities::contains(const FileIdentity &file) const
{
    return std::binary_search(m_merged.begin(), m_merged.end(), file) ||
        std::binary_search(m_recent.begin(), m_recent.end(), file);
}

OutputFiles::OutputFiles(const CliOptions &options, const std::vector<InputFile> &inputs)
    : m_checks(options, inputs)
    , m_standardOutput(options, inputs)
    , m_makesFolders(options.placement == Placement::OutputDir)
    , m_batchSize(batchSizeFor(options.jobs))
    , m_jobs(std::size_t(std::max(options.jobs, 1)))
{ }

OutputFiles::~OutputFiles() = default;

Target OutputFiles::check(const InputFile &input) const
{
    // An empty output path means the text goes to standard output, so there is nothing on disk to
    // check.
    if (input.output.isEmpty())
        return {};
    return m_checks.check(input);
}

Outcome OutputFiles::prepare(const InputFile &input, Target target, QByteArray bytes) const
{
    if (input.output.isEmpty())
        return m_standardOutput.prepare(input, std::move(target), std::move(bytes));
    Outcome outcome;
    outcome.target = std::move(target);
    // Names the output path and drops any staged file, so nothing of this input reaches the
    // replacement queue.
    const auto fail = [&](const QString &reason) {
        outcome.verdict = Verdict::Fail;
        outcome.reason = reason;
        outcome.path = input.output;
        outcome.file.reset();
        return std::move(outcome);
    };
    if (m_makesFolders) {
        const QString folders = makeFolders(input.output);
        if (!folders.isEmpty())
            return fail(folders);
    }
    Result<StagedFile> staged = StagedFile::stage(
        input.output, bytes, outcome.target.replacesFile ? &outcome.target.status : nullptr);
    if (!staged.ok())
        return fail(staged.error().reason);
    outcome.file = std::move(staged).value();
    return outcome;
}

std::vector<Settled> OutputFiles::publish(const InputFile &input, Outcome &outcome)
{
    // A refused or failed outcome settles at once, under the path that the failure set, or the
    // input's path.
    if (outcome.verdict != Verdict::Write)
        return { { outcome.path.isEmpty() ? input.path : outcome.path, outcome.verdict,
                   outcome.reason } };
    if (input.output.isEmpty())
        return m_standardOutput.publish(input, outcome);
    StagedFile &file = *outcome.file;
    // The staged file's identity is what the run records as written, so a later output that
    // reaches it is known.
    const Result<struct stat> status = file.status();
    if (!status.ok())
        return { { input.output, Verdict::Fail, status.error().reason } };
    if (outcome.target.replaces) {
        // The file to replace was written earlier in this run, so this input is skipped rather
        // than writing over it.
        if (m_writtenFiles.contains(outcome.target.identity))
            return { { input.path, Verdict::Skip, earlierOutput(input.output) } };
        // Read before the file is moved into the queue.
        const bool named = file.isNamed();
        m_waiting.push_back(
            { input.path, std::move(file), outcome.target.identity, identityOf(status.value()) });
        if (named)
            ++m_namedWaiting;
        // Nothing settles yet for this input unless the queue reaches m_batchSize or the named
        // temporaries reach the job count. Its result then comes with the batch.
        return m_waiting.size() >= m_batchSize || m_namedWaiting >= m_jobs
            ? commitReplacements()
            : std::vector<Settled> {};
    }
    const Result<bool> created = file.createIfFree();
    if (!created.ok())
        return { { input.output, Verdict::Fail, created.error().reason } };
    // Something took the name since the check. If it is a file this run wrote, the outputs collide
    // and this input is skipped.
    if (!created.value()) {
        struct stat now
        { };
        if (::lstat(input.output.constData(), &now) == 0 &&
            m_writtenFiles.contains(identityOf(now)))
            return { { input.path, Verdict::Skip, earlierOutput(input.output) } };
        return { { input.output, Verdict::Skip,
                   QStringLiteral("It exists (use -f to replace it)") } };
    }
    // Keyed by device, so finish() syncs one folder per file system.
    m_written.emplace(status->st_dev, file.folder());
    m_writtenFiles.insert(identityOf(status.value()));
    return { { input.path, Verdict::Write, {} } };
}

std::vector<Settled> OutputFiles::commitReplacements()
{
    std::vector<Settled> settled;
    // The new bytes are durable before any old file goes.
    std::map<dev_t, QString> synced; // to why the sync failed
    std::vector<dev_t> devices;
    for (const Replacement &replacement : m_waiting) {
        const Result<struct stat> status = replacement.file.status();
        // A failed status counts as device 0, so it shares one sync attempt.
        const dev_t device = status.ok() ? status->st_dev : 0;
        devices.push_back(device);
        // One sync per device: 10 replacements on 2 file systems cost 2 syncs.
        if (!synced.count(device)) {
            const Result<void> fileSystem = replacement.file.syncFileSystem();
            synced.emplace(device, fileSystem.ok() ? QString() : fileSystem.error().reason);
        }
    }
    // Replacements of one file (two outputs that are one name on the disk) are done in input
    // order by one thread, so that the later one sees the earlier one's file and is skipped.
    std::vector<std::vector<std::size_t>> groups;
    {
        std::map<FileIdentity, std::size_t> groupOf;
        for (std::size_t index = 0; index < m_waiting.size(); ++index) {
            // Groups are numbered in order of first appearance, and each group's indexes rise,
            // which keeps input order within a file.
            const auto [found, added] = groupOf.emplace(m_waiting[index].identity, groups.size());
            if (added)
                groups.emplace_back();
            groups[found->second].push_back(index);
        }
    }
    // Renaming over a file frees the old one's blocks, which costs milliseconds on some disks: the
    // renames are shared among the run's threads.
    std::vector<std::pair<Verdict, QString>> failures(m_waiting.size());
    // Hands out whole groups, so no two threads rename one file.
    std::atomic<std::size_t> next { 0 };
    const auto renameOne = [&](std::size_t index, const std::vector<std::size_t> &group) {
        Replacement &replacement = m_waiting[index];
        // When the sync of its file system failed, the old file is left as it is.
        if (const QString &failed = synced[devices[index]]; !failed.isEmpty())
            return std::pair(Verdict::Fail, failed);
        struct stat now
        { };
        // The entry is no longer the one checked. If it is the new file of an earlier replacement
        // in this group, the two outputs are one file and this one is skipped.
        if (::lstat(replacement.file.target().constData(), &now) != 0 ||
            identityOf(now) != replacement.identity) {
            for (const std::size_t earlier : group)
                if (earlier < index && identityOf(now) == m_waiting[earlier].written)
                    return std::pair(Verdict::Skip, earlierOutput(replacement.file.target()));
            return std::pair(Verdict::Fail,
                             QStringLiteral("It changed during the run, and was not replaced"));
        }
        if (const Result<void> replaced = replacement.file.replace(SyncPolicy::Batched);
            !replaced.ok())
            return std::pair(Verdict::Fail, replaced.error().reason);
        return std::pair(Verdict::Write, QString());
    };
    const auto renameSome = [&] {
        for (std::size_t group = next++; group < groups.size(); group = next++)
            for (const std::size_t index : groups[group])
                failures[index] = renameOne(index, groups[group]);
    };
    std::vector<std::thread> helpers;
    try {
        // Up to the job count minus one helper threads, plus the calling thread, and never more
        // threads than groups: 4 jobs with 2 groups start 1 helper.
        while (helpers.size() + 1 < m_jobs && helpers.size() + 1 < groups.size())
            helpers.emplace_back(renameSome);
    } catch (const std::system_error &) {
        // Fewer threads only make it slower.
    }
    renameSome();
    for (std::thread &helper : helpers)
        helper.join();

    std::set<QByteArray> folders;
    for (std::size_t index = 0; index < m_waiting.size(); ++index) {
        const Replacement &replacement = m_waiting[index];
        const auto &[verdict, reason] = failures[index];
        if (verdict != Verdict::Write) {
            // A skip is told under the input's path and a failure under the output's path.
            settled.push_back(
                { verdict == Verdict::Skip ? replacement.input : replacement.file.target(), verdict,
                  reason });
            continue;
        }
        folders.insert(replacement.file.folder());
        // Only a successful rename is recorded as written.
        m_writtenFiles.insert(replacement.written);
        settled.push_back({ replacement.input, Verdict::Write, {} });
    }
    m_waiting.clear();
    m_namedWaiting = 0;
    // The renames last once their folders are synced.
    for (const QByteArray &folder : folders) {
        if (const Result<void> synced = syncFolder(folder); !synced.ok())
            settled.push_back(
                { folder, Verdict::Fail,
                  QStringLiteral("Cannot sync the folder: %1").arg(synced.error().reason), false });
    }
    return settled;
}

std::vector<Settled> OutputFiles::finish(bool completed)
{
    std::vector<Settled> settled;
    if (completed)
        settled = commitReplacements();
    else {
        m_waiting.clear(); // in flight: their temporaries go, the old files stay
        m_namedWaiting = 0;
    }
    // Each file system that took a newly created file is synced once here, whether or not the run
    // completed.
    for (const auto &[device, folder] : m_written) {
        if (const Result<void> synced = syncFileSystemAt(folder); !synced.ok())
            settled.push_back({ folder, Verdict::Fail,
                                QStringLiteral("Cannot sync the files written on this file "
                                               "system: %1")
                                    .arg(synced.error().reason),
                                false });
    }
    // Cleared, so a second call syncs nothing again.
    m_written.clear();
    return settled;
}

} // namespace tunovo::cli
