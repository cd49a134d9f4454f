/*
 * Strips every known time-tag form from each line in place. It scans from the first '[' or '<' and
 * copies every unit that does not start a tag.
 */
#include "TimeTagForms.h"

namespace tunovo {

void removeOtherTagForms(QStringList &lines)
{
    for (QString &line : lines) {
        qsizetype first = line.indexOf(QLatin1Char('['));
        const qsizetype firstWord = line.indexOf(QLatin1Char('<'));
        // Starts at the earlier of the two openers, so a word tag before any bracket is also seen.
        if (first < 0 || (firstWord >= 0 && firstWord < first))
            first = firstWord;
        if (first < 0)
            continue; // most lines, once the window's passes have run
        QString kept;
        kept.reserve(line.size());
        kept.append(QStringView(line).left(first));
        for (qsizetype at = first; at < line.size();) {
            const TimeTag tag = timeTagAt(QStringView(line).mid(at));
            if (tag.length > 0) {
                at += tag.length;
            } else {
                kept.append(line[at]);
                ++at;
            }
        }
        line = std::move(kept);
    }
}

} // namespace tunovo
