#include "OutputPlacement.h"

#include "DryRun.h"
#include "FilePlacement.h"
#include "StreamPlacement.h"

namespace tunovo::cli {

std::vector<PlannedFile> OutputPlacement::plan(std::vector<InputFile> inputs)
{
    std::vector<PlannedFile> files;
    files.reserve(inputs.size());
    for (InputFile &input : inputs) {
        PlannedFile file;
        if (!input.isStandardInput() && !input.failed)
            file.output = outputOf(input);
        if (input.failed)
            file.refused = std::move(*input.failed);
        file.input = std::move(input);
        files.push_back(std::move(file));
    }
    return files;
}

Checked OutputPlacement::check(const PlannedFile &) const
{
    return Target {};
}

Settlements OutputPlacement::publish(const PlannedFile &, Staged &)
{
    return {};
}

Settlements OutputPlacement::finish(bool)
{
    return {};
}

std::unique_ptr<OutputPlacement> makePlacement(const CliOptions &options)
{
    std::unique_ptr<OutputPlacement> placement;
    switch (options.placement) {
    case Placement::Beside:
        placement = std::make_unique<BesideInputs>(options);
        break;
    case Placement::OutputDir:
        placement = std::make_unique<IntoFolder>(options);
        break;
    case Placement::InPlace:
        placement = std::make_unique<InPlace>(options);
        break;
    case Placement::Stdout:
        placement = std::make_unique<StreamPlacement>();
        break;
    }
    if (options.dryRun)
        return std::make_unique<DryRun>(std::move(placement));
    return placement;
}

} // namespace tunovo::cli
