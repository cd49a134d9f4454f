#pragma once

#include "Result.h"
#include "SystemText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tunovo {

enum class LineEnd { CrLf, Lf };

// How a text becomes a file's bytes. The default is what Save As writes: the system's encoding,
// CR LF between lines, no byte-order mark.
struct TextFormat
{
    QByteArray encodingName = systemEncodingName();
    LineEnd lineEnd = LineEnd::CrLf;
    bool byteOrderMark = false;
};

// The text ("\n" between lines) as bytes for the file at path (empty: standard output). A
// character the encoding cannot hold is an error naming it; it never becomes "?".
Result<QByteArray> encodeText(const QString &text, const TextFormat &format,
                              const QByteArray &path);

enum class Links {
    Follow, // the file the user chose through a link is replaced, and the link stays
    Replace, // a link at path is replaced itself by the file; its target is not touched
};

// Replaces the file at path by bytes, or creates it, only once every byte is written, flushed and
// synced: the bytes go to a temporary file beside it first, which then takes its place with the
// old file's permissions, access control list and extended attributes. A failure leaves an
// existing file as it was. Anything but a regular file or a link (a device, a FIFO, a folder) is
// refused.
Result<void> writeFileAtomically(const QByteArray &path, const QByteArray &bytes,
                                 Links links = Links::Follow);

// Why a replacement could not keep what the old file carried: attribute is the extended
// attribute's name, or empty for the permissions.
QString keepingFailure(const QByteArray &attribute, int error);

// Writes all of bytes to fd, through short writes and interruptions; false with errno set when a
// write fails.
bool writeAll(int fd, QByteArrayView bytes);

// encodeText() and writeFileAtomically() in one: Save As.
Result<void> saveTextFile(const QByteArray &path, const QString &text,
                          const TextFormat &format = {});

} // namespace tunovo
