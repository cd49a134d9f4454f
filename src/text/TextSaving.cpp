/*
 * Turns text into a file's bytes and puts them on disk. encodeText applies the chosen line ends
 * and encoding and, when the encoder fails, names the first character it cannot write.
 * writeFileAtomically follows a link to its target, refuses folders and anything else that is not
 * a regular file, and then hands the bytes to a StagedFile that replaces the target at once.
 * saveTextFile chains the two in that order.
 */
#include "TextSaving.h"

#include "FilePaths.h"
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
    // Each code point gets a fresh encoder, so an error from an earlier character cannot carry
    // over; the first one whose encoder reports an error is returned.
    for (const char32_t codePoint : text.toUcs4()) {
        QStringEncoder encoder(encodingName.constData());
        const QByteArray encoded = encoder.encode(QString::fromUcs4(&codePoint, 1));
        if (encoder.hasError())
            return codePoint;
    }
    // Reached only when no single character fails on its own; U+FFFD then stands in the message.
    return QChar::ReplacementCharacter;
}

// Where the bytes really go: through a symbolic link to its target, so the link stays.
QByteArray resolvedTarget(const QByteArray &path)
{
    struct stat status
    { };
    // A path that lstat cannot read, or one that is not a link, is used as given.
    if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr),
                                                           &std::free);
    // When realpath fails, as for a link whose target is missing, the path itself is written.
    return real ? QByteArray(real.get()) : path;
}

} // namespace

Result<QByteArray> encodeText(const QString &text, const TextFormat &format, const QByteArray &path)
{
    QString withLineEnds = text;
    // Done before encoding, so each inserted "\r" is checked against the encoding too; a "\r"
    // already in the text is left alone.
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
        // The description starts with a lower-case "the", so "the encoding X is not supported"
        // becomes "The encoding X is not supported".
        reason[0] = reason.at(0).toUpper();
        return Error { ErrorKind::CannotEncode, path, reason, path.isEmpty() };
    }
    // Qt's encoders write a surrogate without its pair as a replacement without an error.
    const qsizetype lone = firstLoneSurrogate(withLineEnds);
    // With a lone surrogate the encoder never runs and bytes stays empty, since only the error is
    // returned.
    QByteArray bytes = lone < 0 ? encoder.encode(withLineEnds) : QByteArray();
    if (lone >= 0 || encoder.hasError()) {
        // A lone surrogate is named by its own unit, for example U+D800, and the padding gives at
        // least four hex digits, as in U+00E9 for é.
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

Result<void> writeFileAtomically(const QByteArray &path, const QByteArray &bytes)
{
    // Type checks and staging act on the link's target, so the link's own type never blocks the
    // save.
    const QByteArray target = resolvedTarget(path);
    struct stat existing
    { };
    const bool targetExists = ::stat(target.constData(), &existing) == 0;
    if (targetExists && S_ISDIR(existing.st_mode))
        return Error { ErrorKind::CannotCreate, path, systemErrorText(EISDIR) };
    if (targetExists && !S_ISREG(existing.st_mode))
        return Error { ErrorKind::NotReplaceable, path,
                       QStringLiteral(
                           "It is not a regular file, and only regular files are replaced") };

    // The existing file's status is passed only when the target exists; a new file is staged with
    // nullptr.
    Result<StagedFile> staged = StagedFile::stage(target, bytes, targetExists ? &existing : nullptr,
                                                  FolderRefusal::Explained);
    // When staging fails, committed stays a default success, so the error below is taken from
    // whichever step failed.
    Result<void> committed = staged.ok() ? staged->replace(SyncPolicy::Now) : Result<void>();
    if (staged.ok() && committed.ok())
        return {};
    // The messages name the file as the user chose it, a link included.
    Error error = staged.ok() ? std::move(committed).takeError() : std::move(staged).takeError();
    error.path = path;
    return error;
}

Result<void> saveTextFile(const QByteArray &path, const QString &text, const TextFormat &format)
{
    TUNOVO_TRY_ASSIGN(const QByteArray bytes, encodeText(text, format, path));
    return writeFileAtomically(path, bytes);
}

} // namespace tunovo
