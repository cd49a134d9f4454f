/*
 * Turns an Error into the text the front ends show. isReadError groups the kinds met while
 * reading, and shownPath names either the file or the standard stream. message picks the sentence
 * for the kind, falling back to the reason alone.
 */
#include "Result.h"

#include "FilePaths.h"

namespace tunovo {

bool Error::isReadError() const
{
    switch (kind) {
    case ErrorKind::Unreadable:
    case ErrorKind::NotRegularFile:
    case ErrorKind::NotText:
    case ErrorKind::InvalidPhrases:
    case ErrorKind::TooLarge:
    case ErrorKind::TooManyLines:
    case ErrorKind::LineTooLong:
    case ErrorKind::NotAudio:
    case ErrorKind::NoLyrics:
        return true;
    default:
        return false;
    }
}

QString Error::shownPath() const
{
    if (!standardStream)
        return displayPath(path);
    // A stream error names standard input for read kinds and standard output for all others.
    return isReadError() ? QStringLiteral("standard input") : QStringLiteral("standard output");
}

QString Error::message() const
{
    // This is checked first because NoLyrics is also a read error, yet it has its own sentence.
    if (kind == ErrorKind::NoLyrics)
        return QStringLiteral("The file \"%1\" holds no lyrics").arg(shownPath());
    if (isReadError())
        return QStringLiteral("Cannot open file \"%1\". %2").arg(shownPath(), reason);
    switch (kind) {
    case ErrorKind::None:
        return {};
    case ErrorKind::CannotCreate:
    case ErrorKind::NotReplaceable:
        return QStringLiteral("Cannot create file \"%1\". %2").arg(shownPath(), reason);
    case ErrorKind::CannotWrite:
        return QStringLiteral("Cannot write file \"%1\". %2").arg(shownPath(), reason);
    case ErrorKind::CannotEncode:
        return QStringLiteral("Cannot save file \"%1\". %2").arg(shownPath(), reason);
    default: // no file concerned: the reason alone
        return reason;
    }
}

} // namespace tunovo
