#pragma once

#include "BilingualLines.h"
#include "script/ScriptConversion.h"
#include "text/Result.h"

#include <QStringList>

namespace tunovo {

// Which time tags go.
enum class TagRules {
    WindowPasses, // [mm:ss] then [mm:ss.xx], each where it stands: what the window does
    EveryForm, // those and every other time-tag form (TimeTagForms.h)
    Keep,
};

// The default is what the window does on a load: its two tag passes and nothing else.
struct CleanOptions
{
    TagRules tags = TagRules::WindowPasses;
    bool sungOrder = false; // each line once per time tag at its start, in time order
    const ScriptConverter *converter = nullptr; // none: no conversion
    ConversionOptions conversion; // with a converter
    TranslationChoice translations = TranslationChoice::Both;
};

// The one cleaning step both front ends take from read lines to the lines they show or write:
// the choice of translations, sung order, tag removal, then conversion.
Result<QStringList> cleanLines(QStringList lines, const CleanOptions &options);

} // namespace tunovo
