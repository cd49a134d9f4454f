#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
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
    InvalidArguments, // the command's usage error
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

// What every core step that can fail returns: its value, or what went wrong, never both. The core
// never shows anything; the front ends do the talking.
template<typename T = void> class [[nodiscard]] Result final
{
public:
    Result(T value)
        : m_value(std::move(value))
    { }
    Result(Error error)
        : m_error(std::move(error))
    {
        Q_ASSERT(m_error.kind != ErrorKind::None);
    }

    bool ok() const { return m_value.has_value(); }
    const T &value() const &
    {
        checkValue();
        return *m_value;
    }
    T &value() &
    {
        checkValue();
        return *m_value;
    }
    T &&value() &&
    {
        checkValue();
        return std::move(*m_value);
    }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }
    // What went wrong; an error of kind None when it did not.
    const Error &error() const { return m_error; }
    Error &&takeError() && { return std::move(m_error); }

private:
    // Reading the value of a failure is a fault of the caller, caught where it happens.
    void checkValue() const
    {
        if (!m_value)
            qFatal("the value of a failed step was read: %s", qPrintable(m_error.reason));
    }

    std::optional<T> m_value;
    Error m_error;
};

template<> class [[nodiscard]] Result<void> final
{
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
    {
        Q_ASSERT(m_error.kind != ErrorKind::None);
    }

    bool ok() const { return m_error.kind == ErrorKind::None; }
    const Error &error() const { return m_error; }
    Error &&takeError() && { return std::move(m_error); }

private:
    Error m_error;
};

} // namespace tunovo

// Returns the error of a failed step from the function it is in, whose Result may be of any type.
#define TUNOVO_TRY(expression)                                                                     \
    do {                                                                                           \
        if (auto tunovoTried = (expression); !tunovoTried.ok())                                    \
            return std::move(tunovoTried).takeError();                                             \
    } while (false)

#define TUNOVO_TRY_CONCAT_(a, b) a##b
#define TUNOVO_TRY_NAME_(line) TUNOVO_TRY_CONCAT_(tunovoTried, line)
// Declares or assigns `declaration` from a step's value: TUNOVO_TRY_ASSIGN(QByteArray bytes, f());
// a failure returns its error from the function it is in.
#define TUNOVO_TRY_ASSIGN(declaration, expression)                                                 \
    auto TUNOVO_TRY_NAME_(__LINE__) = (expression);                                                \
    if (!TUNOVO_TRY_NAME_(__LINE__).ok())                                                          \
        return std::move(TUNOVO_TRY_NAME_(__LINE__)).takeError();                                  \
    declaration = std::move(TUNOVO_TRY_NAME_(__LINE__)).value()
