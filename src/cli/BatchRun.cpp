#include "BatchRun.h"

#include "FileList.h"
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
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tunovo::cli {

namespace {

struct Outcome
{
    Verdict verdict = Verdict::Write;
    QString reason; // for Skip and Fail
    QByteArray standardOutput; // the text with --stdout, or the line of a dry run
};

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

// done/total and the current file on one line of the terminal, redrawn in place at most ten times
// a second, however often lines are written above it.
class ProgressBar final
{
public:
    explicit ProgressBar(bool shown, std::size_t total)
        : m_shown(shown)
        , m_total(total)
        , m_sharesStandardOutput(::isatty(STDOUT_FILENO) == 1)
    { }

    void clear()
    {
        if (m_shown && m_drawn)
            writeOut(STDERR_FILENO, "\r\033[K");
        m_drawn = false;
    }

    // Takes the bar away before a line goes to fd, when that line would land on it.
    void makeRoomFor(int fd)
    {
        if (fd == STDERR_FILENO || m_sharesStandardOutput)
            clear();
    }

    void show(std::size_t done, const QByteArray &current)
    {
        if (!m_shown)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (done != m_total && m_drawnOnce && now - m_lastDrawn < std::chrono::milliseconds(100))
            return;
        m_lastDrawn = now;
        m_drawnOnce = true;
        winsize size {};
        const int columns =
            ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
        constexpr int barWidth = 20;
        const int filled = m_total == 0 ? barWidth : int(barWidth * done / m_total);
        const QByteArray bar = '[' + QByteArray(filled, '#') + QByteArray(barWidth - filled, ' ') +
            "] " + QByteArray::number(qulonglong(done)) + '/' +
            QByteArray::number(qulonglong(m_total)) + ' ';
        // The last column stays empty, so the cursor never wraps to a new line.
        const int room = columns - 1 - int(bar.size());
        writeOut(STDERR_FILENO, "\r\033[K" + bar + terminalTail(terminalText(current), room));
        m_drawn = true;
    }

private:
    bool m_shown;
    std::size_t m_total;
    bool m_sharesStandardOutput;
    bool m_drawn = false;
    bool m_drawnOnce = false;
    std::chrono::steady_clock::time_point m_lastDrawn;
};

// Files are done by a pool of threads, but reported and written to standard output strictly in
// input order. At most `window` outcomes wait to be reported, so memory stays the same however
// many files there are.
class OrderedRun final
{
public:
    OrderedRun(const CliOptions &options, const std::vector<InputFile> &inputs)
        : m_options(options)
        , m_inputs(inputs)
        , m_window(std::size_t(options.jobs) * 4)
        , m_slots(m_window)
    { }

    template<typename Report> void run(Report report)
    {
        std::vector<std::thread> workers;
        const std::size_t wanted = std::min<std::size_t>(m_options.jobs, m_inputs.size());
        // Under `ulimit -u` or `ulimit -v` a thread may not start; the run goes on with fewer.
        int startError = 0;
        for (std::size_t index = 0; index < wanted && startError == 0; ++index) {
            try {
                workers.emplace_back([this] { work(); });
            } catch (const std::system_error &error) {
                startError = error.code().value();
            } catch (const std::bad_alloc &) {
                startError = ENOMEM;
            }
        }
        if (startError != 0)
            writeOut(STDERR_FILENO,
                     systemBytes(fewerWorkersNotice(workers.size(), wanted, startError)));
        if (workers.empty()) {
            FileWork work(m_options);
            for (const InputFile &input : m_inputs)
                report(input, processCatching(work, input));
            return;
        }
        for (std::size_t index = 0; index < m_inputs.size(); ++index) {
            Outcome outcome;
            {
                std::unique_lock lock(m_mutex);
                m_done.wait(lock, [&] { return m_slots[index % m_window].has_value(); });
                outcome = std::move(*m_slots[index % m_window]);
                m_slots[index % m_window].reset();
                ++m_reported;
            }
            m_room.notify_all();
            report(m_inputs[index], outcome);
        }
        for (std::thread &worker : workers)
            worker.join();
    }

private:
    static QString fewerWorkersNotice(std::size_t started, std::size_t wanted, int error)
    {
        if (started == 0)
            return QStringLiteral("tunovo-cli: No worker thread could start (%1); going on in the "
                                  "main thread\n")
                .arg(systemErrorText(error));
        return QStringLiteral("tunovo-cli: Only %1 of %2 worker threads could start (%3); going on "
                              "with %1\n")
            .arg(started)
            .arg(wanted)
            .arg(systemErrorText(error));
    }

    static Outcome processCatching(FileWork &work, const InputFile &input)
    {
        try {
            return work.process(input);
        } catch (const std::bad_alloc &) {
            return { Verdict::Fail, QStringLiteral("Not enough memory"), {} };
        }
    }

    void work()
    {
        FileWork work(m_options);
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(m_mutex);
                m_room.wait(lock, [&] {
                    return m_next >= m_inputs.size() || m_next < m_reported + m_window;
                });
                if (m_next >= m_inputs.size())
                    return;
                index = m_next++;
            }
            Outcome outcome = processCatching(work, m_inputs[index]);
            {
                std::lock_guard lock(m_mutex);
                m_slots[index % m_window] = std::move(outcome);
            }
            m_done.notify_one();
        }
    }

    const CliOptions &m_options;
    const std::vector<InputFile> &m_inputs;
    const std::size_t m_window;
    std::mutex m_mutex;
    std::condition_variable m_done; // an outcome is ready
    std::condition_variable m_room; // an outcome was reported
    std::vector<std::optional<Outcome>> m_slots;
    std::size_t m_next = 0;
    std::size_t m_reported = 0;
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
    OrderedRun(options, inputs).run([&](const InputFile &input, const Outcome &outcome) {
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
