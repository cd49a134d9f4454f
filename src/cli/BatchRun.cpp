#include "BatchRun.h"

#include "FileList.h"
#include "OrderedRun.h"
#include "Outcome.h"
#include "ProgressBar.h"
#include "TerminalText.h"

#include "lyrics/LyricsFile.h"
#include "lyrics/LyricsText.h"
#include "lyrics/SungOrder.h"
#include "lyrics/TRegExp.h"
#include "lyrics/TagForms.h"
#include "script/ScriptConversion.h"
#include "text/FilePaths.h"
#include "text/SystemText.h"
#include "text/TextSaving.h"

#include <QStringEncoder>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tunovo::cli {

namespace {

// Standard output and error: when they fail there is nowhere left to say so.
void writeOut(int fd, QByteArrayView bytes)
{
    [[maybe_unused]] const bool written = writeAll(fd, bytes);
}

// Messages in the locale's encoding, the file's path in its own bytes, so that it reads back as
// the user typed it.
QByteArray systemBytes(const QString &text)
{
    QStringEncoder encoder(systemEncodingName().constData());
    if (!encoder.isValid())
        return text.toUtf8();
    return encoder.encode(text);
}

bool sameFile(const QByteArray &first, const QByteArray &second)
{
    struct stat a
    { };
    struct stat b
    { };
    return ::stat(first.constData(), &a) == 0 && ::stat(second.constData(), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool exists(const QByteArray &path)
{
    struct stat status
    { };
    return ::lstat(path.constData(), &status) == 0;
}

// Creates the folders of an output below -o, as mkdir -p does.
Result<void> makeFolders(const QByteArray &file)
{
    const qsizetype slash = file.lastIndexOf('/');
    if (slash <= 0)
        return {};
    const QByteArray folder = file.left(slash);
    struct stat status
    { };
    if (::stat(folder.constData(), &status) == 0)
        return {};
    const Result<void> parent = makeFolders(folder);
    if (!parent.ok())
        return parent;
    if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
        return Result<void>::failure(QStringLiteral("Cannot create the folder \"%1\". %2")
                                         .arg(displayPath(folder), systemErrorText(errno)));
    return {};
}

class FileWork final
{
public:
    explicit FileWork(const CliOptions &options)
        : m_options(options)
    { }

    Outcome process(const InputFile &input)
    {
        if (input.planned != Verdict::Write)
            return { input.planned, input.reason, {} };
        const bool toFile = !input.output.isEmpty();
        if (toFile && m_options.placement != Placement::InPlace &&
            (input.output == input.path || sameFile(input.output, input.path)))
            return { Verdict::Fail,
                     QStringLiteral("The output \"%1\" is the input itself (only --in-place "
                                    "replaces an input)")
                         .arg(displayPath(input.output)),
                     {} };
        if (toFile && !m_options.force && exists(input.output))
            return { Verdict::Skip,
                     QStringLiteral("The output \"%1\" exists (use -f to replace it)")
                         .arg(displayPath(input.output)),
                     {} };

        Result<QStringList> read = readInput(input);
        if (!read.ok())
            return { Verdict::Fail, read.error, {} };
        QStringList lines = std::move(read.value);
        if (m_options.sungOrder) {
            Result<QStringList> sung = sungOrder(
                lines, m_options.tags == TagMode::Keep ? SungTags::KeepOne : SungTags::Remove);
            if (!sung.ok())
                return { Verdict::Fail, sung.error, {} };
            lines = std::move(sung.value);
        }
        if (m_options.tags != TagMode::Keep)
            removeTimeTags(lines, m_regExp);
        if (m_options.tags == TagMode::All)
            removeOtherTimeTags(lines);
        if (m_options.script)
            lines = convertLines(lines, *m_options.script);

        const QString shownOutput =
            toFile ? displayPath(input.output) : QStringLiteral("standard output");
        Result<QByteArray> bytes = encodeText(textFromLines(lines), m_options.format, shownOutput);
        lines.clear();
        if (!bytes.ok())
            return { Verdict::Fail, bytes.error, {} };

        if (m_options.dryRun) {
            const QByteArray source = input.isStandardInput() ? "standard input" : input.path;
            const QByteArray target = toFile ? input.output : "standard output";
            return { Verdict::Write,
                     {},
                     terminalText(source) + " -> " + terminalText(target) + '\n' };
        }
        if (!toFile)
            return { Verdict::Write, {}, std::move(bytes.value) };
        if (m_options.placement == Placement::OutputDir) {
            const Result<void> folders = makeFolders(input.output);
            if (!folders.ok())
                return { Verdict::Fail, folders.error, {} };
        }
        const Result<void> written = writeFileAtomically(input.output, bytes.value);
        if (!written.ok())
            return { Verdict::Fail, written.error, {} };
        return {};
    }

private:
    Result<QStringList> readInput(const InputFile &input) const
    {
        if (input.isStandardInput())
            return readLyricsStream(STDIN_FILENO, m_options.fromEncoding,
                                    QStringLiteral("standard input"));
        if (!m_options.fromEncoding.isEmpty())
            return readLyricsFileAs(input.path, m_options.fromEncoding);
        return readLyricsFile(input.path);
    }

    const CliOptions &m_options;
    TRegExp m_regExp; // its settings change between passes, so each thread has its own
};

} // namespace

int runBatch(const CliOptions &options)
{
    if (options.script) {
        const Result<void> prepared = prepareScriptConverter(*options.script);
        if (!prepared.ok()) {
            writeOut(STDERR_FILENO,
                     systemBytes(QStringLiteral("tunovo-cli: %1\n").arg(prepared.error)));
            return 1;
        }
    }

    const std::vector<InputFile> inputs = listInputs(options);
    ProgressBar progress(!options.quiet && ::isatty(STDERR_FILENO) == 1, inputs.size());
    std::size_t written = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;
    std::size_t done = 0;
    const auto makeTask = [&options]() -> OrderedRun::Task {
        auto work = std::make_shared<FileWork>(options);
        return [work](const InputFile &input) { return work->process(input); };
    };
    const auto notice = [](const QString &text) {
        writeOut(STDERR_FILENO, systemBytes(QStringLiteral("tunovo-cli: %1\n").arg(text)));
    };
    OrderedRun(options.jobs, inputs)
        .run(makeTask, notice, [&](const InputFile &input, const Outcome &outcome) {
            if (outcome.verdict != Verdict::Write) {
                progress.makeRoomFor(STDERR_FILENO);
                writeOut(STDERR_FILENO,
                         "tunovo-cli: " + terminalText(input.path) + ": " +
                             terminalText(systemBytes(outcome.reason)) + '\n');
            }
            if (!outcome.standardOutput.isEmpty()) {
                progress.makeRoomFor(STDOUT_FILENO);
                writeOut(STDOUT_FILENO, outcome.standardOutput);
            }
            ++(outcome.verdict == Verdict::Write      ? written
                   : outcome.verdict == Verdict::Skip ? skipped
                                                      : failed);
            progress.show(++done, input.path);
        });
    progress.clear();

    if (!options.quiet) {
        const QString summary = options.dryRun
            ? QStringLiteral("tunovo-cli: %1 to write (dry run), %2 skipped, %3 failed\n")
            : QStringLiteral("tunovo-cli: %1 written, %2 skipped, %3 failed\n");
        writeOut(STDERR_FILENO, systemBytes(summary.arg(written).arg(skipped).arg(failed)));
    }
    return skipped == 0 && failed == 0 ? 0 : 1;
}

} // namespace tunovo::cli
