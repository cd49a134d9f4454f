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

    void plan(std::vector<InputFile> &inputs) override;
    Checked check(const InputFile &input, const QByteArray &output) const override;
    Outcome prepare(const InputFile &input, const QByteArray &output, const Target &target,
                    QByteArray bytes) const override;

protected:
    QByteArray fileOutputOf(const InputFile &input) const override;

private:
    std::unique_ptr<OutputPlacement> m_placement;
};

} // namespace tunovo::cli
