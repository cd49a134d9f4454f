#include "BatchRun.h"

#include "FileList.h"

#include "lyrics/LyricsCleaning.h"
#include "lyrics/LyricsFile.h"
#include "lyrics/LyricsText.h"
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
    QByteArray path; // what the reason is about, when not the input
};

// A core error as the command says it: the path once, then the reason. A character that cannot
// be written is the input's.
Outcome failed(const InputFile &input, const Error &error)
{
    QByteArray path = error.standardStream ? error.shownPath().toUtf8() : error.path;
    if (error.kind == ErrorKind::CannotEncode)
        path = input.path;
    return { Verdict::Fail, error.reason, {}, path == input.path ? QByteArray() : path };
}

TagRules tagRules(TagMode mode)
{
    switch (mode) {
    case TagMode::Window:
        return TagRules::WindowPasses;
    case TagMode::All:
        return TagRules::EveryForm;
    case TagMode::Keep:
        break;
    }
    return TagRules::Keep;
}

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
        return Result<void>::failure({ ErrorKind::CannotCreate, folder, systemErrorText(errno) });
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
            return { input.planned, input.reason, {}, {} };
        const bool toFile = !input.output.isEmpty();
        if (toFile && m_options.placement != Placement::InPlace &&
            (input.output == input.path || sameFile(input.output, input.path)))
            return { Verdict::Fail,
                     QStringLiteral("It is the input itself (only --in-place replaces an input)"),
                     {},
                     input.output };
        if (toFile && !m_options.force && exists(input.output))
            return {
                Verdict::Skip, QStringLiteral("It exists (use -f to replace it)"), {}, input.output
            };

        Result<LyricsRead> read = readInput(input);
        if (!read.ok())
            return failed(input, read.error);
        Result<QStringList> lines =
            cleanLines(std::move(read.value.lines),
                       { tagRules(m_options.tags), m_options.sungOrder, m_options.script, {} });
        if (!lines.ok())
            return failed(input, lines.error);

        Result<QByteArray> bytes =
            encodeText(textFromLines(lines.value), m_options.format, input.output);
        lines.value.clear();
        if (!bytes.ok())
            return failed(input, bytes.error);

        if (m_options.dryRun) {
            const QByteArray source = input.isStandardInput() ? "standard input" : input.path;
            const QByteArray target = toFile ? input.output : "standard output";
            return { Verdict::Write, {}, source + " -> " + target + '\n', {} };
        }
        if (!toFile)
            return { Verdict::Write, {}, std::move(bytes.value), {} };
        if (m_options.placement == Placement::OutputDir) {
            const Result<void> folders = makeFolders(input.output);
            if (!folders.ok())
                return failed(input, folders.error);
        }
        const Result<void> written = writeFileAtomically(input.output, bytes.value);
        if (!written.ok())
            return failed(input, written.error);
        return {};
    }

private:
    Result<LyricsRead> readInput(const InputFile &input) const
    {
        if (input.isStandardInput())
            return readLyricsStream(STDIN_FILENO, m_options.fromEncoding);
        if (!m_options.fromEncoding.isEmpty())
            return readLyricsFileAs(input.path, m_options.fromEncoding);
        return readLyricsFile(input.path);
    }

    const CliOptions &m_options;
};

// done/total and the current file on one line of the terminal, redrawn in place.
class ProgressBar final
{
public:
    explicit ProgressBar(bool shown, std::size_t total)
        : m_shown(shown)
        , m_total(total)
    { }

    void clear()
    {
        if (m_shown && m_drawn)
            writeOut(STDERR_FILENO, "\r\033[K");
        m_drawn = false;
    }

    void show(std::size_t done, const QByteArray &current)
    {
        if (!m_shown)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (done != m_total && m_drawn && now - m_lastDrawn < std::chrono::milliseconds(100))
            return;
        m_lastDrawn = now;
        winsize size {};
        const int columns =
            ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
        constexpr int barWidth = 20;
        const int filled = m_total == 0 ? barWidth : int(barWidth * done / m_total);
        QByteArray line = "\r\033[K[" + QByteArray(filled, '#') +
            QByteArray(barWidth - filled, ' ') + "] " + QByteArray::number(qulonglong(done)) + '/' +
            QByteArray::number(qulonglong(m_total)) + ' ';
        const qsizetype room = columns - 1 - line.size() + 4; // "\r\033[K" takes no columns
        line += room > 3 && current.size() > room ? "..." + current.right(room - 3)
                                                  : current.left(qMax<qsizetype>(room, 0));
        writeOut(STDERR_FILENO, line);
        m_drawn = true;
    }

private:
    bool m_shown;
    std::size_t m_total;
    bool m_drawn = false;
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
        const std::size_t threadCount = std::min<std::size_t>(m_options.jobs, m_inputs.size());
        for (std::size_t index = 0; index < threadCount; ++index)
            workers.emplace_back([this] { work(); });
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
            Outcome outcome;
            try {
                outcome = work.process(m_inputs[index]);
            } catch (const std::bad_alloc &) {
                outcome = { Verdict::Fail, QStringLiteral("Not enough memory"), {}, {} };
            }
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
                     systemBytes(QStringLiteral("tunovo-cli: %1\n").arg(prepared.error.reason)));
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
            progress.clear();
            const QByteArray &path = outcome.path.isEmpty() ? input.path : outcome.path;
            writeOut(STDERR_FILENO,
                     "tunovo-cli: " + path + ": " + systemBytes(outcome.reason) + '\n');
        }
        if (!outcome.standardOutput.isEmpty()) {
            progress.clear();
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
