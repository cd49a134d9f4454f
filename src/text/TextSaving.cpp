#include "TextSaving.h"

#include <QSaveFile>
#include <QStringEncoder>

#include <langinfo.h>

namespace tunovo {

namespace {

bool isAsciiName(const QByteArray &name)
{
    static const char *const asciiNames[] = { "ANSI_X3.4-1968", "ASCII", "US-ASCII", "646" };
    for (const char *ascii : asciiNames) {
        if (qstricmp(name.constData(), ascii) == 0)
            return true;
    }
    return false;
}

// Only called once the encoder has failed, so the cost of encoding character by character is paid
// for the error message alone.
char32_t firstUnencodable(const QString &text, const QByteArray &encodingName)
{
    for (const char32_t codePoint : text.toUcs4()) {
        QStringEncoder encoder(encodingName.constData());
        const QByteArray encoded = encoder.encode(QString::fromUcs4(&codePoint, 1));
        if (encoder.hasError())
            return codePoint;
    }
    return QChar::ReplacementCharacter;
}

QString systemReason(const QString &errorString)
{
    QString reason = errorString;
    while (!reason.isEmpty() && (reason.endsWith(QLatin1Char('.')) || reason.back().isSpace()))
        reason.chop(1);
    return reason;
}

QString cannotCreate(const QString &path, const QString &errorString)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, systemReason(errorString));
}

} // namespace

QByteArray systemEncodingName()
{
    const QByteArray codeset = nl_langinfo(CODESET);
    if (codeset.isEmpty() || isAsciiName(codeset))
        return QByteArrayLiteral("UTF-8");
    return codeset;
}

QString saveTextFile(const QString &path, const QString &text, const QByteArray &encodingName)
{
    QString withCrLf = text;
    withCrLf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));

    QStringEncoder encoder(encodingName.constData());
    if (!encoder.isValid())
        return QStringLiteral("Cannot save file \"%1\". The system's encoding %2 is not supported")
            .arg(path, QString::fromLatin1(encodingName));
    const QByteArray bytes = encoder.encode(withCrLf);
    if (encoder.hasError()) {
        const char32_t bad = firstUnencodable(withCrLf, encodingName);
        return QStringLiteral("Cannot save file \"%1\". The character \"%2\" (U+%3) cannot be "
                              "written in the system's encoding %4")
            .arg(path, QString::fromUcs4(&bad, 1),
                 QStringLiteral("%1").arg(uint(bad), 4, 16, QLatin1Char('0')).toUpper(),
                 QString::fromLatin1(encodingName));
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return cannotCreate(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return QStringLiteral("Stream write error");
    }
    if (!file.commit()) {
        // Everything was handed over; only the final rename can fail for reasons of the target.
        if (file.error() == QFileDevice::RenameError)
            return cannotCreate(path, file.errorString());
        return QStringLiteral("Stream write error");
    }
    return {};
}

} // namespace tunovo
