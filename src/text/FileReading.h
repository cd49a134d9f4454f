#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

namespace tunovo {

// Reads a regular file whole, through POSIX calls on the path's own bytes, so names that are not
// UTF-8 open too. Anything else (a folder, a FIFO, a device) is refused without being read, so a
// FIFO with no writer cannot block; so is a file larger than sizeLimit.
Result<QByteArray> readFileBytes(const QByteArray &path, qint64 sizeLimit);

// The same for standard input (or any open stream) read to its end; its errors have no path.
Result<QByteArray> readStreamBytes(int fd, qint64 sizeLimit);

} // namespace tunovo
