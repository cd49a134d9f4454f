#pragma once

#include "Result.h"
#include "TemporaryFile.h"

#include <QByteArray>
#include <QByteArrayView>

#include <sys/stat.h>

namespace tunovo {

// When a committed file lasts on the disk.
enum class SyncPolicy {
    // The file is synced before it takes its name, and its folder after: one file saved alone.
    Now,
    // Nothing is synced: the caller syncs the file system of each batch of staged files once
    // before they take their names (syncFileSystem), and each folder once after (syncFolder).
    Batched,
};

// How a folder that refuses the temporary file is told when the file in it could be written: the
// window says why the folder matters, the command gives the system's reason alone.
enum class FolderRefusal { SystemReason, Explained };

// The one durable write: the bytes a file is to hold, written in full to a temporary file beside
// it, which takes the file's name only when committed. A failure at any step leaves what had the
// name as it was, and a staged file dropped uncommitted leaves nothing behind.
class StagedFile final
{
public:
    // Stages bytes for target. With replaced (the status of the regular file at target, a link
    // not followed), the new file takes over its owner where permitted, its permissions, access
    // control list and extended attributes; failing to keep any of them but the owner is an
    // error, so that a replacement never allows more, nor loses what the user set.
    // Errors: CannotCreate (the temporary, or what the file carried) or CannotWrite.
    static Result<StagedFile> stage(const QByteArray &target, QByteArrayView bytes,
                                    const struct stat *replaced = nullptr,
                                    FolderRefusal refusal = FolderRefusal::SystemReason);

    const QByteArray &target() const { return m_target; }
    QByteArray folder() const;
    // Whether the temporary file has a name of its own, which a killed process would leave.
    bool isNamed() const { return m_file.isNamed(); }
    Result<struct stat> status() const;
    // Syncs the whole file system that holds the staged file.
    Result<void> syncFileSystem() const;

    // Gives the file the target's name in place of whatever entry has it: a symbolic link is
    // replaced itself, never followed. Errors: CannotWrite (the sync), CannotCreate.
    Result<void> replace(SyncPolicy sync);
    // Gives the file the target's name only where nothing has it (a dangling link has it): false
    // then, and the staged file is dropped. It lasts once its file system is synced.
    Result<bool> createIfFree();

private:
    StagedFile(QByteArray target, TemporaryFile file);
    Error error(ErrorKind kind, int systemError) const;

    QByteArray m_target;
    TemporaryFile m_file;
};

// Writes all of bytes to fd, through short writes and interruptions; false with errno set when a
// write fails (a stream's reader that went away is told by EPIPE).
bool writeAll(int fd, QByteArrayView bytes);

// Makes the names given in folder last (an fsync of the folder).
Result<void> syncFolder(const QByteArray &folder);
// Makes every file written on folder's file system last (a syncfs).
Result<void> syncFileSystemAt(const QByteArray &folder);

} // namespace tunovo
