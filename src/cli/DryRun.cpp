#include "DryRun.h"

#include "TerminalText.h"

namespace tunovo::cli {

DryRun::DryRun(std::unique_ptr<OutputPlacement> placement)
    : m_placement(std::move(placement))
{ }

std::vector<PlannedFile> DryRun::plan(std::vector<InputFile> inputs)
{
    return m_placement->plan(std::move(inputs));
}

Checked DryRun::check(const PlannedFile &file) const
{
    return m_placement->check(file);
}

Outcome DryRun::prepare(const PlannedFile &file, const Target &, QByteArray) const
{
    const QByteArray source = file.input.isStandardInput() ? "standard input" : file.input.path;
    const QByteArray destination = file.output.isEmpty() ? "standard output" : file.output;
    return ToStream { {}, terminalText(source) + " -> " + terminalText(destination) + '\n' };
}

} // namespace tunovo::cli
