/*
 * Picks where a run's texts go and gives the base class's defaults. A dry run or --stdout goes to
 * a stream, and every other placement writes files.
 */
#include "Output.h"

#include "OutputFiles.h"
#include "OutputStream.h"

namespace tunovo::cli {

std::unique_ptr<Output> Output::create(const CliOptions &options,
                                       const std::vector<InputFile> &inputs)
{
    if (options.dryRun || options.placement == Placement::Stdout)
        return std::make_unique<OutputStream>(options, inputs);
    return std::make_unique<OutputFiles>(options, inputs);
}

// By default nothing stands at the output: no entry is replaced and nothing is refused.
Target Output::check(const InputFile &) const
{
    return {};
}

std::vector<Settled> Output::finish(bool)
{
    return {};
}

} // namespace tunovo::cli
