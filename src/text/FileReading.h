#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

namespace tunovo {

// Reads a regular file whole, through POSIX calls on the path's own bytes, so names that are not
// UTF-8 open too. Anything else (a folder, a FIFO, a device) is refused without being read, so a
// FIFO with no writer cannot block; so is a file larger than sizeLimit. Errors read "Cannot open
// file "<full path>". <reason>".
Result<QByteArray> readFileBytes(const QByteArray &path, qint64 sizeLimit);

// The same for an open stream read to its end, standard input for one; shownName is what the
// errors call it.
Result<QByteArray> readStreamBytes(int fd, qint64 sizeLimit, const QString &shownName);

// The error for a file that was read but cannot be taken, in the same shape as readFileBytes'.
QString cannotOpenFile(const QByteArray &path, const QString &reason);
QString cannotOpenFile(const QString &shownName, const QString &reason);

} // namespace tunovo
