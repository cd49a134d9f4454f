#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A 64 KiB tmpfs mounted on a folder for one test and unmounted however the test ends, so that a
// disk can be filled without touching the machine's. Mounting needs root; error() says why not.
class SmallDisk final
{
public:
    explicit SmallDisk(const QString &folder)
        : m_folder(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=64k,mode=0755") == 0;
        m_error = m_mounted ? 0 : errno;
    }
    ~SmallDisk()
    {
        // A file dialog's watcher may still hold the folder for a moment.
        if (m_mounted && ::umount(m_folder.constData()) != 0)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    int error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

// Fills the file system of path with a file there until the write is refused, then frees
// leaveFree bytes of it again. Returns the bytes then free, or -1.
inline qint64 fillDisk(const QString &path, qint64 leaveFree)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    const QByteArray chunk(4096, 'f');
    qint64 size = 0;
    ssize_t count = 0;
    while ((count = ::write(fd, chunk.constData(), size_t(chunk.size()))) > 0)
        size += count;
    const bool full = count < 0 && errno == ENOSPC;
    const bool freed = ::ftruncate(fd, size - leaveFree) == 0;
    ::close(fd);
    struct statvfs status
    { };
    if (!full || !freed || ::statvfs(name.constData(), &status) != 0)
        return -1;
    return qint64(status.f_bavail) * qint64(status.f_bsize);
}
