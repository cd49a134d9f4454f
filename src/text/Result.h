#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

namespace tunovo {

// What went wrong, in terms both front ends can use: the window shows message(), the command
// prints the path it knows and the reason, and tests compare kinds.
enum class ErrorKind {
    None,
    // A file that cannot be read or taken: "Cannot open file "<path>". <reason>"
    Unreadable, // the system refused; the reason is its own
    NotRegularFile, // a FIFO, a device or a socket, refused without being read
    NotText,
    InvalidPhrases, // a user's phrase file; the reason names the line
    TooLarge,
    TooManyLines,
    LineTooLong,
    NotAudio, // named as audio, but its content is not of that kind, or damaged
    NoLyrics, // an audio file whose tags hold no lyrics: "The file "<path>" holds no lyrics."
    // A file that cannot be written
    CannotCreate, // "Cannot create file "<path>". <reason>"
    NotReplaceable, // the same sentence: something else than a regular file is in the way
    CannotWrite, // "Cannot write file "<path>". <reason>"
    CannotEncode, // "Cannot save file "<path>". <reason>": a character or encoding it cannot take
    // No file concerned: the reason alone
    ConverterUnavailable,
    OutOfMemory,
    SungOrderTooLarge, // one file's lines in sung order, past their bounds; the command names it
};

struct Error
{
    Error() = default;
    Error(ErrorKind kind_, QByteArray path_, QString reason_, bool standardStream_ = false)
        : kind(kind_)
        , path(std::move(path_))
        , reason(std::move(reason_))
        , standardStream(standardStream_)
    { }

    ErrorKind kind = ErrorKind::None;
    QByteArray path; // the system's bytes of the file concerned
    QString reason;
    bool standardStream = false; // standard input when reading, standard output when writing

    // The sentence the window shows, the path in full and readable.
    QString message() const;
    // The path as the messages show it: completed and readable, or the stream's name.
    QString shownPath() const;
    bool isReadError() const;
};

// What every core step that can fail returns: its value, or what went wrong. The core never shows
// anything; the front ends do the talking.
template<typename T = void> struct [[nodiscard]] Result
{
    T value {};
    Error error;

    bool ok() const { return error.kind == ErrorKind::None; }
    static Result failure(Error why) { return { T {}, std::move(why) }; }
};

template<> struct [[nodiscard]] Result<void>
{
    Error error;

    bool ok() const { return error.kind == ErrorKind::None; }
    static Result failure(Error why) { return { std::move(why) }; }
};

} // namespace tunovo
