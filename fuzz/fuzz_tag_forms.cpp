// Arbitrary text through the batch command's tag rules: every time tag timeTagAt() reports agrees
// with a regular expression for the same forms, the extra pass removes exactly what a plain scan
// with timeTagAt() finds, and the sung order keeps its promises: one tag a line when tags are kept,
// the same lines without it when they are removed, and timed lines in time order. The choice of
// translations keeps lines of the file, in its order, and the two choices keep the same number.

#include "FuzzSupport.h"
#include "TimeTagReference.h"
#include "lyrics/BilingualLines.h"
#include "lyrics/SungOrder.h"
#include "lyrics/TimeTagForms.h"
#include "text/TextDecoding.h"

using fuzz::check;

namespace {

void checkTagAt(QStringView text)
{
    const tunovo::TimeTag tag = tunovo::timeTagAt(text);
    // PCRE2 matches nothing in a subject that holds a lone surrogate. No tag holds one, so the
    // text before it decides, for both.
    if (const qsizetype lone = tunovo::firstLoneSurrogate(text); lone >= 0) {
        text = text.first(lone);
        check(tunovo::timeTagAt(text).length == tag.length);
    }
    const QRegularExpressionMatch match = reference::timeTagForm().match(text);
    check(match.hasMatch() == (tag.length > 0));
    if (!match.hasMatch())
        return;
    check(match.capturedLength() == tag.length);
    const bool word = text.startsWith(QLatin1Char('<'));
    check(tag.isWordTag == word);
    const int first = word ? 4 : 1;
    // Minutes of many digits may overflow; the comparison is only for what fits.
    if (match.capturedLength(first) > 9)
        return;
    QString fraction = match.captured(first + 2);
    const qint64 milliseconds =
        (match.captured(first).toLongLong() * 60 + match.captured(first + 1).toLongLong()) * 1000 +
        (fraction.isEmpty() ? 0 : fraction.leftJustified(3, QLatin1Char('0')).toLongLong());
    check(tag.milliseconds == milliseconds);
}

QString plainScan(const QString &line)
{
    QString kept;
    qsizetype at = 0;
    while (at < line.size()) {
        if (const qsizetype length = tunovo::timeTagAt(QStringView(line).sliced(at)).length) {
            at += length;
            continue;
        }
        kept += line.at(at++);
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList lines = fuzz::arbitraryText(data, size).split(QLatin1Char('\n'));

    for (const QString &line : lines) {
        for (qsizetype at = 0; at < line.size(); ++at) {
            if (line.at(at) == QLatin1Char('[') || line.at(at) == QLatin1Char('<'))
                checkTagAt(QStringView(line).sliced(at));
        }
    }

    QStringList removed = lines;
    tunovo::removeOtherTagForms(removed);
    check(removed.size() == lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        check(removed.at(i) == plainScan(lines.at(i)));

    using tunovo::TranslationChoice;
    check(tunovo::chooseTranslations(lines, TranslationChoice::Both) == lines);
    const QStringList originals = tunovo::chooseTranslations(lines, TranslationChoice::Original);
    const QStringList translations =
        tunovo::chooseTranslations(lines, TranslationChoice::Translation);
    check(originals.size() == translations.size());
    check(originals.size() <= lines.size());
    // Each choice is a subsequence of the lines, and the two differ only where lines pair.
    for (const QStringList *chosen : { &originals, &translations }) {
        qsizetype at = 0;
        for (const QString &line : *chosen) {
            while (at < lines.size() && lines.at(at) != line)
                ++at;
            check(at < lines.size());
            ++at;
        }
    }
    // Applied again, a choice finds no more pairs: each group leaves one line, and the lines
    // around it have other tags or are no partners.
    check(tunovo::chooseTranslations(originals, TranslationChoice::Original) == originals);
    check(tunovo::chooseTranslations(translations, TranslationChoice::Translation) == translations);

    const tunovo::Result<QStringList> keptOne = tunovo::sungOrder(lines, tunovo::SungTags::KeepOne);
    const tunovo::Result<QStringList> removedTags =
        tunovo::sungOrder(lines, tunovo::SungTags::Remove);
    // Keeping one tag on each line only adds text, so the order without tags fits wherever the
    // one with them does.
    check(!keptOne.ok() || removedTags.ok());
    if (!keptOne.ok())
        return 0;
    const QStringList &withTags = keptOne.value();
    const QStringList &withoutTags = removedTags.value();
    check(withTags.size() == withoutTags.size());
    check(withTags.size() >= lines.size());
    qint64 lastTime = -1;
    for (qsizetype i = 0; i < withTags.size(); ++i) {
        // Blanks and a byte-order mark before a line's tags stay in front of each copy.
        const QString &line = withTags.at(i);
        qsizetype start = 0;
        while (start < line.size() &&
               (line[start] == QChar::ByteOrderMark || line[start].isSpace()))
            ++start;
        const tunovo::TimeTag tag = tunovo::timeTagAt(QStringView(line).mid(start));
        if (tag.length == 0 || tag.isWordTag) {
            check(line == withoutTags.at(i));
            continue;
        }
        check(line.left(start) + line.mid(start + tag.length) == withoutTags.at(i));
        check(tag.milliseconds >= lastTime);
        lastTime = tag.milliseconds;
    }
    return 0;
}
