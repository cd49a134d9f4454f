#pragma once

#include "script/ScriptConversion.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Exact bytes under an exact byte path: QFile could not create a name that is not UTF-8.
inline bool writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    return writeBytes(QFile::encodeName(path), bytes);
}

// Restores OpenCC's data folder however the test ends.
class DataDirectoryGuard final
{
public:
    DataDirectoryGuard()
        : m_saved(tunovo::scriptDataDirectory())
    { }
    ~DataDirectoryGuard() { tunovo::setScriptDataDirectory(m_saved); }
    DataDirectoryGuard(const DataDirectoryGuard &) = delete;
    DataDirectoryGuard &operator=(const DataDirectoryGuard &) = delete;

private:
    QString m_saved;
};
