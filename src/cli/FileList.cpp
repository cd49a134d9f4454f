#include "FileList.h"

#include "AudioInputs.h"

#include "audio/AudioLyrics.h"
#include "text/FilePaths.h"
#include "text/SystemText.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace tunovo::cli {

namespace {

bool isLyricsName(const QByteArray &name)
{
    return name.size() > 4 && name.right(4).toLower() == ".lrc";
}

// The name with the extension of its last component replaced; a leading dot is no extension.
QByteArray withExtension(const QByteArray &path, const char *extension)
{
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    const QByteArray stem = dot > slash + 1 ? path.left(dot) : path;
    return stem + extension;
}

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

struct Walk
{
    const CliOptions &options;
    std::vector<InputFile> &inputs;
    // The -o folder when it already exists: met inside an input tree, it holds an earlier run's
    // outputs, and walking it would nest every run's outputs one level deeper.
    std::optional<std::pair<dev_t, ino_t>> outputFolder;

    void addFile(const QByteArray &path, const QByteArray &relative,
                 std::optional<ExpectedFile> seen)
    {
        InputFile input;
        input.path = path;
        input.seen = seen;
        const char *extension = options.tags == TagRules::Keep ? ".lrc" : ".txt";
        switch (options.placement) {
        case Placement::Beside:
            input.output = withExtension(path, extension);
            break;
        case Placement::OutputDir:
            input.output = options.outputDir + '/' + withExtension(relative, extension);
            break;
        case Placement::InPlace:
            input.output = path;
            break;
        case Placement::Stdout:
            break;
        }
        inputs.push_back(std::move(input));
    }

    void fail(const QByteArray &path, const QString &reason)
    {
        inputs.push_back({ path, {}, Verdict::Fail, reason, {} });
    }

    void walkFolder(const QByteArray &folder, const QByteArray &relative)
    {
        DIR *directory = ::opendir(folder.constData());
        if (!directory) {
            fail(folder, QStringLiteral("Cannot read the folder. %1").arg(systemErrorText(errno)));
            return;
        }
        std::vector<QByteArray> names;
        while (const dirent *entry = ::readdir(directory)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        const int folderFd = ::dirfd(directory);
        std::sort(names.begin(), names.end());
        if (options.audio)
            dropSongsWithLyricsFiles(names);
        for (const QByteArray &name : names) {
            struct stat status
            { };
            if (::fstatat(folderFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since it was listed
            const QByteArray path = folder.endsWith('/') ? folder + name : folder + '/' + name;
            const QByteArray below = relative.isEmpty() ? name : relative + '/' + name;
            if (S_ISDIR(status.st_mode) && !name.startsWith('.') &&
                outputFolder != std::pair(status.st_dev, status.st_ino))
                walkFolder(path, below);
            else if (S_ISREG(status.st_mode) &&
                     (isLyricsName(name) || (options.audio && isAudioFileName(name)))) {
                addFile(path, below, ExpectedFile { identityOf(status), false });
                inputs.back().foundByWalk = true;
            }
        }
        ::closedir(directory);
    }

    void addNamed(const QByteArray &path)
    {
        if (path == "-") {
            inputs.push_back({ path, {}, Verdict::Write, {}, {} });
            return;
        }
        struct stat status
        { };
        const bool exists = ::stat(path.constData(), &status) == 0;
        if (exists && S_ISDIR(status.st_mode)) {
            if (options.recursive)
                walkFolder(path, {});
            else
                fail(path, QStringLiteral("Is a folder (use -r to read the lyrics files in it)"));
            return;
        }
        // A file that cannot be opened fails when it is read, with the reason the reading gives.
        QByteArray name = path;
        while (name.endsWith('/') && name.size() > 1)
            name.chop(1);
        // A link the user named is followed, to the file it reached now.
        std::optional<ExpectedFile> seen;
        if (exists && S_ISREG(status.st_mode))
            seen = ExpectedFile { identityOf(status), true };
        addFile(path, name.mid(name.lastIndexOf('/') + 1), seen);
    }
};

} // namespace

std::vector<InputFile> listInputs(const CliOptions &options)
{
    std::vector<InputFile> inputs;
    Walk walk { options, inputs, {} };
    struct stat outputStatus
    { };
    if (options.placement == Placement::OutputDir &&
        ::stat(options.outputDir.constData(), &outputStatus) == 0)
        walk.outputFolder = std::pair(outputStatus.st_dev, outputStatus.st_ino);
    for (const QByteArray &path : options.paths)
        walk.addNamed(path);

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
        if (input.planned != Verdict::Write || input.isStandardInput())
            continue;
        sources.emplace_back(qHash(disk.of(input.path)), index);
        if (!input.output.isEmpty())
            outputs.emplace_back(qHash(disk.of(input.output)), index);
    }
    std::sort(sources.begin(), sources.end());
    std::sort(outputs.begin(), outputs.end());
    // The inputs in `keys` whose path (or output) is spelt `path`, the hash found first.
    auto matches = [&inputs, &disk](const std::vector<Key> &keys, const QByteArray &path,
                                    bool ofOutput, auto accept) {
        const std::size_t hash = qHash(path);
        for (auto it = std::lower_bound(keys.begin(), keys.end(), Key { hash, 0 });
             it != keys.end() && it->first == hash; ++it) {
            const InputFile &other = inputs[it->second];
            if (accept(it->second) && disk.of(ofOutput ? other.output : other.path) == path)
                return true;
        }
        return false;
    };
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        InputFile &input = inputs[index];
        if (input.planned != Verdict::Write || input.output.isEmpty())
            continue;
        const QByteArray output = disk.of(input.output);
        const bool itself = output == disk.of(input.path);
        if (matches(outputs, output, true, [index](std::size_t other) { return other < index; })) {
            input.planned = Verdict::Skip;
            input.reason = QStringLiteral("\"%1\" is the output of an earlier file of this run")
                               .arg(displayPath(input.output));
        } else if (!itself && matches(sources, output, false, [](std::size_t) { return true; })) {
            input.planned = Verdict::Skip;
            input.reason =
                QStringLiteral("\"%1\" is the output, and it is also an input of this run")
                    .arg(displayPath(input.output));
        }
    }
    return inputs;
}

} // namespace tunovo::cli
