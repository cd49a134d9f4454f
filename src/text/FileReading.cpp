#include "FileReading.h"

#include "FilePaths.h"
#include "SystemText.h"

#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

private:
    int m_fd;
};

QString tooLarge(qint64 sizeLimit)
{
    return QStringLiteral("The file is too large for a lyrics file (the limit is %1)")
        .arg(QLocale::c().formattedDataSize(sizeLimit, 0));
}

// Reads to the end into a buffer of the given first size, which grows (doubling) for a stream or
// a file that grows while it is read, up to one byte past the limit.
Result<QByteArray> readUpTo(int fd, qsizetype firstSize, qint64 sizeLimit, const QString &shownName)
{
    using R = Result<QByteArray>;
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
            return R::failure(cannotOpenFile(shownName, systemErrorText(errno)));
        }
        size += count;
        if (size > sizeLimit)
            return R::failure(cannotOpenFile(shownName, tooLarge(sizeLimit)));
    }
    bytes.truncate(size);
    return { std::move(bytes), {} };
}

} // namespace

QString cannotOpenFile(const QByteArray &path, const QString &reason)
{
    return cannotOpenFile(displayPath(path), reason);
}

QString cannotOpenFile(const QString &shownName, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(shownName, reason);
}

Result<QByteArray> readStreamBytes(int fd, qint64 sizeLimit, const QString &shownName)
{
    return readUpTo(fd, 64 * 1024, sizeLimit, shownName);
}

Result<QByteArray> readFileBytes(const QByteArray &path, qint64 sizeLimit)
{
    using R = Result<QByteArray>;
    // Without blocking: opening a FIFO for reading would otherwise wait for a writer.
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        return R::failure(cannotOpenFile(path, systemErrorText(errno)));
    struct stat status
    { };
    if (::fstat(file.get(), &status) != 0)
        return R::failure(cannotOpenFile(path, systemErrorText(errno)));
    if (S_ISDIR(status.st_mode))
        return R::failure(cannotOpenFile(path, systemErrorText(EISDIR)));
    if (!S_ISREG(status.st_mode))
        return R::failure(cannotOpenFile(path, QStringLiteral("It is not a regular file")));
    if (status.st_size > sizeLimit)
        return R::failure(cannotOpenFile(path, tooLarge(sizeLimit)));

    // One byte of room beyond the size shows the end of the file without a second buffer.
    return readUpTo(file.get(), qsizetype(status.st_size) + 1, sizeLimit, displayPath(path));
}

} // namespace tunovo
