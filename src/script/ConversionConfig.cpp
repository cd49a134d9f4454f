/*
 * Reads a JSON conversion configuration, replaces each relative "file" string anywhere in its
 * nested objects and arrays with a full path, and returns the result as compact JSON text.
 * resolveFiles does the recursive walk on copies of the values. resolveConversionConfig first
 * opens, parses and checks the file, turning each failure into a ConverterUnavailable error that
 * carries the path and the reason.
 */
#include "ConversionConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tunovo {

namespace {

QJsonValue resolveFiles(const QJsonValue &value, const QDir &own, const QDir &openCC)
{
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            array[i] = resolveFiles(array.at(i), own, openCC);
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    for (auto member = object.begin(); member != object.end(); ++member) {
        // Only a string-valued "file" member is rewritten, and absolute paths stay as they are. A
        // "file" holding an object or array is walked like any other member. Example: "x.ocd"
        // becomes the own folder's x.ocd when that exists, otherwise the OpenCC folder's x.ocd,
        // whether or not that one exists.
        if (member.key() == QLatin1String("file") && member.value().isString()) {
            const QString file = member.value().toString();
            if (QFileInfo(file).isRelative())
                *member = QFileInfo::exists(own.filePath(file)) ? own.filePath(file)
                                                                : openCC.filePath(file);
        } else {
            *member = resolveFiles(member.value(), own, openCC);
        }
    }
    return object;
}

} // namespace

Result<std::string> resolveConversionConfig(const QString &configPath)
{
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly))
        return Error { ErrorKind::ConverterUnavailable, QFile::encodeName(configPath),
                       file.errorString() };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Error { ErrorKind::ConverterUnavailable, QFile::encodeName(configPath),
                       parseError.errorString() };
    if (!document.isObject())
        return Error { ErrorKind::ConverterUnavailable, QFile::encodeName(configPath),
                       QStringLiteral("not a JSON object") };
    // The configuration's folder is made absolute here, so the paths written out do not depend on
    // the working folder later.
    const QJsonValue resolved = resolveFiles(document.object(), QFileInfo(configPath).absoluteDir(),
                                             QDir(QStringLiteral(TUNOVO_OPENCC_DATA_DIR)));
    return QJsonDocument(resolved.toObject()).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace tunovo
