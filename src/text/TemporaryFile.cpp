#include "TemporaryFile.h"

#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace tunovo {

namespace {

QByteArray randomName(const QByteArray &folder)
{
    static constexpr char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray name = folder + "/.tunovo-";
    for (int index = 0; index < 8; ++index)
        name += letters[QRandomGenerator::global()->bounded(36)];
    return name;
}

// O_TMPFILE needs the kernel's and the file system's support, and /proc to give the file a name
// later without privileges.
bool mayBeUnnamed()
{
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    return procMounted;
}

// Attributes the kernel or the security module sets on every new file, or that need privileges
// the user may not have: the new file keeps its own where they cannot be copied.
bool isOptional(const QByteArray &name)
{
    return name.startsWith("security.") || name.startsWith("trusted.");
}

int copyAttributes(const QByteArray &path, int to, QByteArray *failed)
{
    ssize_t size = ::llistxattr(path.constData(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP ? 0 : errno;
    QByteArray names(size, '\0');
    size = ::llistxattr(path.constData(), names.data(), names.size());
    if (size < 0)
        return errno;
    names.truncate(size);
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        int error = 0;
        const ssize_t length = ::lgetxattr(path.constData(), name.constData(), nullptr, 0);
        if (length < 0) {
            error = errno;
        } else {
            QByteArray value(length, '\0');
            const ssize_t read =
                ::lgetxattr(path.constData(), name.constData(), value.data(), value.size());
            if (read < 0 ||
                ::fsetxattr(to, name.constData(), value.constData(), size_t(read), 0) != 0)
                error = errno;
        }
        if (error != 0 && error != ENODATA && !isOptional(name)) {
            if (failed)
                *failed = name;
            return error;
        }
    }
    return 0;
}

// What a file system without hard links, or without flags to rename(), answers.
bool isUnsupported(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

} // namespace

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.first(slash);
}

TemporaryFile::~TemporaryFile()
{
    discard();
}

TemporaryFile::TemporaryFile(TemporaryFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_name(std::exchange(other.m_name, {}))
{ }

TemporaryFile &TemporaryFile::operator=(TemporaryFile &&other) noexcept
{
    if (this != &other) {
        discard();
        m_fd = std::exchange(other.m_fd, -1);
        m_name = std::exchange(other.m_name, {});
    }
    return *this;
}

void TemporaryFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_name.isEmpty())
        ::unlink(m_name.constData());
    m_fd = -1;
    m_name.clear();
}

int TemporaryFile::create(const QByteArray &folder)
{
    discard();
    if (mayBeUnnamed()) {
        m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return 0;
        // Anything but "not supported here" is a real answer about the folder.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = randomName(folder);
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_name = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int TemporaryFile::keepAttributesOf(const QByteArray &path, const struct stat &existing,
                                    QByteArray *failedAttribute)
{
    // A new owner is not ours to refuse, so failing to take the old one over is no error; the
    // permissions come after it, since a change of owner clears the set-user-ID bits.
    [[maybe_unused]] const int owned = ::fchown(m_fd, existing.st_uid, existing.st_gid);
    if (::fchmod(m_fd, existing.st_mode & 07777) != 0)
        return errno;
    return copyAttributes(path, m_fd, failedAttribute);
}

int TemporaryFile::closeFile()
{
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0 ? 0 : errno;
}

// A name in path's folder for a file that has none yet.
int TemporaryFile::nameBeside(const QByteArray &path, QByteArray &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = randomName(folderOf(path));
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
            0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int TemporaryFile::link(const QByteArray &path)
{
    if (m_name.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) !=
            0)
            return errno;
    } else {
        // Unlike rename(), link() never takes a name that is in use; file systems without hard
        // links may still rename without replacing.
        if (::link(m_name.constData(), path.constData()) == 0) {
            ::unlink(m_name.constData());
        } else if (!isUnsupported(errno)) {
            return errno;
        } else if (::renameat2(AT_FDCWD, m_name.constData(), AT_FDCWD, path.constData(),
                               RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && !isUnsupported(errno))
                return errno;
            if (const int error = renameIfFree(path); error != 0)
                return error;
        }
        m_name.clear();
    }
    const int closed = closeFile();
    if (closed != 0)
        ::unlink(path.constData());
    return closed;
}

int TemporaryFile::renameIfFree(const QByteArray &path)
{
    // Once renamed, the name holds the bytes at once, with no later step to sync them first.
    if (::fsync(m_fd) != 0)
        return errno;
    struct stat status
    { };
    if (::lstat(path.constData(), &status) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::rename(m_name.constData(), path.constData()) == 0 ? 0 : errno;
}

int TemporaryFile::replace(const QByteArray &path)
{
    if (m_name.isEmpty()) {
        const int named = nameBeside(path, m_name);
        if (named != 0) {
            m_name.clear();
            return named;
        }
    }
    const int closed = closeFile();
    if (closed != 0)
        return closed;
    if (::rename(m_name.constData(), path.constData()) != 0)
        return errno;
    m_name.clear();
    return 0;
}

} // namespace tunovo
