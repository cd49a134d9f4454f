#include "BatchRun.h"

#include "FileList.h"
#include "OrderedRun.h"
#include "Outcome.h"
#include "Output.h"
#include "ProgressBar.h"
#include "StopSignals.h"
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

#include <memory>
#include <unistd.h>
#include <vector>

namespace tunovo::cli {

namespace {

// Standard error: when it fails there is nowhere left to say so.
void writeError(QByteArrayView bytes)
{
    [[maybe_unused]] const bool written = writeAll(STDERR_FILENO, bytes);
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

void sayProblem(QByteArrayView path, const QString &reason)
{
    writeError("tunovo-cli: " + terminalText(path) + ": " + terminalText(systemBytes(reason)) +
               '\n');
}

class FileWork final
{
public:
    FileWork(const CliOptions &options, const Output &output)
        : m_options(options)
        , m_output(output)
    { }

    Outcome process(const InputFile &input)
    {
        if (input.planned != Verdict::Write)
            return refused(input.planned, input.reason);
        Target target = m_output.check(input);
        if (target.verdict != Verdict::Write)
            return refused(target.verdict, target.reason);

        Result<QStringList> read = readInput(input);
        if (!read.ok())
            return refused(Verdict::Fail, read.error);
        QStringList lines = std::move(read.value);
        if (m_options.sungOrder) {
            Result<QStringList> sung = sungOrder(
                lines, m_options.tags == TagMode::Keep ? SungTags::KeepOne : SungTags::Remove);
            if (!sung.ok())
                return refused(Verdict::Fail, sung.error);
            lines = std::move(sung.value);
        }
        if (m_options.tags != TagMode::Keep)
            removeTimeTags(lines, m_regExp);
        if (m_options.tags == TagMode::All)
            removeOtherTimeTags(lines);
        if (m_options.script)
            lines = convertLines(lines, *m_options.script);

        const QString shownOutput =
            input.output.isEmpty() ? QStringLiteral("standard output") : displayPath(input.output);
        Result<QByteArray> bytes = encodeText(textFromLines(lines), m_options.format, shownOutput);
        lines.clear();
        if (!bytes.ok())
            return refused(Verdict::Fail, bytes.error);
        return m_output.prepare(input, std::move(target), std::move(bytes.value));
    }

private:
    static Outcome refused(Verdict verdict, const QString &reason)
    {
        Outcome outcome;
        outcome.verdict = verdict;
        outcome.reason = reason;
        return outcome;
    }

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
    const Output &m_output;
    TRegExp m_regExp; // its settings change between passes, so each thread has its own
};

struct Counts
{
    std::size_t written = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;
    bool runFailed = false; // a failure of no file alone: a sync, standard output
};

} // namespace

int runBatch(const CliOptions &options)
{
    if (options.script) {
        const Result<void> prepared = prepareScriptConverter(*options.script);
        if (!prepared.ok()) {
            writeError(systemBytes(QStringLiteral("tunovo-cli: %1\n").arg(prepared.error)));
            return 1;
        }
    }

    const std::vector<InputFile> inputs = listInputs(options);
    const std::unique_ptr<Output> output = Output::create(options, inputs);
    OrderedRun run(options.jobs, inputs);
    // Before the workers start, so that they inherit the blocked signals.
    StopSignals stopSignals([&run] { run.stop(); });
    ProgressBar progress(!options.quiet && ::isatty(STDERR_FILENO) == 1, inputs.size());
    Counts counts;
    const auto settle = [&](const std::vector<Settled> &settled) {
        for (const Settled &one : settled) {
            if (!one.reason.isEmpty()) {
                progress.clear();
                sayProblem(one.path, one.reason);
            }
            if (!one.countsAsFile)
                counts.runFailed = true;
            else
                ++(one.verdict == Verdict::Write      ? counts.written
                       : one.verdict == Verdict::Skip ? counts.skipped
                                                      : counts.failed);
        }
    };
    const auto makeTask = [&options, &output]() -> OrderedRun::Task {
        auto work = std::make_shared<FileWork>(options, *output);
        return [work](const InputFile &input) { return work->process(input); };
    };
    std::size_t done = 0;
    const auto notice = [](const QString &text) {
        writeError(systemBytes(QStringLiteral("tunovo-cli: %1\n").arg(text)));
    };
    const bool completed = run.run(makeTask, notice, [&](const InputFile &input, Outcome &outcome) {
        if (!outcome.warning.isEmpty()) {
            progress.clear();
            sayProblem(input.path, outcome.warning);
        }
        if (!outcome.standardOutput.isEmpty())
            progress.makeRoomFor(STDOUT_FILENO);
        settle(output->publish(input, outcome));
        if (output->isBroken())
            run.stop();
        progress.show(++done, input.path);
    });
    settle(output->finish(completed && !output->isBroken()));
    progress.clear();

    if (!options.quiet && !output->readerLeft()) {
        const QString summary = options.dryRun
            ? QStringLiteral("tunovo-cli: %1 to write (dry run), %2 skipped, %3 failed\n")
            : QStringLiteral("tunovo-cli: %1 written, %2 skipped, %3 failed\n");
        writeError(systemBytes(summary.arg(counts.written).arg(counts.skipped).arg(counts.failed)));
    }
    if (stopSignals.received() != 0)
        return stopSignals.exitCode();
    return counts.skipped == 0 && counts.failed == 0 && !counts.runFailed ? 0 : 1;
}

} // namespace tunovo::cli
