#include "LyricsText.h"

#include <cstring>

namespace tunovo {

QString textFromLines(const QStringList &lines)
{
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 1;
    // Copied straight into a string of the final size: appending line by line costs several
    // times as much on many short lines.
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (const QString &line : lines) {
        std::memcpy(static_cast<void *>(out), line.constData(),
                    size_t(line.size()) * sizeof(QChar));
        out += line.size();
        *out++ = QLatin1Char('\n');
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
