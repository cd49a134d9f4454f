#include "LyricsCleaning.h"

#include "SungOrder.h"
#include "TimeTagForms.h"
#include "WindowTagPasses.h"

namespace tunovo {

Result<QStringList> cleanLines(QStringList lines, const CleanOptions &options)
{
    if (options.sungOrder)
        lines =
            sungOrder(lines, options.tags == TagRules::Keep ? SungTags::KeepOne : SungTags::Remove);
    if (options.tags != TagRules::Keep)
        removeWindowTags(lines);
    if (options.tags == TagRules::EveryForm)
        removeOtherTagForms(lines);
    if (options.script)
        lines = convertLines(std::move(lines), *options.script, options.conversion);
    return { std::move(lines), {} };
}

} // namespace tunovo
