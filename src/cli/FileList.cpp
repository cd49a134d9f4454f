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

struct Walk
{
    const CliOptions &options;
    std::vector<InputFile> &inputs;
    // The -o folder when it already exists: met inside an input tree, it holds an earlier run's
    // outputs, and walking it would nest every run's outputs one level deeper.
    std::optional<std::pair<dev_t, ino_t>> outputFolder;

    // relativeFrom: where in path the part of it that -o keeps starts; relativeSize its length.
    void addFile(const QByteArray &path, qsizetype relativeFrom, qsizetype relativeSize,
                 std::optional<ExpectedFile> seen)
    {
        InputFile input;
        input.path = path;
        input.relativeFrom = relativeFrom;
        input.relativeSize = relativeSize;
        input.seen = seen;
        inputs.push_back(std::move(input));
    }

    void fail(const QByteArray &path, const QString &reason)
    {
        InputFile input;
        input.path = path;
        input.refused = Failed { { path, reason } };
        inputs.push_back(std::move(input));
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
                addFile(path, path.size() - below.size(), below.size(),
                        ExpectedFile { identityOf(status), false });
                inputs.back().foundByWalk = true;
            }
        }
        ::closedir(directory);
    }

    void addNamed(const QByteArray &path)
    {
        if (path == "-") {
            inputs.push_back({ path, {}, {}, 0, 0, false });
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
        const qsizetype from = name.lastIndexOf('/') + 1;
        addFile(path, from, name.size() - from, seen);
    }
};

} // namespace

std::vector<InputFile> listInputs(const CliOptions &options)
{
    std::vector<InputFile> inputs;
    Walk walk { options, inputs, {} };
    struct stat outputStatus
    { };
    if (!options.outputDir.isEmpty() && ::stat(options.outputDir.constData(), &outputStatus) == 0)
        walk.outputFolder = std::pair(outputStatus.st_dev, outputStatus.st_ino);
    for (const QByteArray &path : options.paths)
        walk.addNamed(path);
    return inputs;
}

} // namespace tunovo::cli
