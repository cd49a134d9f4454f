/*
 * Translates between the system's path bytes and readable text. displayPath completes a relative
 * path from the current folder with absolutePath, then decodes each component with decodeFileName.
 * pathForDisplayed goes the other way, one component at a time: it keeps a UTF-8 spelling that
 * exists, and otherwise lists the folder for an entry that decodes to the same text.
 */
#include "FilePaths.h"

#include "TextDecoding.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace tunovo {

namespace {

// lstat is used rather than stat, so a symbolic link counts as present even when its target is
// missing.
bool exists(const QByteArray &path)
{
    struct stat status
    { };
    return ::lstat(path.constData(), &status) == 0;
}

// The entry of folder whose name displays as wanted, or an empty array.
QByteArray entryDisplayedAs(const QByteArray &folder, const QString &wanted)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> directory(
        ::opendir(folder.isEmpty() ? "/" : folder.constData()), &::closedir);
    if (!directory)
        return {};
    while (const dirent *entry = ::readdir(directory.get())) {
        const QByteArray name(entry->d_name);
        if (decodeFileName(name) == wanted)
            return name;
    }
    return {};
}

} // namespace

QByteArray absolutePath(const QByteArray &path)
{
    if (path.isEmpty() || path.startsWith('/'))
        return path;
    QByteArray relative = path;
    // Only leading "./" is dropped, repeatedly: "././a" becomes "a", while "../" is kept as
    // written.
    while (relative.startsWith("./"))
        relative.remove(0, 2);
    return QFile::encodeName(QDir::currentPath()) + '/' + relative;
}

QString displayPath(const QByteArray &path)
{
    QStringList components;
    for (const QByteArray &component : absolutePath(path).split('/'))
        components.append(decodeFileName(component));
    return components.join(QLatin1Char('/'));
}

QString proposedSaveName(const QByteArray &path)
{
    if (path.isEmpty())
        return {};
    QString name = displayPath(path);
    // With no slash, lastIndexOf gives -1, so nameStart is 0. For "a.b/c", dot is 1 and nameStart
    // is 4, so a dot in a folder name is left alone.
    const qsizetype nameStart = name.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot marks a hidden file, not an extension.
    if (dot > nameStart)
        name.truncate(dot);
    return name;
}

QByteArray pathForDisplayed(const QString &displayed)
{
    const QStringList components = displayed.split(QLatin1Char('/'));
    QByteArray path;
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString &component = components.at(i);
        if (i > 0)
            path += '/';
        const QByteArray utf8 = component.toUtf8();
        // Empty components, from a leading or doubled slash, are kept so that the slashes survive.
        if (component.isEmpty() || exists(path + utf8)) {
            path += utf8;
            continue;
        }
        // path ends with the '/' just added, so chopped(1) is the folder built so far; the first
        // component of a relative path is looked up in ".".
        const QByteArray folder = i > 0 ? path.chopped(1) : QByteArrayLiteral(".");
        const QByteArray entry = entryDisplayedAs(folder, component);
        path += entry.isEmpty() ? utf8 : entry;
    }
    return path;
}

} // namespace tunovo
