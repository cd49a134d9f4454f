/*
 * Writes outputs to files. plan records the identity of every input the walk saw. check looks at
 * what is already at the output path and decides on a skip, a failure or a replacement. prepare
 * stages the bytes for the output. publish either creates the file only if its name is still free
 * or adds a replacement to a batch. finish commits or drops that batch and syncs the folders
 * written to. The identities of written files are remembered, so a later input whose output is one
 * of them is skipped. BesideInputs and IntoFolder differ in how outputs are named, and IntoFolder
 * also makes the folders below -o.
 */
#include "FilePlacement.h"

#include "SharedOutputs.h"

#include "audio/AudioLyrics.h"
#include "text/FilePaths.h"
#include "text/SystemText.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tunovo::cli {

namespace {

// Each waiting replacement holds a descriptor, as does each outcome waiting to be reported.
std::size_t batchSizeFor(int jobs)
{
    // With a limit of 1024 and 4 jobs, the spare count is (1024 - 64 - 32) / 2 = 464, which is
    // clamped to 256. With a limit of 100, it is (100 - 96) / 2 = 2. When the limit is not above
    // the reserve, the count is 1.
    rlimit limit {};
    // When getrlimit fails or the limit is unlimited, 1024 is assumed.
    const rlim_t open = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? limit.rlim_cur
        : 1024;
    const rlim_t spare = open > rlim_t(64 + 8 * jobs) ? (open - 64 - 8 * jobs) / 2 : 1;
    return std::size_t(std::clamp<rlim_t>(spare, 1, 256));
}

// The name with the extension of its last component replaced; a leading dot is no extension.
QByteArray withExtension(const QByteArray &path, const char *extension)
{
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    // "a/b.lrc" becomes "a/b.txt" and ".hidden" becomes ".hidden.txt". "dir.x/file" becomes
    // "dir.x/file.txt", because its dot comes before the last slash.
    const QByteArray stem = dot > slash + 1 ? path.left(dot) : path;
    return stem + extension;
}

// Creates the folders of an output below -o, as mkdir -p does.
Result<void> makeFolders(const QByteArray &file)
{
    const qsizetype slash = file.lastIndexOf('/');
    // A bare name, or a file directly under "/", has no folder to make.
    if (slash <= 0)
        return {};
    const QByteArray folder = file.left(slash);
    struct stat status
    { };
    // The recursion stops at the first folder that exists, and the missing folders are then made
    // from the top down as it returns.
    if (::stat(folder.constData(), &status) == 0)
        return {};
    TUNOVO_TRY(makeFolders(folder));
    // EEXIST is accepted, so a folder made between the stat and the mkdir, as by another output,
    // is not an error.
    if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
        return Error { ErrorKind::CannotCreate, folder,
                       QStringLiteral("Cannot create the folder \"%1\": %2")
                           .arg(displayPath(folder), systemErrorText(errno)) };
    return {};
}

} // namespace

FilePlacement::FilePlacement(const CliOptions &options)
    : m_force(options.force)
    , m_keepsTags(options.tags == TagRules::Keep)
    , m_batch(batchSizeFor(options.jobs), std::size_t(std::max(options.jobs, 1)))
{ }

QByteArray FilePlacement::withTextExtension(const QByteArray &path) const
{
    return withExtension(path, m_keepsTags ? ".lrc" : ".txt");
}

void FilePlacement::plan(std::vector<InputFile> &inputs)
{
    for (const InputFile &input : inputs) {
        // The files the walk saw are the ones read, so they are what must stay.
        if (input.seen)
            m_inputs.emplace(input.seen->identity, input.path);
    }
    // m_inputs is filled before the shared-output refusal runs with this placement.
    refuseSharedOutputs(inputs, *this);
}

Checked FilePlacement::check(const InputFile &input, const QByteArray &output) const
{
    Target target;
    if (output.isEmpty()) // standard input's text, for standard output
        return target;
    // lstat reports a symbolic link itself rather than the file it leads to, so a link is never
    // written through.
    if (::lstat(output.constData(), &target.status) != 0)
        return target; // free, or a failure that the write will name
    target.identity = identityOf(target.status);
    const auto skip = [&](const QString &reason) { return Skipped { { output, reason } }; };
    const auto fail = [&](const QString &reason) { return Failed { { output, reason } }; };
    if (S_ISLNK(target.status.st_mode)) {
        if (!m_force)
            return skip(QStringLiteral("It is a symbolic link (use -f to "
                                       "replace the link itself)"));
        target.replaces = true;
        return target;
    }
    if (S_ISDIR(target.status.st_mode))
        return fail(QStringLiteral("It is a folder"));
    if (!S_ISREG(target.status.st_mode))
        return fail(QStringLiteral("It is not a regular file, and only regular "
                                   "files are replaced"));

    // The match is by identity, so a hard link to an input is also found.
    const auto reached = m_inputs.find(target.identity);
    if (reached != m_inputs.end()) {
        const bool isOwnInput = input.seen && input.seen->identity == target.identity;
        // Only an in-place run may replace a file that is an input, and only when that file is its
        // own input.
        if (!replacesItsInput() || !isOwnInput)
            return fail(isOwnInput ? QStringLiteral("It is the input itself (only "
                                                    "--in-place replaces an input)")
                                   : QStringLiteral("It is the input \"%1\" too (only "
                                                    "--in-place replaces an input)")
                                         .arg(displayPath(reached->second)));
        target.replacesOwnInput = true;
    }
    if (!m_force)
        return skip(QStringLiteral("It exists (use -f to replace it)"));
    target.replaces = true;
    target.replacesFile = true;
    // This test comes after the force test, so without -f an audio input is skipped before it can
    // fail.
    if (target.replacesOwnInput && isAudioFileName(input.path))
        return Failed { { input.path,
                          QStringLiteral("It is an audio file, which --in-place never replaces "
                                         "(write its lyrics beside it or with -o)") } };
    return target;
}

Outcome FilePlacement::prepare(const InputFile &, const QByteArray &output, const Target &target,
                               QByteArray bytes) const
{
    if (output.isEmpty())
        return ToStream { {}, std::move(bytes) };
    const auto fail = [&](const Error &error) { return Failed { { output, error.reason } }; };
    if (const Result<void> made = prepareFolder(output); !made.ok())
        return fail(made.error());
    Result<StagedFile> staged =
        StagedFile::stage(output, bytes, target.replacesFile ? &target.status : nullptr);
    if (!staged.ok())
        return fail(staged.error());
    return Staged { {}, std::move(staged).value(), target.replaces, target.identity };
}

Settlements FilePlacement::publish(const InputFile &input, Staged &staged)
{
    const QByteArray output = staged.file.target();
    const Result<struct stat> status = staged.file.status();
    if (!status.ok())
        return { Failed { { output, status.error().reason } } };
    const auto earlier = [&] { return Skipped { { input.path, earlierOutput(output) } }; };
    if (staged.replaces) {
        // A replacement of a file this run already wrote would overwrite an earlier input's
        // output, so the input is skipped instead.
        if (m_writtenFiles.contains(staged.replaced))
            return { earlier() };
        return m_batch.add(input.path, std::move(staged.file), identityOf(status.value()),
                           staged.replaced, m_writtenFiles);
    }
    const Result<bool> created = staged.file.createIfFree();
    if (!created.ok())
        return { Failed { { output, created.error().reason } } };
    // false means the name was taken after check. If the file there is one this run wrote, the
    // earlier output is named as the reason. Otherwise the file is skipped as existing.
    if (!created.value()) {
        struct stat now
        { };
        if (::lstat(output.constData(), &now) == 0 && m_writtenFiles.contains(identityOf(now)))
            return { earlier() };
        return { Skipped { { output, QStringLiteral("It exists (use -f to replace it)") } } };
    }
    m_written.emplace(status->st_dev, staged.file.folder());
    m_writtenFiles.insert(identityOf(status.value()));
    return { Written { input.path } };
}

Settlements FilePlacement::finish(bool completed)
{
    Settlements settled;
    // Replacements are committed only when the run completed. Otherwise the staged files are
    // dropped and the old files stay.
    if (completed)
        settled = m_batch.commit(m_writtenFiles);
    else
        m_batch.drop(); // in flight: their staged files go, the old files stay
    // A failed sync is reported for its folder as a failure of the run, not of any one file.
    for (const auto &[device, folder] : m_written) {
        if (const Result<void> synced = syncFileSystemAt(folder); !synced.ok())
            settled.push_back(RunFailed {
                { folder,
                  QStringLiteral("Cannot sync the files written on this file system: %1")
                      .arg(synced.error().reason) } });
    }
    m_written.clear();
    return settled;
}

QByteArray BesideInputs::fileOutputOf(const InputFile &input) const
{
    return withTextExtension(input.path);
}

IntoFolder::IntoFolder(const CliOptions &options)
    : FilePlacement(options)
    , m_folder(options.outputDir)
{ }

QByteArray IntoFolder::fileOutputOf(const InputFile &input) const
{
    // With -o "out" and a relative path of "sub/a.lrc", the output is "out/sub/a.txt", or
    // "out/sub/a.lrc" when tags are kept.
    return m_folder + '/' + withTextExtension(input.relative());
}

Result<void> IntoFolder::prepareFolder(const QByteArray &output) const
{
    return makeFolders(output);
}

} // namespace tunovo::cli
