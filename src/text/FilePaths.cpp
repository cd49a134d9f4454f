#include "FilePaths.h"

#include "TextDecoding.h"

#include <QDir>
#include <QFile>

namespace tunovo {

QByteArray absolutePath(const QByteArray &path)
{
    if (path.isEmpty() || path.startsWith('/'))
        return path;
    QByteArray relative = path;
    while (relative.startsWith("./"))
        relative.remove(0, 2);
    return QFile::encodeName(QDir::currentPath()) + '/' + relative;
}

QString displayPath(const QByteArray &path)
{
    QStringList components;
    for (const QByteArray &component : absolutePath(path).split('/'))
        components.append(decodeText(component));
    return components.join(QLatin1Char('/'));
}

QString proposedSaveName(const QByteArray &path)
{
    if (path.isEmpty())
        return {};
    QString name = displayPath(path);
    const qsizetype nameStart = name.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot marks a hidden file, not an extension.
    if (dot > nameStart)
        name.truncate(dot);
    return name;
}

} // namespace tunovo
