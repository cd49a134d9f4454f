#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <clocale>

#include <map>

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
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

// The bytes under an exact byte path, or "<cannot read>".
inline QByteArray readBytesAt(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArrayLiteral("<cannot read>");
    QByteArray bytes;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, count);
    ::close(fd);
    return count < 0 ? QByteArrayLiteral("<cannot read>") : bytes;
}

inline QByteArray readAll(const QString &path)
{
    return readBytesAt(QFile::encodeName(path));
}

// The names in a folder, hidden ones too, sorted: what a failed write must not leave behind.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Every file below a folder with its bytes, by relative path.
inline std::map<QString, QByteArray> tree(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = readAll(path);
    }
    return files;
}

inline QString localedefProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("localedef"));
}

// Runs what under a locale made for the test with localedef (the machine need not have a GB18030
// or Big5 locale), then restores the locale and LOCPATH. False when the locale could not be made
// or set, and what did not run.
template<typename What>
bool underMadeLocale(const QString &locale, const QString &charmap, What what)
{
    QTemporaryDir dir;
    if (localedefProgram().isEmpty() || !dir.isValid())
        return false;
    const QString name = locale + u(".") + charmap;
    QProcess::execute(localedefProgram(),
                      { u("-i"), locale, u("-f"), charmap, dir.filePath(name) });
    if (!QFileInfo::exists(dir.filePath(name + u("/LC_CTYPE"))))
        return false;

    const QByteArray savedLocale = std::setlocale(LC_ALL, nullptr);
    const QByteArray savedPath = qgetenv("LOCPATH");
    qputenv("LOCPATH", QFile::encodeName(dir.path()));
    const bool switched = std::setlocale(LC_ALL, name.toLatin1().constData()) != nullptr;
    if (switched)
        what();
    std::setlocale(LC_ALL, savedLocale.constData());
    if (savedPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", savedPath);
    return switched;
}

// Empties a folder by its bytes when the test ends, failed or not: QTemporaryDir removes entries
// by their decoded names, which misses names that are not UTF-8.
class RemovedByBytes final
{
public:
    explicit RemovedByBytes(QByteArray folder)
        : m_folder(std::move(folder))
    { }
    ~RemovedByBytes()
    {
        ::nftw(
            m_folder.constData(),
            [](const char *path, const struct stat *, int, struct FTW *where) {
                if (where->level > 0)
                    ::remove(path);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
    RemovedByBytes(const RemovedByBytes &) = delete;
    RemovedByBytes &operator=(const RemovedByBytes &) = delete;

private:
    QByteArray m_folder;
};
