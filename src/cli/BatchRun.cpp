/*
 * Runs the command over every input: runBatch opens the script converter and phrase overrides,
 * lists the inputs and lets the output placement plan them all. OrderedRun then calls one shared,
 * const FileWork on each input across the chosen number of jobs; FileWork reads, checks, cleans
 * and encodes a file into an Outcome. A callback takes each input with its outcome, reports
 * warnings, publishes staged files or writes to standard output, and counts the settlements. Once
 * the run ends, the placement finishes, a summary goes to standard error and the exit code follows
 * from the counts or the stop signal.
 */
#include "BatchRun.h"

#include "FileList.h"
#include "OrderedRun.h"
#include "Outcome.h"
#include "OutputPlacement.h"
#include "ProgressBar.h"
#include "StandardOutput.h"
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

#include <functional>
#include <memory>
#include <new>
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

// Replacing its own input with U+FFFD in place of what could not be decoded would lose the
// original bytes for good; any other output only gets a warning.
QString lossText(const LyricsRead &read)
{
    // With encoding "gbk", byte 8 and offset 12 this reads "cannot be decoded as GBK without loss
    // (byte 0x08 at offset 12)": two hex digits, zero-padded.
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

// A line about the run as a whole.
void sayNotice(const QString &text)
{
    writeError(encodeSystemText(QStringLiteral("tunovo-cli: %1\n").arg(text)));
}

void sayProblem(QByteArrayView path, const QString &reason)
{
    // The reason is first turned into system text, then both parts go through terminalText before
    // being written.
    writeError("tunovo-cli: " + terminalText(path) + ": " + terminalText(encodeSystemText(reason)) +
               '\n');
}

class FileWork final
{
public:
    FileWork(const CliOptions &options, const ScriptConverter *converter,
             const ConversionOptions &conversion, const OutputPlacement &placement)
        : m_options(options)
        , m_converter(converter)
        , m_conversion(conversion)
        , m_placement(placement)
    { }

    // Thread-safe: it changes nothing it holds. Memory running out fails this file alone.
    Outcome operator()(const InputFile &input) const
    {
        // A bad_alloc becomes this file's failure, and the run goes on with the rest.
        try {
            return process(input);
        } catch (const std::bad_alloc &) {
            return Failed { { input.path, QStringLiteral("Not enough memory") } };
        }
    }

private:
    Outcome process(const InputFile &input) const
    {
        // An input refused while being listed yields its refusal as the outcome and is not read.
        if (input.refused)
            return std::visit([](const auto &refusal) -> Outcome { return refusal; },
                              *input.refused);
        const QByteArray output = m_placement.outputOf(input);
        Checked checked = m_placement.check(input, output);
        // The placement decides first, so an input to skip or one whose output fails its check is
        // never read.
        if (auto *skipped = std::get_if<Skipped>(&checked))
            return std::move(*skipped);
        if (auto *failed = std::get_if<Failed>(&checked))
            return std::move(*failed);
        const Target &target = std::get<Target>(checked);

        Result<LyricsRead> read = readInput(input);
        if (!read.ok()) {
            // A file that a folder walk found but that holds no lyrics is not an input at all; one
            // named directly fails.
            if (read.error().kind == ErrorKind::NoLyrics && input.foundByWalk)
                return NotAnInput {};
            return failed(input, read.error());
        }
        QString warning;
        // Each loss refuses to overwrite the input itself before any warning is built; otherwise
        // warnings join with "; ", as in "Warning: the text ends at the zero byte at offset 40; it
        // was read as GBK, ...".
        if (read->loss.undecodableOffset >= 0) {
            if (target.replacesOwnInput)
                return refused(input,
                               QStringLiteral("It %1; not replaced").arg(lossText(read.value())));
            warning = QStringLiteral("Warning: it %1").arg(lossText(read.value()));
        }
        if (read->loss.zeroOffset >= 0) {
            // A zero with nothing after it loses no bytes, so even replacing the input gets only a
            // warning.
            if (target.replacesOwnInput && read->loss.bytesAfterZero)
                return refused(input,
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
                return refused(input,
                               QStringLiteral("It %1; not replaced").arg(guessText(read.value())));
            warning +=
                (warning.isEmpty() ? QStringLiteral("Warning: it") : QStringLiteral("; it")) +
                u' ' + guessText(read.value());
        }
        Result<QStringList> lines = cleanLines(std::move(read.value().lines),
                                               { m_options.tags, m_options.sungOrder, m_converter,
                                                 m_conversion, m_options.translations });
        if (!lines.ok())
            return failed(input, lines.error());

        Result<QByteArray> bytes =
            encodeText(textFromLines(lines.value()), m_options.format, output);
        // The cleaned lines are dropped once encoded, before the output is prepared.
        lines.value().clear();
        if (!bytes.ok())
            return failed(input, bytes.error());
        Outcome outcome = m_placement.prepare(input, output, target, std::move(bytes.value()));
        // Only outcomes that carry a warning get it; warningOf gives null for the others.
        if (QString *said = warningOf(outcome))
            *said = warning;
        return outcome;
    }

    static Outcome refused(const InputFile &input, const QString &reason)
    {
        return Failed { { input.path, reason } };
    }

    // A core error as the command says it: the path once, then the reason. A character that
    // cannot be written is the input's.
    static Outcome failed(const InputFile &input, const Error &error)
    {
        // A standard stream is named by its shown path; an encoding error names the input; an
        // empty path falls back to the input's.
        QByteArray path = error.standardStream ? error.shownPath().toUtf8() : error.path;
        if (error.kind == ErrorKind::CannotEncode)
            path = input.path;
        return Failed { { path.isEmpty() ? input.path : path, error.reason } };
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
    const OutputPlacement &m_placement;
};

struct Counts
{
    std::size_t written = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;
    // Set only from a RunFailed settlement; any such failure makes the exit code 1.
    bool runFailed = false; // a failure of no file alone: a sync, standard output
};

} // namespace

int runBatch(const CliOptions &options)
{
    std::optional<ScriptConverter> converter;
    if (options.script) {
        Result<ScriptConverter> opened = ScriptConverter::open(*options.script);
        // A script that cannot be opened ends the run with 1 before any input is listed.
        if (!opened.ok()) {
            sayNotice(opened.error().reason);
            return 1;
        }
        converter = std::move(opened).value();
    }
    ConversionOptions conversion;
    conversion.skipKanaLines = !options.convertKana;
    // Phrase overrides load once and are shared by every worker; a load failure names the phrases
    // file and ends the run.
    if (!options.phrasesFile.isEmpty()) {
        Result<std::shared_ptr<const PhraseOverrides>> phrases =
            loadPhraseOverrides(options.phrasesFile);
        if (!phrases.ok()) {
            sayProblem(options.phrasesFile, phrases.error().reason);
            return 1;
        }
        conversion.overrides = std::move(phrases.value());
    }

    const std::unique_ptr<OutputPlacement> placement = makePlacement(options);
    std::vector<InputFile> inputs = listInputs(options);
    // The placement plans over the whole list before any file is worked on.
    placement->plan(inputs);
    StandardOutput standardOutput;
    OrderedRun<InputFile, Outcome> run(options.jobs, inputs);
    // Before the workers start, so that they inherit the blocked signals.
    StopSignals stopSignals([&run] { run.stop(); });
    // The progress bar shows only when not quiet and standard error is a terminal.
    ProgressBar progress(!options.quiet && ::isatty(STDERR_FILENO) == 1, inputs.size());
    Counts counts;
    const auto say = [&](const Problem &problem) {
        // A problem with an empty reason is counted but not printed.
        if (!problem.reason.isEmpty()) {
            progress.clear();
            sayProblem(problem.path, problem.reason);
        }
    };
    const auto settle = [&](const Settlements &settled) {
        for (const Settled &one : settled) {
            if (const auto *skipped = std::get_if<Skipped>(&one)) {
                say(*skipped);
                ++counts.skipped;
            } else if (const auto *failed = std::get_if<Failed>(&one)) {
                say(*failed);
                ++counts.failed;
            } else if (const auto *runFailed = std::get_if<RunFailed>(&one)) {
                say(*runFailed);
                counts.runFailed = true;
            } else {
                // Any settlement that is not a skip or a failure counts as written.
                ++counts.written;
            }
        }
    };
    const FileWork work(options, converter ? &*converter : nullptr, conversion, *placement);
    std::size_t done = 0;
    const bool completed =
        run.run(std::cref(work), sayNotice, [&](const InputFile &input, Outcome &outcome) {
            const QByteArray &path = input.path;
            if (const QString *warning = warningOf(outcome); warning && !warning->isEmpty()) {
                progress.clear();
                sayProblem(path, *warning);
            }
            if (auto *staged = std::get_if<Staged>(&outcome)) {
                settle(placement->publish(input, *staged));
            } else if (const auto *stream = std::get_if<ToStream>(&outcome)) {
                // Room is made on the terminal only when bytes are actually written to standard
                // output.
                if (!stream->bytes.isEmpty())
                    progress.makeRoomFor(STDOUT_FILENO);
                settle(standardOutput.write(path, stream->bytes));
                // Once standard output is broken, the remaining inputs would fail too, so the run
                // stops.
                if (standardOutput.isBroken())
                    run.stop();
            } else if (auto *skipped = std::get_if<Skipped>(&outcome)) {
                settle({ std::move(*skipped) });
            } else if (auto *failed = std::get_if<Failed>(&outcome)) {
                settle({ std::move(*failed) });
            }
            progress.show(++done, path);
        });
    // A signal that comes once every input is reported stops nothing: the run ends as it would
    // have, and says its real result.
    const bool stopped = !completed && done < inputs.size();
    // The placement commits only when the run was neither stopped nor cut off by standard output;
    // its final settlements are counted like the rest.
    settle(placement->finish(!stopped && !standardOutput.isBroken()));
    progress.clear();

    // No summary when quiet or when the reader of standard output has gone.
    if (!options.quiet && !standardOutput.readerLeft()) {
        const QString summary = options.dryRun
            ? QStringLiteral("tunovo-cli: %1 to write (dry run), %2 skipped, %3 failed\n")
            : QStringLiteral("tunovo-cli: %1 written, %2 skipped, %3 failed\n");
        writeError(
            encodeSystemText(summary.arg(counts.written).arg(counts.skipped).arg(counts.failed)));
    }
    // A signal decides the exit code only when it stopped the run; otherwise any skip, failure or
    // run failure makes it 1.
    if (stopped && stopSignals.received() != 0)
        return stopSignals.exitCode();
    return counts.skipped == 0 && counts.failed == 0 && !counts.runFailed ? 0 : 1;
}

} // namespace tunovo::cli
