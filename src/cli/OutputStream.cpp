/*
 * Sends each input's text to standard output in input order; on a dry run it prints one "source ->
 * destination" line per input instead. A dry run of file outputs still runs the output checks, so
 * its lines follow the same refusals. publish writes the prepared bytes, and the first failed
 * write marks the stream broken.
 */
#include "OutputStream.h"

#include "text/SystemText.h"
#include "text/TextSaving.h"

#include <cerrno>
#include <unistd.h>

namespace tunovo::cli {

OutputStream::OutputStream(const CliOptions &options, const std::vector<InputFile> &inputs)
    : m_dryRun(options.dryRun)
{
    // Checks are kept only when a dry run stands for file outputs; with --stdout there is no file
    // to check.
    if (m_dryRun && options.placement != Placement::Stdout)
        m_checks.emplace(options, inputs);
}

Target OutputStream::check(const InputFile &input) const
{
    // Without checks, or for an input with no output path such as standard input, the default
    // Target is returned.
    return m_checks && !input.output.isEmpty() ? m_checks->check(input) : Target {};
}

Outcome OutputStream::prepare(const InputFile &input, Target target, QByteArray bytes) const
{
    Outcome outcome;
    outcome.target = std::move(target);
    if (!m_dryRun) {
        outcome.standardOutput = std::move(bytes);
        return outcome;
    }
    // For an input a.txt whose output is out/a.txt, the line is "a.txt -> out/a.txt".
    const QByteArray source = input.isStandardInput() ? "standard input" : input.path;
    const QByteArray destination = input.output.isEmpty() ? "standard output" : input.output;
    outcome.standardOutput = source + " -> " + destination + '\n';
    return outcome;
}

std::vector<Settled> OutputStream::publish(const InputFile &input, Outcome &outcome)
{
    // A refusal passes through unchanged. It names the path the outcome chose, or the input's path
    // when it chose none.
    if (outcome.verdict != Verdict::Write)
        return { { outcome.path.isEmpty() ? input.path : outcome.path, outcome.verdict,
                   outcome.reason } };
    // Once broken, nothing more is written and the input is still settled as written.
    if (m_broken || writeAll(STDOUT_FILENO, outcome.standardOutput))
        return { { input.path, Verdict::Write, {} } };
    m_broken = true;
    // errno is saved at once, before another call can change it. On EPIPE the reason stays empty,
    // so nothing is said.
    const int error = errno;
    m_readerLeft = error == EPIPE;
    return { { input.path, Verdict::Fail, {} },
             { "standard output", Verdict::Fail,
               error == EPIPE ? QString() : systemErrorText(error), false } };
}

} // namespace tunovo::cli
