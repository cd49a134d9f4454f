/*
 * Filters and ranks the lyrics texts the tag readers gather: blank texts are dropped as they come
 * in, and chooseLyrics() picks by kind first and by position second.
 */
#include "FoundLyrics.h"

#include "text/TextDecoding.h"
#include "text/TimeTag.h"

namespace tunovo::audio {

namespace {

// An empty text counts as blank too.
bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

bool carriesTimeTags(const QString &text)
{
    // A text is timed when any line, after leading white space, starts with a line time tag; word
    // tags alone do not count.
    for (const QString &line : splitTextLines(text)) {
        qsizetype start = 0;
        while (start < line.size() && line.at(start).isSpace())
            ++start;
        const TimeTag tag = timeTagAt(QStringView(line).sliced(start));
        if (tag.length > 0 && !tag.isWordTag)
            return true;
    }
    return false;
}

} // namespace

void addText(EmbeddedLyrics text, Found &found)
{
    if (!isBlank(text.text))
        found.texts.push_back(std::move(text));
}

std::optional<EmbeddedLyrics> chooseLyrics(Found &found)
{
    // Moves the chosen entry out of found, leaving that entry moved-from.
    for (EmbeddedLyrics &text : found.texts) {
        if (carriesTimeTags(text.text))
            return std::move(text);
    }
    if (!found.synced.empty())
        return std::move(found.synced.front());
    if (!found.texts.empty())
        return std::move(found.texts.front());
    return std::nullopt;
}

} // namespace tunovo::audio
