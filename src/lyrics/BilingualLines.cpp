#include "BilingualLines.h"

#include "TimeTagForms.h"

namespace tunovo {

namespace {

struct LineTimes
{
    QStringView tags; // as the file spells them; empty for a line without time tags
    bool hasText = false;
};

// A line's time tags, found as the sung order finds them, and whether text follows them.
LineTimes lineTimes(QStringView line)
{
    LineTimes times;
    qsizetype start = 0;
    while (start < line.size() && (line[start] == QChar::ByteOrderMark || line[start].isSpace()))
        ++start;
    qsizetype at = start;
    for (;;) {
        const TimeTag tag = timeTagAt(line.mid(at));
        if (tag.length == 0 || tag.isWordTag)
            break;
        at += tag.length;
    }
    times.tags = line.mid(start, at - start);
    for (; at < line.size() && !times.hasText; ++at)
        times.hasText = !line[at].isSpace();
    return times;
}

// "作词 : 周杰伦", "编曲：林迈可": real files give a song's credits one time, and each is a line of
// its own, not a translation of the one above. A short label of Chinese characters then a colon.
bool isCredit(QStringView text)
{
    text = text.trimmed();
    qsizetype colon = 0;
    while (colon < text.size() && text[colon] != QLatin1Char(':') && text[colon] != u'\uFF1A')
        ++colon;
    const QStringView label = text.first(colon).trimmed();
    if (colon == text.size() || label.isEmpty() || label.size() > 10 ||
        text.sliced(colon + 1).trimmed().isEmpty())
        return false;
    for (const QChar unit : label) {
        if (unit.script() != QChar::Script_Han)
            return false;
    }
    return true;
}

} // namespace

QStringList chooseTranslations(QStringList lines, TranslationChoice choice)
{
    if (choice == TranslationChoice::Both)
        return lines;
    const qsizetype kept = choice == TranslationChoice::Original ? 0 : 1;
    QStringList chosen;
    chosen.reserve(lines.size());
    QString groupTags; // a copy: the group's first line may have been moved out
    qsizetype groupStart = 0;
    // Lines of the current group are held back until its size is known.
    const auto endGroup = [&](qsizetype end) {
        const qsizetype size = end - groupStart;
        if (size == 1)
            chosen.append(std::move(lines[groupStart]));
        else if (size > 1)
            chosen.append(std::move(lines[groupStart + kept]));
        groupStart = end;
    };
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const LineTimes times = lineTimes(lines[index]);
        const bool pairable = !times.tags.isEmpty() && times.hasText &&
            !isCredit(
                QStringView(lines[index]).sliced(times.tags.end() - lines[index].constData()));
        if (pairable && index > groupStart && times.tags == groupTags)
            continue;
        endGroup(index);
        if (pairable) {
            groupTags = times.tags.toString();
        } else {
            chosen.append(std::move(lines[index]));
            groupStart = index + 1;
        }
    }
    endGroup(lines.size());
    return chosen;
}

} // namespace tunovo
