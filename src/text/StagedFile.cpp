#include "StagedFile.h"

#include "FilePaths.h"
#include "SystemText.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tunovo {

namespace {

// Why the replacement could not keep what the old file carried: attribute is the extended
// attribute's name, or empty for the permissions.
QString keepingFailure(const QByteArray &attribute, int error)
{
    if (attribute.isEmpty())
        return QStringLiteral("Its permissions cannot be kept (%1)").arg(systemErrorText(error));
    return QStringLiteral("Its extended attribute %1 cannot be kept (%2)")
        .arg(QString::fromUtf8(attribute), systemErrorText(error));
}

// Why the temporary file could not be made; a writable file in a folder that is not does not show
// that saving needs the folder.
QString creationFailure(const QByteArray &target, int error, bool targetExists,
                        FolderRefusal refusal)
{
    if (refusal == FolderRefusal::Explained &&
        (error == EACCES || error == EPERM || error == EROFS) && targetExists &&
        ::access(target.constData(), W_OK) == 0)
        return QStringLiteral("The folder \"%1\" cannot be written to (%2), and saving needs to "
                              "create a temporary file there")
            .arg(displayPath(folderOf(target)), systemErrorText(error));
    return systemErrorText(error);
}

// 0 or the errno value of a sync of the folder, or of its whole file system.
int syncAt(const QByteArray &folder, bool wholeFileSystem)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = (wholeFileSystem ? ::syncfs(fd) : ::fsync(fd)) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

Result<void> syncResult(const QByteArray &folder, bool wholeFileSystem)
{
    if (const int error = syncAt(folder, wholeFileSystem); error != 0)
        return Error { ErrorKind::CannotWrite, folder, systemErrorText(error) };
    return {};
}

} // namespace

bool writeAll(int fd, QByteArrayView bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t count = ::write(fd, data, size_t(left));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += count;
        left -= count;
    }
    return true;
}

StagedFile::StagedFile(QByteArray target, TemporaryFile file)
    : m_target(std::move(target))
    , m_file(std::move(file))
{ }

Error StagedFile::error(ErrorKind kind, int systemError) const
{
    return { kind, m_target, systemErrorText(systemError) };
}

Result<StagedFile> StagedFile::stage(const QByteArray &target, QByteArrayView bytes,
                                     const struct stat *replaced, FolderRefusal refusal)
{
    TemporaryFile file;
    int error = file.create(folderOf(target));
    if (error != 0)
        return Error { ErrorKind::CannotCreate, target,
                       creationFailure(target, error, replaced != nullptr, refusal) };
    QByteArray attribute;
    if (replaced && (error = file.keepAttributesOf(target, *replaced, &attribute)) != 0)
        return Error { ErrorKind::CannotCreate, target, keepingFailure(attribute, error) };
    // A full disk may fail any write; the old file is only replaced by a whole new one.
    if (!writeAll(file.fd(), bytes))
        return Error { ErrorKind::CannotWrite, target, systemErrorText(errno) };
    return StagedFile(target, std::move(file));
}

QByteArray StagedFile::folder() const
{
    return folderOf(m_target);
}

Result<struct stat> StagedFile::status() const
{
    struct stat status
    { };
    if (::fstat(m_file.fd(), &status) != 0)
        return error(ErrorKind::CannotWrite, errno);
    return status;
}

Result<void> StagedFile::syncFileSystem() const
{
    if (::syncfs(m_file.fd()) != 0)
        return error(ErrorKind::CannotWrite, errno);
    return {};
}

Result<void> StagedFile::replace(SyncPolicy sync)
{
    if (sync == SyncPolicy::Now && ::fsync(m_file.fd()) != 0)
        return error(ErrorKind::CannotWrite, errno);
    if (const int failed = m_file.replace(m_target); failed != 0)
        return error(ErrorKind::CannotCreate, failed);
    // The rename itself lasts once the folder is synced; a failure here loses nothing.
    if (sync == SyncPolicy::Now) {
        [[maybe_unused]] const Result<void> synced = syncFolder(folder());
    }
    return {};
}

Result<bool> StagedFile::createIfFree()
{
    const int failed = m_file.link(m_target);
    if (failed == EEXIST) {
        m_file = {};
        return false;
    }
    if (failed != 0)
        return error(ErrorKind::CannotCreate, failed);
    return true;
}

Result<void> syncFolder(const QByteArray &folder)
{
    return syncResult(folder, false);
}

Result<void> syncFileSystemAt(const QByteArray &folder)
{
    return syncResult(folder, true);
}

} // namespace tunovo
