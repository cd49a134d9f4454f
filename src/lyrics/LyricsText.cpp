#include "LyricsText.h"

namespace tunovo {

QString textFromLines(const QStringList &lines)
{
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 1;
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

QStringList linesFromText(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringView lines(text);
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    QStringList result;
    for (const QStringView line : lines.split(QLatin1Char('\n')))
        result.append(line.toString());
    return result;
}

} // namespace tunovo
