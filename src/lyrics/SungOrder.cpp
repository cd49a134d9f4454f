#include "SungOrder.h"

#include "TimeTagForms.h"

#include <QLocale>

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

Result<QStringList> tooLarge(const QString &what)
{
    return Error { ErrorKind::SungOrderTooLarge,
                   {},
                   QStringLiteral(
                       "In the order sung, with each line once for each of its time tags, the "
                       "text %1")
                       .arg(what) };
}

} // namespace

Result<QStringList> sungOrder(const QStringList &lines, SungTags tags)
{
    std::vector<Copy> copies;
    std::vector<qsizetype> restStart(size_t(lines.size()), 0);
    // The untimed lines that follow each timed line run up to the next timed line.
    std::vector<qsizetype> followersEnd(size_t(lines.size()), 0);

    // Lines and characters of the head, then of each timed line with its followers, counted before
    // anything is built.
    qint64 totalLines = 0;
    qint64 totalCharacters = 0;
    std::vector<qint64> charactersBefore(size_t(lines.size()) + 1, 0);
    for (qsizetype index = 0; index < lines.size(); ++index)
        charactersBefore[size_t(index) + 1] = charactersBefore[size_t(index)] + lines[index].size();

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
            ++totalLines;
            totalCharacters += line.size();
        }
        if (lastTimed >= 0)
            followersEnd[size_t(lastTimed)] = index + 1;
    }

    for (const Copy &copy : copies) {
        const qsizetype end = followersEnd[size_t(copy.line)];
        totalLines += end - copy.line;
        // The line less its tags (its leading blanks stay), and the untimed lines under it.
        totalCharacters += charactersBefore[size_t(end)] - charactersBefore[size_t(copy.line)] -
            restStart[size_t(copy.line)] + tagsStart(lines[copy.line]) +
            (tags == SungTags::KeepOne ? copy.tag.size() : 0);
        if (totalLines > maxSungOrderLines)
            return tooLarge(QStringLiteral("would have too many lines (the limit is %1)")
                                .arg(QLocale(QLocale::English).toString(maxSungOrderLines)));
        if (totalCharacters * qint64(sizeof(QChar)) > maxSungOrderTextBytes)
            return tooLarge(QStringLiteral("would be too large (the limit is %1)")
                                .arg(QLocale::c().formattedDataSize(maxSungOrderTextBytes, 0)));
    }

    QStringList result;
    result.reserve(qsizetype(totalLines));
    for (qsizetype index = 0; index < lines.size() && restStart[size_t(index)] == 0; ++index)
        result.append(lines[index]);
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
