#include "FileReading.h"

#include "SystemText.h"

#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tunovo {

namespace {

class FileDescriptor final
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    { }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

Error tooLarge(const QByteArray &path, qint64 sizeLimit)
{
    return { ErrorKind::TooLarge, path,
             QStringLiteral("The file is too large for a lyrics file (the limit is %1)")
                 .arg(QLocale::c().formattedDataSize(sizeLimit, 0)) };
}

Error unreadable(const QByteArray &path, int errorNumber)
{
    return { ErrorKind::Unreadable, path, systemErrorText(errorNumber) };
}

// Reads to the end into a buffer of the given first size, which grows (doubling) for a stream or
// a file that grows while it is read, up to one byte past the limit.
Result<QByteArray> readUpTo(int fd, qsizetype firstSize, qint64 sizeLimit, const QByteArray &path)
{
    QByteArray bytes(qMin<qint64>(firstSize, sizeLimit + 1), Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(qMin<qint64>(sizeLimit + 1, 2 * size));
        const ssize_t count = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return unreadable(path, errno);
        }
        size += count;
        if (size > sizeLimit)
            return tooLarge(path, sizeLimit);
    }
    bytes.truncate(size);
    return bytes;
}

// Told apart from other reasons, since the file the user has is not the one that was listed.
Error replaced(const QByteArray &path, const QString &how)
{
    return { ErrorKind::Unreadable, path,
             QStringLiteral("It was replaced by %1 since the run found it; not read").arg(how) };
}

} // namespace

FileIdentity identityOf(const struct stat &status)
{
    return { status.st_dev, status.st_ino };
}

Result<QByteArray> readStreamBytes(int fd, qint64 sizeLimit)
{
    Result<QByteArray> bytes = readUpTo(fd, 64 * 1024, sizeLimit, {});
    if (bytes.ok())
        return bytes;
    Error error = std::move(bytes).takeError();
    error.standardStream = true;
    return error;
}

Result<int> openRegularFile(const QByteArray &path, const ExpectedFile *expected,
                            struct stat &status)
{
    const bool followLink = !expected || expected->followLink;
    // Without blocking: opening a FIFO for reading would otherwise wait for a writer.
    FileDescriptor file(::open(path.constData(),
                               O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW)));
    if (file.get() < 0) {
        const int error = errno;
        struct stat entry
        { };
        if (error == ELOOP && !followLink && ::lstat(path.constData(), &entry) == 0 &&
            S_ISLNK(entry.st_mode))
            return replaced(path, QStringLiteral("a symbolic link"));
        return unreadable(path, error);
    }
    if (::fstat(file.get(), &status) != 0)
        return unreadable(path, errno);
    if (expected && identityOf(status) != expected->identity)
        return replaced(path, QStringLiteral("another file"));
    if (S_ISDIR(status.st_mode))
        return unreadable(path, EISDIR);
    if (!S_ISREG(status.st_mode))
        return Error { ErrorKind::NotRegularFile, path,
                       QStringLiteral("It is not a regular file") };
    return file.release();
}

Result<QByteArray> readFileBytes(const QByteArray &path, qint64 sizeLimit,
                                 const ExpectedFile *expected)
{
    struct stat status
    { };
    TUNOVO_TRY_ASSIGN(const int fd, openRegularFile(path, expected, status));
    const FileDescriptor file(fd);
    if (status.st_size > sizeLimit)
        return tooLarge(path, sizeLimit);

    // One byte of room beyond the size shows the end of the file without a second buffer.
    return readUpTo(file.get(), qsizetype(status.st_size) + 1, sizeLimit, path);
}

} // namespace tunovo
