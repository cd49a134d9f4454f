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
#include <optional>
#include <sys/stat.h>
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

// A path spelt one way, for telling whether two of them name the same file before it exists.
QByteArray normalized(const QByteArray &path)
{
    return QDir::cleanPath(QString::fromLatin1(absolutePath(path))).toLatin1();
}

struct Walk
{
    const CliOptions &options;
    std::vector<InputFile> &inputs;
    // The -o folder when it already exists: met inside an input tree, it holds an earlier run's
    // outputs, and walking it would nest every run's outputs one level deeper.
    std::optional<std::pair<dev_t, ino_t>> outputFolder;

    void addFile(const QByteArray &path, const QByteArray &relative)
    {
        InputFile input;
        input.path = path;
        const char *extension = options.tags == TagMode::Keep ? ".lrc" : ".txt";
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
        inputs.push_back({ path, {}, Verdict::Fail, reason });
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
                addFile(path, below);
                inputs.back().foundByWalk = true;
            }
        }
        ::closedir(directory);
    }

    void addNamed(const QByteArray &path)
    {
        if (path == "-") {
            inputs.push_back({ path, {}, Verdict::Write, {} });
            return;
        }
        struct stat status
        { };
        if (::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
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
        addFile(path, name.mid(name.lastIndexOf('/') + 1));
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
    // make the result depend on which file is done first; the later one is skipped instead. Only
    // hashes and indexes are kept, so the check costs 16 bytes a file, not a copy of every path.
    using Key = std::pair<std::size_t, std::size_t>; // hash of the spelt-out path, input index
    std::vector<Key> sources;
    std::vector<Key> outputs;
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        const InputFile &input = inputs[index];
        if (input.planned != Verdict::Write || input.isStandardInput())
            continue;
        sources.emplace_back(qHash(normalized(input.path)), index);
        if (!input.output.isEmpty())
            outputs.emplace_back(qHash(normalized(input.output)), index);
    }
    std::sort(sources.begin(), sources.end());
    std::sort(outputs.begin(), outputs.end());
    // The inputs in `keys` whose path (or output) is spelt `path`, the hash found first.
    auto matches = [&inputs](const std::vector<Key> &keys, const QByteArray &path, bool ofOutput,
                             auto accept) {
        const std::size_t hash = qHash(path);
        for (auto it = std::lower_bound(keys.begin(), keys.end(), Key { hash, 0 });
             it != keys.end() && it->first == hash; ++it) {
            const InputFile &other = inputs[it->second];
            if (accept(it->second) && normalized(ofOutput ? other.output : other.path) == path)
                return true;
        }
        return false;
    };
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        InputFile &input = inputs[index];
        if (input.planned != Verdict::Write || input.output.isEmpty())
            continue;
        const QByteArray output = normalized(input.output);
        const bool itself = output == normalized(input.path);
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
