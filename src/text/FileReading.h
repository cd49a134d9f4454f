#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace tunovo {

// A file as the file system knows it, whatever path reaches it.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode;
    }
    bool operator!=(const FileIdentity &other) const { return !(*this == other); }
    bool operator<(const FileIdentity &other) const
    {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

FileIdentity identityOf(const struct stat &status);

// The file a read must find at its path: the one a walk saw there. A walked name is read as the
// entry itself, never through a symbolic link put there since; a link the user named is followed,
// but to the file it reached when it was named.
struct ExpectedFile
{
    FileIdentity identity;
    bool followLink = false;
};

// Opens a regular file for reading as readFileBytes() does, refusing what it refuses but for the
// size; status is the open file's. The caller owns the descriptor.
Result<int> openRegularFile(const QByteArray &path, const ExpectedFile *expected,
                            struct stat &status);

// Reads a regular file whole, through POSIX calls on the path's own bytes, so names that are not
// UTF-8 open too. Anything else (a folder, a FIFO, a device) is refused without being read, so a
// FIFO with no writer cannot block; so is a file larger than sizeLimit. With expected, any other
// file than that one is refused too.
Result<QByteArray> readFileBytes(const QByteArray &path, qint64 sizeLimit,
                                 const ExpectedFile *expected = nullptr);

// The same for standard input (or any open stream) read to its end; its errors have no path.
Result<QByteArray> readStreamBytes(int fd, qint64 sizeLimit);

} // namespace tunovo
