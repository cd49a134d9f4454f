/*
 * Default behaviour for a placement, and the factory that builds one from the options. By default,
 * planning refuses nothing, every check returns an empty Target, and publishing or finishing
 * settles nothing. makePlacement builds the placement the options name and, for a dry run, wraps
 * it in a DryRun.
 */
#include "OutputPlacement.h"

#include "DryRun.h"
#include "FilePlacement.h"
#include "StreamPlacement.h"

namespace tunovo::cli {

void OutputPlacement::plan(std::vector<InputFile> &)
{ }

Checked OutputPlacement::check(const InputFile &, const QByteArray &) const
{
    // The default check raises no objection: it returns a default Target, not a refusal.
    return Target {};
}

Settlements OutputPlacement::publish(const InputFile &, Staged &)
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
    // The dry run wraps whichever of the four placements the switch made, so the options decide
    // the placement even then.
    if (options.dryRun)
        return std::make_unique<DryRun>(std::move(placement));
    return placement;
}

} // namespace tunovo::cli
