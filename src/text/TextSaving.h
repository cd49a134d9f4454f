#pragma once

#include "Result.h"
#include "StagedFile.h"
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

// Replaces the file at path by bytes, or creates it, only once every byte is written, flushed and
// synced (a StagedFile committed at once). A link is followed: the file the user chose through it
// is replaced, and the link stays. A failure leaves an existing file as it was. Anything but a
// regular file or a link (a device, a FIFO, a folder) is refused.
Result<void> writeFileAtomically(const QByteArray &path, const QByteArray &bytes);

// encodeText() and writeFileAtomically() in one: Save As.
Result<void> saveTextFile(const QByteArray &path, const QString &text,
                          const TextFormat &format = {});

} // namespace tunovo
