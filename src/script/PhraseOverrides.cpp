#include "PhraseOverrides.h"

#include "text/FileReading.h"
#include "text/TimeTag.h"

#include <QHash>
#include <QLocale>
#include <QStringDecoder>

namespace tunovo {

namespace {

// A user's phrase list holds hundreds or thousands of phrases; OpenCC's own largest list has
// tens of thousands. The trie takes a node for each character of each phrase, so the size bounds
// its memory: 2 MiB of the longest phrases take about 60 MB.
constexpr qint64 overridesSizeLimit = 2 * 1024 * 1024;
// Matching tries the user's phrases at nearly every character, one step per character of the
// longest phrase that starts there, so the bound on a phrase is the bound on that cost. OpenCC's
// longest phrases are a few dozen characters.
constexpr qsizetype phraseLengthLimit = 64;

// Time tags inside a line are taken out before it is converted, so a phrase holding one would
// never be found.
bool holdsTimeTag(QStringView key)
{
    for (qsizetype at = 0; at < key.size(); ++at) {
        if (timeTagAt(key.sliced(at)).length != 0)
            return true;
    }
    return false;
}

} // namespace

Result<std::shared_ptr<const PhraseOverrides>> parsePhraseOverrides(const QByteArray &bytes,
                                                                    const QByteArray &path)
{
    const auto fault = [&path](qsizetype line, const QString &reason) {
        return Error { ErrorKind::InvalidPhrases, path,
                       QStringLiteral("Line %1: %2").arg(line).arg(reason) };
    };

    PrefixMatcher::Entries entries;
    QHash<QString, qsizetype> lineOfKey;
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    qsizetype lineNumber = 0;
    while (!rest.isEmpty()) {
        ++lineNumber;
        const qsizetype newline = rest.indexOf('\n');
        QByteArrayView line = newline < 0 ? rest : rest.first(newline);
        rest = newline < 0 ? QByteArrayView() : rest.sliced(newline + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;

        // The file's own mark is gone by now; U+FEFF at the start of a later line is text.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless |
                                   QStringDecoder::Flag::ConvertInitialBom);
        const QString text = decoder.decode(line);
        if (decoder.hasError())
            return fault(lineNumber, QStringLiteral("not valid UTF-8"));
        if (text.contains(QChar(0)) || text.contains(QLatin1Char('\r')))
            return fault(lineNumber, QStringLiteral("a control character inside the line"));
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            return fault(lineNumber,
                         QStringLiteral("no tab between the phrase and what it becomes"));
        if (text.indexOf(QLatin1Char('\t'), tab + 1) >= 0)
            return fault(lineNumber, QStringLiteral("more than one tab"));
        const QString key = text.first(tab);
        const QString value = text.sliced(tab + 1);
        if (key.isEmpty())
            return fault(lineNumber, QStringLiteral("the phrase before the tab is empty"));
        if (key.size() > phraseLengthLimit)
            return fault(
                lineNumber,
                QStringLiteral("the phrase is longer than %1 characters").arg(phraseLengthLimit));
        if (value.isEmpty())
            return fault(lineNumber, QStringLiteral("nothing after the tab"));
        if (holdsTimeTag(key))
            return fault(lineNumber,
                         QStringLiteral("a time tag in the phrase, which conversion never sees"));
        const auto earlier = lineOfKey.constFind(key);
        if (earlier != lineOfKey.constEnd())
            return fault(
                lineNumber,
                QStringLiteral("\"%1\" is already given on line %2").arg(key).arg(*earlier));
        lineOfKey.insert(key, lineNumber);
        entries.add(key, value, 0);
    }
    return std::make_shared<const PhraseOverrides>(PrefixMatcher(std::move(entries)));
}

Result<std::shared_ptr<const PhraseOverrides>> loadPhraseOverrides(const QByteArray &path)
{
    const Result<QByteArray> bytes = readFileBytes(path, overridesSizeLimit);
    if (!bytes.ok()) {
        Error error = bytes.error();
        if (error.kind == ErrorKind::TooLarge)
            error.reason =
                QStringLiteral("The file is too large for a phrase list (the limit is %1)")
                    .arg(QLocale::c().formattedDataSize(overridesSizeLimit, 0));
        return error;
    }
    return parsePhraseOverrides(bytes.value(), path);
}

} // namespace tunovo
