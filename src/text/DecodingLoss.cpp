#include "DecodingLoss.h"

#include <QStringEncoder>

#include <cstring>

namespace tunovo {

// The offset of the first code unit that is all zero bytes, counting units from the start, or -1.
// A unit cut short by the end is not one.
qsizetype firstZeroUnit(QByteArrayView bytes, qsizetype unit)
{
    const char *data = bytes.data();
    qsizetype from = 0;
    while (from < bytes.size()) {
        const void *zero = std::memchr(data + from, 0, size_t(bytes.size() - from));
        if (!zero)
            return -1;
        const qsizetype at = static_cast<const char *>(zero) - data;
        const qsizetype start = at - at % unit;
        if (start + unit > bytes.size())
            return -1;
        qsizetype i = start;
        while (i < start + unit && data[i] == 0)
            ++i;
        if (i == start + unit)
            return start;
        from = start + unit;
    }
    return -1;
}

// Whether a byte other than zero stands at or after from.
bool nonZeroFrom(QByteArrayView bytes, qsizetype from)
{
    for (qsizetype i = qMax<qsizetype>(from, 0); i < bytes.size(); ++i) {
        if (bytes[i] != 0)
            return true;
    }
    return false;
}

// A surrogate without its pair is not a character: the tag passes would not match its line and
// no encoding could save it.
void replaceLoneSurrogates(QString &text)
{
    for (qsizetype at = firstLoneSurrogate(text); at >= 0; at = firstLoneSurrogate(text, at + 1))
        text[at] = QChar::ReplacementCharacter;
}

// Where the first U+FFFD of text came from an undecodable byte of body rather than from body
// itself: the text before it, encoded again, measures its offset. Only texts holding U+FFFD pay.
void findUndecodable(QByteArrayView body, const QString &text, const char *encoding,
                     qsizetype bodyOffset, DecodingLoss &loss)
{
    qsizetype at = text.indexOf(QChar::ReplacementCharacter);
    if (at < 0)
        return;
    QStringEncoder encoder(encoding);
    QStringEncoder replacementEncoder(encoding);
    const QChar replacementCharacter(QChar::ReplacementCharacter);
    const QByteArray replacement = replacementEncoder.encode(QStringView(&replacementCharacter, 1));
    const bool encodable = !replacementEncoder.hasError();
    qsizetype offset = 0;
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(QChar::ReplacementCharacter, from)) {
        const QByteArray before = encoder.encode(QStringView(text).sliced(from, at - from));
        offset += before.size();
        if (offset >= body.size())
            break; // a sequence cut short by the end
        if (!encodable || !body.sliced(offset).startsWith(replacement)) {
            loss.undecodableOffset = bodyOffset + offset;
            loss.undecodableByte = quint8(body[offset]);
            return;
        }
        offset += replacement.size();
        from = at + 1;
    }
    // Re-encoding cannot reach past the end: the last bytes are the ones cut short.
    if (at >= 0 && !body.isEmpty()) {
        const qsizetype last = qMin(offset, body.size() - 1);
        loss.undecodableOffset = bodyOffset + last;
        loss.undecodableByte = quint8(body[last]);
    }
}

} // namespace tunovo
