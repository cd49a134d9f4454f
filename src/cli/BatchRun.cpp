#include "BatchRun.h"

#include "FileList.h"
#include "OrderedRun.h"
#include "Outcome.h"
#include "Output.h"
#include "ProgressBar.h"
#include "StopSignals.h"
#include "TerminalText.h"

#include "audio/AudioLyrics.h"
#include "lyrics/LyricsCleaning.h"
#include "lyrics/LyricsFile.h"
#include "lyrics/LyricsText.h"
#include "script/PhraseOverrides.h"
#include "script/ScriptConversion.h"
#include "text/SystemText.h"
#include "text/TextSaving.h"

#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace tunovo::cli {

namespace {

// Standard error: when it fails there is nowhere left to say so.
void writeError(QByteArrayView bytes)
{
    [[maybe_unused]] const bool written = writeAll(STDERR_FILENO, bytes);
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

// Replacing its own input with U+FFFD in place of what could not be decoded would lose the
// original bytes for good; any other output only gets a warning.
QString lossText(const LyricsRead &read)
{
    return QStringLiteral("cannot be decoded as %1 without loss (byte 0x%2 at offset %3)")
        .arg(QString::fromLatin1(read.encodingName).toUpper())
        .arg(uint(read.loss.undecodableByte), 2, 16, QLatin1Char('0'))
        .arg(read.loss.undecodableOffset);
}

// Nothing but the characters told the encoding: the text may be misread, and writing it over
// its own file would make a wrong guess permanent.
QString guessText(const LyricsRead &read)
{
    return QStringLiteral("was read as %1, a guess that may misread it (--from-encoding names the "
                          "encoding)")
        .arg(QString::fromLatin1(read.encodingName).toUpper());
}

void sayProblem(QByteArrayView path, const QString &reason)
{
    writeError("tunovo-cli: " + terminalText(path) + ": " + terminalText(encodeSystemText(reason)) +
               '\n');
}

class FileWork final
{
public:
    FileWork(const CliOptions &options, const ScriptConverter *converter,
             const ConversionOptions &conversion, const Output &output)
        : m_options(options)
        , m_converter(converter)
        , m_conversion(conversion)
        , m_output(output)
    { }

    Outcome process(const InputFile &input)
    {
        if (input.planned != Verdict::Write)
            return refused(input.planned, input.reason);
        Target target = m_output.check(input);
        if (target.verdict != Verdict::Write)
            return refused(target.verdict, target.reason, input.output);
        if (target.replacesOwnInput && isAudioFileName(input.path))
            return refused(Verdict::Fail,
                           QStringLiteral("It is an audio file, which --in-place never replaces "
                                          "(write its lyrics beside it or with -o)"));

        Result<LyricsRead> read = readInput(input);
        if (!read.ok()) {
            if (read.error().kind == ErrorKind::NoLyrics && input.foundByWalk) {
                Outcome none;
                none.notAnInput = true;
                return none;
            }
            return failed(input, read.error());
        }
        QString warning;
        if (read->loss.undecodableOffset >= 0) {
            if (target.replacesOwnInput)
                return refused(Verdict::Fail,
                               QStringLiteral("It %1; not replaced").arg(lossText(read.value())));
            warning = QStringLiteral("Warning: it %1").arg(lossText(read.value()));
        }
        if (read->loss.zeroOffset >= 0) {
            if (target.replacesOwnInput && read->loss.bytesAfterZero)
                return refused(Verdict::Fail,
                               QStringLiteral("Its text ends at the zero byte at offset %1, and "
                                              "the bytes after it would be lost; not replaced")
                                   .arg(read->loss.zeroOffset));
            warning +=
                (warning.isEmpty() ? QStringLiteral("Warning: the") : QStringLiteral("; the")) +
                QStringLiteral(" text ends at the zero byte at offset %1")
                    .arg(read->loss.zeroOffset);
        }
        if (read->loss.encodingGuessed) {
            if (target.replacesOwnInput)
                return refused(Verdict::Fail,
                               QStringLiteral("It %1; not replaced").arg(guessText(read.value())));
            warning +=
                (warning.isEmpty() ? QStringLiteral("Warning: it") : QStringLiteral("; it")) +
                u' ' + guessText(read.value());
        }
        Result<QStringList> lines =
            cleanLines(std::move(read.value().lines),
                       { tagRules(m_options.tags), m_options.sungOrder, m_converter, m_conversion,
                         m_options.translations });
        if (!lines.ok())
            return failed(input, lines.error());

        Result<QByteArray> bytes =
            encodeText(textFromLines(lines.value()), m_options.format, input.output);
        lines.value().clear();
        if (!bytes.ok())
            return failed(input, bytes.error());
        Outcome outcome = m_output.prepare(input, std::move(target), std::move(bytes.value()));
        outcome.warning = warning;
        return outcome;
    }

private:
    static Outcome refused(Verdict verdict, const QString &reason, const QByteArray &path = {})
    {
        Outcome outcome;
        outcome.verdict = verdict;
        outcome.reason = reason;
        outcome.path = path;
        return outcome;
    }

    // A core error as the command says it: the path once, then the reason. A character that
    // cannot be written is the input's.
    static Outcome failed(const InputFile &input, const Error &error)
    {
        QByteArray path = error.standardStream ? error.shownPath().toUtf8() : error.path;
        if (error.kind == ErrorKind::CannotEncode)
            path = input.path;
        return refused(Verdict::Fail, error.reason, path == input.path ? QByteArray() : path);
    }

    Result<LyricsRead> readInput(const InputFile &input) const
    {
        if (input.isStandardInput())
            return readLyrics(LyricsSource::ofStream(STDIN_FILENO, m_options.fromEncoding));
        // The file the walk saw, or none: a name that reached nothing then fails with the reason
        // the reading gives.
        return readLyrics(
            { input.path, m_options.fromEncoding, input.seen ? &*input.seen : nullptr });
    }

    const CliOptions &m_options;
    const ScriptConverter *m_converter;
    const ConversionOptions &m_conversion;
    const Output &m_output;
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
    std::optional<ScriptConverter> converter;
    if (options.script) {
        Result<ScriptConverter> opened = ScriptConverter::open(*options.script);
        if (!opened.ok()) {
            writeError(
                encodeSystemText(QStringLiteral("tunovo-cli: %1\n").arg(opened.error().reason)));
            return 1;
        }
        converter = std::move(opened).value();
    }
    ConversionOptions conversion;
    conversion.skipKanaLines = !options.convertKana;
    if (!options.phrasesFile.isEmpty()) {
        Result<std::shared_ptr<const PhraseOverrides>> phrases =
            loadPhraseOverrides(options.phrasesFile);
        if (!phrases.ok()) {
            sayProblem(options.phrasesFile, phrases.error().reason);
            return 1;
        }
        conversion.overrides = std::move(phrases.value());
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
    const auto makeTask = [&options, &converter, &conversion, &output]() -> OrderedRun::Task {
        auto work = std::make_shared<FileWork>(options, converter ? &*converter : nullptr,
                                               conversion, *output);
        return [work](const InputFile &input) { return work->process(input); };
    };
    std::size_t done = 0;
    const auto notice = [](const QString &text) {
        writeError(encodeSystemText(QStringLiteral("tunovo-cli: %1\n").arg(text)));
    };
    const bool completed = run.run(makeTask, notice, [&](const InputFile &input, Outcome &outcome) {
        if (outcome.notAnInput) {
            progress.show(++done, input.path);
            return;
        }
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
    // A signal that comes once every input is reported stops nothing: the run ends as it would
    // have, and says its real result.
    const bool stopped = !completed && done < inputs.size();
    settle(output->finish(!stopped && !output->isBroken()));
    progress.clear();

    if (!options.quiet && !output->readerLeft()) {
        const QString summary = options.dryRun
            ? QStringLiteral("tunovo-cli: %1 to write (dry run), %2 skipped, %3 failed\n")
            : QStringLiteral("tunovo-cli: %1 written, %2 skipped, %3 failed\n");
        writeError(
            encodeSystemText(summary.arg(counts.written).arg(counts.skipped).arg(counts.failed)));
    }
    if (stopped && stopSignals.received() != 0)
        return stopSignals.exitCode();
    return counts.skipped == 0 && counts.failed == 0 && !counts.runFailed ? 0 : 1;
}

} // namespace tunovo::cli
