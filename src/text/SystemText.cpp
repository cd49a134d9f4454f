/*
 * Finds the locale's character set through nl_langinfo, with an empty or ASCII codeset taken as
 * UTF-8, and converts between bytes and text in it through Qt's converters, falling back to UTF-8
 * where Qt lacks the encoding; systemErrorText decodes the errno description the same way.
 */
#include "SystemText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <langinfo.h>

namespace tunovo {

namespace {

bool isAsciiName(const QByteArray &name)
{
    // Compared ignoring case, so "ascii" or "us-ascii" match too.
    static const char *const asciiNames[] = { "ANSI_X3.4-1968", "ASCII", "US-ASCII", "646" };
    for (const char *ascii : asciiNames) {
        if (qstricmp(name.constData(), ascii) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray systemEncodingName()
{
    const QByteArray codeset = nl_langinfo(CODESET);
    if (codeset.isEmpty() || isAsciiName(codeset))
        return QByteArrayLiteral("UTF-8");
    return codeset;
}

QString decodeSystemText(QByteArrayView bytes, const QByteArray &encodingName)
{
    QStringDecoder decoder(encodingName.constData());
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

QByteArray encodeSystemText(const QString &text)
{
    QStringEncoder encoder(systemEncodingName().constData());
    if (!encoder.isValid())
        return text.toUtf8();
    return encoder.encode(text);
}

QString systemErrorText(int errorNumber)
{
    char buffer[256] = {};
    // The GNU strerror_r returns its text, which need not be in the buffer.
    const char *text = strerror_r(errorNumber, buffer, sizeof buffer);
    QString reason =
        decodeSystemText(QByteArrayView(text, qsizetype(std::strlen(text))), systemEncodingName());
    // Chops one character at a time from the end, so "Permission denied. " becomes "Permission
    // denied".
    while (!reason.isEmpty() && (reason.endsWith(QLatin1Char('.')) || reason.back().isSpace()))
        reason.chop(1);
    return reason;
}

} // namespace tunovo
