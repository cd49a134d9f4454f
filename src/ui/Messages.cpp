/*
 * Builds the window's plain texts: the error box caption, error messages ending in a full stop,
 * and the About text.
 */
#include "Messages.h"

namespace tunovo {

QString applicationTitle(const QString &programPath)
{
    // Without a "/", lastIndexOf gives -1 and the whole path is kept; "MyApp.v2.exe" becomes
    // "Myapp".
    QString name = programPath.mid(programPath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

QString withFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString aboutText()
{
    return QStringLiteral("Tunovo " TUNOVO_VERSION "\n\n"
                          "去除 LRC 歌词的时间标签，并在简体与繁体中文之间转换\n\n"
                          "Tunovo 项目出品\n\n"
                          "联系：tunovo@example.org");
}

} // namespace tunovo
