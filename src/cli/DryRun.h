#pragma once

#include "OutputPlacement.h"

#include <memory>

namespace tunovo::cli {

// -n: the placement's plan and checks, then one line on standard output for each file that would
// be written ("input -> output"), and nothing written.
class DryRun final : public OutputPlacement
{
public:
    explicit DryRun(std::unique_ptr<OutputPlacement> placement);

    std::vector<PlannedFile> plan(std::vector<InputFile> inputs) override;
    Checked check(const PlannedFile &file) const override;
    Outcome prepare(const PlannedFile &file, const Target &target, QByteArray bytes) const override;

protected:
    QByteArray outputOf(const InputFile &) const override { return {}; }

private:
    std::unique_ptr<OutputPlacement> m_placement;
};

} // namespace tunovo::cli
