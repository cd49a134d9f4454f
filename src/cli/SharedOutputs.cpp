#include "SharedOutputs.h"

#include "text/FilePaths.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace tunovo::cli {

namespace {

// File systems that take names in any case: FAT and exFAT, and folders given the casefold attribute
// (ext4, f2fs, tmpfs). FUSE does not say; the check when a file is written covers it.
bool ignoresCase(const QByteArray &folder)
{
    constexpr long fat = 0x4d44;
    constexpr long exfat = 0x2011bab0;
    constexpr int caseFoldFlag = 0x40000000; // FS_CASEFOLD_FL, missing from older headers
    struct statfs fileSystem
    { };
    if (::statfs(folder.constData(), &fileSystem) == 0 &&
        (long(fileSystem.f_type) == fat || long(fileSystem.f_type) == exfat))
        return true;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool folded = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & caseFoldFlag) != 0;
    ::close(fd);
    return folded;
}

// Where a file is, or will be, on the disk, for telling whether two paths name one file before it
// exists: the deepest folder of the path that exists, by device and inode (so a linked folder is
// the folder it leads to), the folders still to be made below it, and the name, folded where the
// file system ignores case. Folders are looked up once.
class DiskNames final
{
public:
    QByteArray of(const QByteArray &path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        const Folder &folder = folderAt(slash < 0        ? QByteArrayLiteral(".")
                                            : slash == 0 ? QByteArrayLiteral("/")
                                                         : path.left(slash));
        const QByteArray name = path.mid(slash + 1);
        return folder.key + '/' + (folder.ignoresCase ? folded(name) : name);
    }

private:
    struct Folder
    {
        QByteArray key;
        bool ignoresCase = false;
    };

    static QByteArray folded(const QByteArray &name)
    {
        return QString::fromUtf8(name).toCaseFolded().toUtf8();
    }

    const Folder &folderAt(const QByteArray &folder)
    {
        const auto cached = m_folders.find(folder);
        if (cached != m_folders.end())
            return cached->second;
        Folder found;
        struct stat status
        { };
        const qsizetype slash = folder.lastIndexOf('/');
        if (::stat(folder.constData(), &status) == 0) {
            found.key = QByteArray::number(quint64(status.st_dev)) + ':' +
                QByteArray::number(quint64(status.st_ino));
            found.ignoresCase = ignoresCase(folder);
        } else if ((errno == ENOENT || errno == ENOTDIR) && slash > 0 && !folder.endsWith("/..") &&
                   !folder.endsWith("/.")) {
            // Made below its parent when the output is written.
            const Folder &parent = folderAt(folder.left(slash));
            const QByteArray name = folder.mid(slash + 1);
            found.key = parent.key + '/' + (parent.ignoresCase ? folded(name) : name);
            found.ignoresCase = parent.ignoresCase;
        } else {
            found.key = QDir::cleanPath(QString::fromLatin1(absolutePath(folder))).toLatin1();
        }
        return m_folders.emplace(folder, std::move(found)).first->second;
    }

    std::map<QByteArray, Folder> m_folders;
};

} // namespace

QString earlierOutput(const QByteArray &output)
{
    return QStringLiteral("\"%1\" is the output of an earlier file of this run")
        .arg(displayPath(output));
}

void refuseSharedOutputs(std::vector<InputFile> &inputs, const OutputPlacement &placement)
{
    // Two inputs that would write one file, or an output that is another input of this run, would
    // make the result depend on which file is done first; the later one is skipped instead. Paths
    // are compared as the disk will take them. Only hashes and indexes are kept, so the check
    // costs 16 bytes a file, not a copy of every path.
    DiskNames disk;
    using Key = std::pair<std::size_t, std::size_t>; // hash of the file's place, input index
    std::vector<Key> sources;
    std::vector<Key> outputs;
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        const InputFile &input = inputs[index];
        if (input.refused || input.isStandardInput())
            continue;
        sources.emplace_back(qHash(disk.of(input.path)), index);
        if (const QByteArray output = placement.outputOf(input); !output.isEmpty())
            outputs.emplace_back(qHash(disk.of(output)), index);
    }
    std::sort(sources.begin(), sources.end());
    std::sort(outputs.begin(), outputs.end());
    // The inputs in `keys` whose path (or output) is spelt `path`, the hash found first.
    auto matches = [&](const std::vector<Key> &keys, const QByteArray &path, bool ofOutput,
                       auto accept) {
        const std::size_t hash = qHash(path);
        for (auto it = std::lower_bound(keys.begin(), keys.end(), Key { hash, 0 });
             it != keys.end() && it->first == hash; ++it) {
            const InputFile &other = inputs[it->second];
            if (accept(it->second) &&
                disk.of(ofOutput ? placement.outputOf(other) : other.path) == path)
                return true;
        }
        return false;
    };
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        InputFile &input = inputs[index];
        if (input.refused)
            continue;
        const QByteArray output = placement.outputOf(input);
        if (output.isEmpty())
            continue;
        const QByteArray place = disk.of(output);
        const bool itself = place == disk.of(input.path);
        if (matches(outputs, place, true, [index](std::size_t other) { return other < index; }))
            input.refused = Skipped { { input.path, earlierOutput(output) } };
        else if (!itself && matches(sources, place, false, [](std::size_t) { return true; }))
            input.refused = Skipped {
                { input.path,
                  QStringLiteral("\"%1\" is the output, and it is also an input of this run")
                      .arg(displayPath(output)) }
            };
    }
}

} // namespace tunovo::cli
