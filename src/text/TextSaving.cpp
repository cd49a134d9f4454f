#include "TextSaving.h"

#include "FilePaths.h"
#include "TextDecoding.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringEncoder>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tunovo {

namespace {

// Only called once the encoder has failed, so the cost of encoding character by character is paid
// for the error message alone.
char32_t firstUnencodable(const QString &text, const QByteArray &encodingName)
{
    for (const char32_t codePoint : text.toUcs4()) {
        QStringEncoder encoder(encodingName.constData());
        const QByteArray encoded = encoder.encode(QString::fromUcs4(&codePoint, 1));
        if (encoder.hasError())
            return codePoint;
    }
    return QChar::ReplacementCharacter;
}

Error cannotCreate(const QByteArray &path, const QString &reason)
{
    return { ErrorKind::CannotCreate, path, reason };
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.first(slash);
}

// Where the bytes really go: through a symbolic link to its target, so the link stays.
QByteArray resolvedTarget(const QByteArray &path)
{
    struct stat status
    { };
    if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr),
                                                           &std::free);
    return real ? QByteArray(real.get()) : path;
}

// A new file beside target, created with the target's permissions where it exists (else the
// usual ones under the umask); -1 with errno set on failure.
int createTemporary(const QByteArray &target, const struct stat *existing, QByteArray &name)
{
    const QByteArray folder = folderOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    const mode_t mode = existing ? (existing->st_mode & 07777) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/." + base + ".tunovo-" +
            QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd >= 0 && existing) {
                // The umask must not narrow what the old file allowed; a new owner is not ours
                // to refuse either, so a failure to take the old one over is not an error.
                ::fchmod(fd, mode);
                [[maybe_unused]] const int owned = ::fchown(fd, existing->st_uid, existing->st_gid);
            }
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Why the temporary file could not be made, in the user's terms.
Error creationFailure(const QByteArray &path, const QByteArray &target, int error,
                      bool targetExists)
{
    if ((error == EACCES || error == EPERM || error == EROFS) && targetExists &&
        ::access(target.constData(), W_OK) == 0) {
        return cannotCreate(path,
                            QStringLiteral("The folder \"%1\" cannot be written to (%2), and "
                                           "saving needs to create a temporary file there")
                                .arg(displayPath(folderOf(target)), systemErrorText(error)));
    }
    return cannotCreate(path, systemErrorText(error));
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

Result<QByteArray> encodeText(const QString &text, const TextFormat &format, const QByteArray &path)
{
    using R = Result<QByteArray>;
    QString withLineEnds = text;
    if (format.lineEnd == LineEnd::CrLf)
        withLineEnds.replace(QLatin1Char('\n'), QLatin1String("\r\n"));

    const bool isSystems = format.encodingName == systemEncodingName();
    const QString encodingDescription =
        (isSystems ? QStringLiteral("the system's encoding %1") : QStringLiteral("the encoding %1"))
            .arg(QString::fromLatin1(format.encodingName));
    QStringEncoder encoder(format.encodingName.constData(),
                           format.byteOrderMark ? QStringEncoder::Flag::WriteBom
                                                : QStringEncoder::Flag::Default);
    if (!encoder.isValid()) {
        QString reason = QStringLiteral("%1 is not supported").arg(encodingDescription);
        reason[0] = reason.at(0).toUpper();
        return R::failure({ ErrorKind::CannotEncode, path, reason, path.isEmpty() });
    }
    // Qt's encoders write a surrogate without its pair as a replacement without an error.
    const qsizetype lone = firstLoneSurrogate(withLineEnds);
    QByteArray bytes = lone < 0 ? encoder.encode(withLineEnds) : QByteArray();
    if (lone >= 0 || encoder.hasError()) {
        const char32_t bad = lone >= 0 ? char32_t(withLineEnds.at(lone).unicode())
                                       : firstUnencodable(withLineEnds, format.encodingName);
        return R::failure(
            { ErrorKind::CannotEncode, path,
              QStringLiteral("The character \"%1\" (U+%2) cannot be written in %3")
                  .arg(QString::fromUcs4(&bad, 1),
                       QStringLiteral("%1").arg(uint(bad), 4, 16, QLatin1Char('0')).toUpper(),
                       encodingDescription),
              path.isEmpty() });
    }
    return { std::move(bytes), {} };
}

Result<void> writeFileAtomically(const QByteArray &path, const QByteArray &bytes)
{
    using R = Result<void>;
    const QByteArray target = resolvedTarget(path);
    struct stat existing
    { };
    const bool targetExists = ::stat(target.constData(), &existing) == 0;
    if (targetExists && S_ISDIR(existing.st_mode))
        return R::failure(cannotCreate(path, systemErrorText(EISDIR)));
    if (targetExists && !S_ISREG(existing.st_mode))
        return R::failure(
            { ErrorKind::NotReplaceable, path,
              QStringLiteral("It is not a regular file, and only regular files are replaced") });

    QByteArray temporary;
    const int fd = createTemporary(target, targetExists ? &existing : nullptr, temporary);
    if (fd < 0)
        return R::failure(creationFailure(path, target, errno, targetExists));

    // Every step is checked: a full disk may fail the write, the sync or the close, and the old
    // file must only be replaced once the new one is whole on the disk.
    int error = 0;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return R::failure({ ErrorKind::CannotWrite, path, systemErrorText(error) });
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        error = errno;
        ::unlink(temporary.constData());
        return R::failure(cannotCreate(path, systemErrorText(error)));
    }
    // The rename itself lasts once the folder is synced; a failure here loses nothing.
    const int folder = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

Result<void> saveTextFile(const QByteArray &path, const QString &text, const TextFormat &format)
{
    const Result<QByteArray> bytes = encodeText(text, format, path);
    if (!bytes.ok())
        return Result<void>::failure(bytes.error);
    return writeFileAtomically(path, bytes.value);
}

} // namespace tunovo
