#pragma once

#include "Output.h"
#include "OutputChecks.h"

#include <optional>

namespace tunovo::cli {

// --stdout: every text on standard output in input order; -n: one line for each file that would
// be written. Every write is checked: once standard output fails the run stops, said once (a
// closed pipe says nothing: its reader has gone away on purpose).
class OutputStream final : public Output
{
public:
    OutputStream(const CliOptions &options, const std::vector<InputFile> &inputs);

    Target check(const InputFile &input) const override;
    Outcome prepare(const InputFile &input, Target target, QByteArray bytes) const override;
    std::vector<Settled> publish(const InputFile &input, Outcome &outcome) override;
    bool isBroken() const override { return m_broken; }
    bool readerLeft() const override { return m_readerLeft; }

private:
    bool m_dryRun;
    std::optional<OutputChecks> m_checks; // for a dry run of file outputs
    bool m_broken = false;
    bool m_readerLeft = false;
};

} // namespace tunovo::cli
