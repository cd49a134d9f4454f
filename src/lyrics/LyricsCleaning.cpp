/*
 * Runs read lines through the cleaning steps in a fixed order: choice of translations, sung order,
 * tag removal, then script conversion. Only sung order can fail, and its error is passed on
 * unchanged.
 */
#include "LyricsCleaning.h"

#include "SungOrder.h"
#include "TimeTagForms.h"
#include "WindowTagPasses.h"

namespace tunovo {

Result<QStringList> cleanLines(QStringList lines, const CleanOptions &options)
{
    // On the lines as the file pairs them, before sung order copies them apart.
    lines = chooseTranslations(std::move(lines), options.translations);
    if (options.sungOrder) {
        Result<QStringList> sung =
            sungOrder(lines, options.tags == TagRules::Keep ? SungTags::KeepOne : SungTags::Remove);
        if (!sung.ok())
            return sung;
        lines = std::move(sung).value();
    }
    if (options.tags != TagRules::Keep)
        removeWindowTags(lines);
    if (options.tags == TagRules::EveryForm)
        removeOtherTagForms(lines);
    if (options.converter)
        lines = options.converter->convertLines(std::move(lines), options.conversion);
    return lines;
}

} // namespace tunovo
