#include "LyricsFile.h"

#include "TRegExp.h"
#include "text/FilePaths.h"

#include <QLocale>

#include <cerrno>
#include <cstring>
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

QString cannotOpen(const QByteArray &path, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(displayPath(path), reason);
}

QString tooLarge()
{
    return QStringLiteral("The file is too large for a lyrics file (the limit is %1)")
        .arg(QLocale::c().formattedDataSize(maxLyricsFileSize));
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reads everything; returns 0 on success, else errno.
int readAll(int fd, qint64 expectedSize, QByteArray &bytes)
{
    bytes.reserve(expectedSize);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return 0;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (bytes.size() + count > maxLyricsFileSize)
            return EFBIG;
        bytes.append(buffer, count);
    }
}

void removeMatches(QStringList &lines, const TRegExp &regExp)
{
    for (QString &line : lines) {
        const QList<TMatch> matches = regExp.Execute(line);
        // From the right, so the positions of the matches still to remove stay valid.
        for (auto match = matches.crbegin(); match != matches.crend(); ++match)
            line.remove(match->FirstIndex, match->Length);
    }
}

} // namespace

LyricsRead readLyricsFile(const QByteArray &path)
{
    LyricsRead result;
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        result.error = cannotOpen(path, systemReason(errno));
        return result;
    }
    struct stat status
    { };
    if (::fstat(file.get(), &status) != 0) {
        result.error = cannotOpen(path, systemReason(errno));
        return result;
    }
    if (S_ISDIR(status.st_mode)) {
        result.error = cannotOpen(path, systemReason(EISDIR));
        return result;
    }
    if (status.st_size > maxLyricsFileSize) {
        result.error = cannotOpen(path, tooLarge());
        return result;
    }
    // Opened without blocking so that a FIFO with no writer cannot hang the window; reads block
    // again from here on.
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    QByteArray bytes;
    if (const int error = readAll(file.get(), status.st_size, bytes)) {
        result.error = cannotOpen(path, error == EFBIG ? tooLarge() : systemReason(error));
        return result;
    }
    DecodedText decoded = decodeLines(bytes);
    result.lines = std::move(decoded.lines);
    result.encoding = decoded.encoding;
    return result;
}

void removeTimeTags(QStringList &lines, TRegExp &regExp)
{
    regExp.setGlobal(true);
    regExp.setPattern(shortTimeTagPattern);
    regExp.setIgnoreCase(true);
    removeMatches(lines, regExp);
    regExp.setPattern(longTimeTagPattern);
    removeMatches(lines, regExp);
}

} // namespace tunovo
