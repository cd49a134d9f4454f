#pragma once

#include <QByteArray>

#include <sys/stat.h>

namespace tunovo {

// A file written beside the one it is to become, and given that name only once it is whole.
// Where the file system allows (O_TMPFILE), it has no name at all until then, so a process that
// dies leaves nothing behind; elsewhere its name is short (".tunovo-" and 8 random characters), so
// that a target name of NAME_MAX bytes still works. Functions return 0 or an errno value.
class TemporaryFile final
{
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(TemporaryFile &&other) noexcept;
    TemporaryFile &operator=(TemporaryFile &&other) noexcept;
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // A new file in folder with the usual permissions under the umask.
    int create(const QByteArray &folder);
    bool isOpen() const { return m_fd >= 0; }
    // Whether it has a name of its own, which a killed process would leave behind.
    bool isNamed() const { return !m_name.isEmpty(); }
    int fd() const { return m_fd; }

    // Takes over what the file at path (a regular file, not followed if a link) allows and carries:
    // owner where permitted, permissions, the access control list and the extended attributes.
    // Failing to keep the permissions, the ACL or a user attribute is an error, so that a
    // replacement never allows more, nor loses what the user set.
    int keepAttributesOf(const QByteArray &path, const struct stat &existing,
                         QByteArray *failedAttribute = nullptr);

    // Gives the file the name path only where nothing has it yet (EEXIST otherwise, a dangling
    // link included), then closes it. Where the file system has neither hard links nor a rename
    // that refuses to replace (FAT and exFAT through FUSE), the file is synced and renamed once
    // the name is seen free: only a file made in between those two steps could be replaced.
    int link(const QByteArray &path);
    // Gives the file the name path in place of whatever entry has it: a symbolic link is replaced
    // itself, never followed. Then closes it.
    int replace(const QByteArray &path);

private:
    int closeFile();
    int renameIfFree(const QByteArray &path);
    int nameBeside(const QByteArray &path, QByteArray &name);
    void discard();

    int m_fd = -1;
    QByteArray m_name; // empty while the file has no name (O_TMPFILE)
};

// The folder part of a path: "." for a bare name.
QByteArray folderOf(const QByteArray &path);

} // namespace tunovo
