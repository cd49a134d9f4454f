#include "TextSaving.h"

#include "FilePaths.h"
#include "TemporaryFile.h"
#include "TextDecoding.h"

#include <QList>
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

QString keepingFailure(const QByteArray &attribute, int error)
{
    if (attribute.isEmpty())
        return QStringLiteral("Its permissions cannot be kept (%1)").arg(systemErrorText(error));
    return QStringLiteral("Its extended attribute %1 cannot be kept (%2)")
        .arg(QString::fromUtf8(attribute), systemErrorText(error));
}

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
        return Error { ErrorKind::CannotEncode, path, reason, path.isEmpty() };
    }
    // Qt's encoders write a surrogate without its pair as a replacement without an error.
    const qsizetype lone = firstLoneSurrogate(withLineEnds);
    QByteArray bytes = lone < 0 ? encoder.encode(withLineEnds) : QByteArray();
    if (lone >= 0 || encoder.hasError()) {
        const char32_t bad = lone >= 0 ? char32_t(withLineEnds.at(lone).unicode())
                                       : firstUnencodable(withLineEnds, format.encodingName);
        return Error {
            ErrorKind::CannotEncode, path,
            QStringLiteral("The character \"%1\" (U+%2) cannot be written in %3")
                .arg(QString::fromUcs4(&bad, 1),
                     QStringLiteral("%1").arg(uint(bad), 4, 16, QLatin1Char('0')).toUpper(),
                     encodingDescription),
            path.isEmpty()
        };
    }
    return bytes;
}

Result<void> writeFileAtomically(const QByteArray &path, const QByteArray &bytes, Links links)
{
    const QByteArray target = links == Links::Follow ? resolvedTarget(path) : path;
    struct stat existing
    { };
    const bool targetExists =
        (links == Links::Follow ? ::stat(target.constData(), &existing)
                                : ::lstat(target.constData(), &existing)) == 0;
    if (targetExists && S_ISDIR(existing.st_mode))
        return cannotCreate(path, systemErrorText(EISDIR));
    const bool replacesFile = targetExists && S_ISREG(existing.st_mode);
    if (targetExists && !replacesFile && !S_ISLNK(existing.st_mode))
        return Error { ErrorKind::NotReplaceable, path,
                       QStringLiteral(
                           "It is not a regular file, and only regular files are replaced") };

    TemporaryFile file;
    int error = file.create(folderOf(target));
    if (error != 0)
        return creationFailure(path, target, error, targetExists);
    QByteArray attribute;
    if (replacesFile && (error = file.keepAttributesOf(target, existing, &attribute)) != 0)
        return cannotCreate(path, keepingFailure(attribute, error));

    // Every step is checked: a full disk may fail the write, the sync or the close, and the old
    // file must only be replaced once the new one is whole on the disk.
    if (!writeAll(file.fd(), bytes) || ::fsync(file.fd()) != 0)
        return Error { ErrorKind::CannotWrite, path, systemErrorText(errno) };
    if ((error = file.replace(target)) != 0)
        return cannotCreate(path, systemErrorText(error));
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
        return bytes.error();
    return writeFileAtomically(path, bytes.value());
}

} // namespace tunovo
