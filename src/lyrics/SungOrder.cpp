#include "SungOrder.h"

#include "TimeTagForms.h"

#include <algorithm>
#include <vector>

namespace tunovo {

namespace {

struct Copy
{
    qint64 milliseconds = 0;
    qsizetype line = 0; // the timed line
    QStringView tag; // as the file spells it
};

// Where a line's tags would start: after a byte-order mark left by joined files and blanks, which
// stay in front of its text.
qsizetype tagsStart(QStringView line)
{
    qsizetype at = 0;
    while (at < line.size() && (line[at] == QChar::ByteOrderMark || line[at].isSpace()))
        ++at;
    return at;
}

} // namespace

QStringList sungOrder(const QStringList &lines, SungTags tags)
{
    QStringList result;
    result.reserve(lines.size());
    std::vector<Copy> copies;
    std::vector<qsizetype> restStart(size_t(lines.size()), 0);
    // The untimed lines that follow each timed line run up to the next timed line.
    std::vector<qsizetype> followersEnd(size_t(lines.size()), 0);

    qsizetype lastTimed = -1;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QStringView line(lines[index]);
        const qsizetype start = tagsStart(line);
        qsizetype at = start;
        for (;;) {
            const TimeTag tag = timeTagAt(line.mid(at));
            if (tag.length == 0 || tag.isWordTag)
                break;
            copies.push_back({ tag.milliseconds, index, line.mid(at, tag.length) });
            at += tag.length;
        }
        if (at > start) {
            restStart[size_t(index)] = at;
            lastTimed = index;
        } else if (lastTimed < 0) {
            result.append(lines[index]);
        }
        if (lastTimed >= 0)
            followersEnd[size_t(lastTimed)] = index + 1;
    }

    std::stable_sort(copies.begin(), copies.end(),
                     [](const Copy &a, const Copy &b) { return a.milliseconds < b.milliseconds; });
    for (const Copy &copy : copies) {
        const QStringView whole(lines[copy.line]);
        const QStringView before = whole.left(tagsStart(whole));
        const QStringView rest = whole.mid(restStart[size_t(copy.line)]);
        QString line;
        line.reserve(before.size() + copy.tag.size() + rest.size());
        line.append(before);
        if (tags == SungTags::KeepOne)
            line.append(copy.tag);
        result.append(line.append(rest));
        for (qsizetype follower = copy.line + 1; follower < followersEnd[size_t(copy.line)];
             ++follower)
            result.append(lines[follower]);
    }
    return result;
}

} // namespace tunovo
