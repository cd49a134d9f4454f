/*
 * Wraps another placement and forwards its plan, output names and checks, so a dry run plans,
 * names and refuses the same files as a real run. prepare, however, returns a stream outcome that
 * holds a "source -> destination" line in place of the file's bytes, so nothing is staged or
 * written.
 */
#include "DryRun.h"

#include "TerminalText.h"

namespace tunovo::cli {

DryRun::DryRun(std::unique_ptr<OutputPlacement> placement)
    : m_placement(std::move(placement))
{ }

void DryRun::plan(std::vector<InputFile> &inputs)
{
    m_placement->plan(inputs);
}

QByteArray DryRun::fileOutputOf(const InputFile &input) const
{
    return m_placement->outputOf(input);
}

Checked DryRun::check(const InputFile &input, const QByteArray &output) const
{
    return m_placement->check(input, output);
}

Outcome DryRun::prepare(const InputFile &input, const QByteArray &output, const Target &,
                        QByteArray) const
{
    const QByteArray source = input.isStandardInput() ? "standard input" : input.path;
    const QByteArray destination = output.isEmpty() ? "standard output" : output;
    return ToStream { {}, terminalText(source) + " -> " + terminalText(destination) + '\n' };
}

} // namespace tunovo::cli
