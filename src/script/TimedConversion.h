#pragma once

#include <QString>
#include <QStringView>

namespace tunovo {

class ChainConverter;
class PrefixMatcher;

// Appends `line` converted to `out` with its time tags ([mm:ss.xx] and <mm:ss.xx> word tags
// anywhere in the line) invisible to the conversion: the text between them is converted as one,
// so that <00:01.40>头<00:01.60>发 becomes <00:01.40>頭<00:01.60>髮 as 头发 becomes 頭髮, and
// each tag goes back before the character it stood before. A line whose only tags lead it takes
// the plain conversion: tags are made of characters that no dictionary holds.
void convertTimedLine(QStringView line, const ChainConverter &chain, const PrefixMatcher *overrides,
                      QString &out);

} // namespace tunovo
