// Arbitrary text to the bytes of a saved file in UTF-8, GB18030 and Big5. Either the bytes decode
// back to exactly the text with CR LF line ends, or the save is refused naming a character; a
// character is never written as "?" or anything else in its place.

#include "FuzzSupport.h"
#include "text/TextSaving.h"

#include <QStringDecoder>

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = fuzz::arbitraryText(data, size);
    QString withCrLf = text;
    withCrLf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));

    for (const char *encoding : { "UTF-8", "GB18030", "Big5" }) {
        tunovo::TextFormat format;
        format.encodingName = encoding;
        const tunovo::Result<QByteArray> bytes =
            tunovo::encodeText(text, format, QByteArrayLiteral("/f"));
        if (!bytes.ok()) {
            check(bytes.error().kind == tunovo::ErrorKind::CannotEncode &&
                  bytes.error().reason.startsWith(QStringLiteral("The character")));
            continue;
        }
        // A U+FEFF at the start is text here, not a mark to drop.
        QStringDecoder decoder(encoding, QStringDecoder::Flag::ConvertInitialBom);
        const QString back = decoder.decode(bytes.value());
        check(!decoder.hasError());
        check(back == withCrLf);
    }
    return 0;
}
