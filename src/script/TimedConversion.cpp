#include "TimedConversion.h"

#include "ChainConverter.h"
#include "text/TimeTag.h"

#include <vector>

namespace tunovo {

namespace {

bool opensTag(char16_t unit)
{
    return unit == u'[' || unit == u'<';
}

// Whether a time tag stands after some text; the run of tags a line starts with cuts no words.
bool holdsInnerTag(QStringView line)
{
    qsizetype position = 0;
    while (position < line.size()) {
        const qsizetype length = timeTagAt(line.sliced(position)).length;
        if (length == 0)
            break;
        position += length;
    }
    for (; position < line.size(); ++position) {
        if (opensTag(line[position].unicode()) && timeTagAt(line.sliced(position)).length != 0)
            return true;
    }
    return false;
}

struct TakenTag
{
    qsizetype plainAt = 0; // before this unit of the text without tags
    qsizetype start = 0; // where the tag is in the line
    qsizetype length = 0;
    qsizetype outputAt = 0;
};

// Where a tag that stood before unit `at` of the text goes in the converted text. Inside a piece
// converted to as many units as it had, before the same unit. A piece whose conversion changed
// its length (a phrase such as a user's override that maps two characters to three) has its
// tags spread in proportion over the new text, so they keep their order and the first stays
// before the piece; a tag never lands inside a surrogate pair.
qsizetype placeTag(qsizetype at, const std::vector<ChainConverter::Segment> &segments,
                   qsizetype plainSize, const QString &converted)
{
    if (at >= plainSize)
        return converted.size();
    // The last piece that starts at or before `at`; pieces come in order.
    std::size_t low = 0;
    std::size_t high = segments.size();
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (segments[middle].source <= at)
            low = middle;
        else
            high = middle;
    }
    const ChainConverter::Segment &piece = segments[low];
    const bool last = low + 1 == segments.size();
    const qsizetype sourceLength = (last ? plainSize : segments[low + 1].source) - piece.source;
    const qsizetype outputLength =
        (last ? converted.size() : segments[low + 1].output) - piece.output;
    const qsizetype offset = at - piece.source;
    qsizetype position = piece.output +
        (sourceLength == outputLength ? offset : offset * outputLength / sourceLength);
    if (position > 0 && position < converted.size() && converted[position].isLowSurrogate() &&
        converted[position - 1].isHighSurrogate())
        --position;
    return position;
}

} // namespace

void convertTimedLine(QStringView line, const ChainConverter &chain, const PrefixMatcher *overrides,
                      QString &out)
{
    if (!holdsInnerTag(line)) {
        chain.convert(line, out, overrides);
        return;
    }
    QString plain;
    plain.reserve(line.size());
    std::vector<TakenTag> tags;
    qsizetype textStart = 0;
    for (qsizetype position = 0; position < line.size();) {
        const qsizetype length =
            opensTag(line[position].unicode()) ? timeTagAt(line.sliced(position)).length : 0;
        if (length == 0) {
            ++position;
            continue;
        }
        plain += line.sliced(textStart, position - textStart);
        tags.push_back({ plain.size(), position, length, 0 });
        position += length;
        textStart = position;
    }
    plain += line.sliced(textStart);

    QString converted;
    converted.reserve(plain.size() + 8);
    std::vector<ChainConverter::Segment> segments;
    chain.convert(plain, converted, overrides, &segments);
    if (segments.empty()) // a converter that gives no pieces: the text as one piece
        segments.push_back({ 0, 0 });
    for (TakenTag &tag : tags)
        tag.outputAt = placeTag(tag.plainAt, segments, plain.size(), converted);

    qsizetype written = 0;
    for (const TakenTag &tag : tags) {
        out += QStringView(converted).sliced(written, tag.outputAt - written);
        out += line.sliced(tag.start, tag.length);
        written = tag.outputAt;
    }
    out += QStringView(converted).sliced(written);
}

} // namespace tunovo
