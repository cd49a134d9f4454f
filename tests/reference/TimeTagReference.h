#pragma once

// Time tags found by QRegularExpression alone: the slow, obvious route that the benchmarks time and
// the fuzz targets hold the product's own matchers to. Nothing here comes from the code it checks;
// the patterns are written out again on purpose.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace reference {

// The window's two passes: every match of "[dd:dd]" in a line, removed from the right; then the
// same with "[dd:dd?dd]", where ? is any one character. Case never matters to them, but the window
// sets IgnoreCase, so the reference does too.
inline void windowTagPasses(QStringList &lines)
{
    static const QString patterns[] = {
        QStringLiteral(R"(\[[0-9][0-9]:[0-9][0-9]])"),
        QStringLiteral(R"(\[[0-9][0-9]:[0-9][0-9].[0-9][0-9]])"),
    };
    for (const QString &pattern : patterns) {
        const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
        for (QString &line : lines) {
            QList<QRegularExpressionMatch> matches;
            auto iterator = expression.globalMatch(line);
            while (iterator.hasNext())
                matches.append(iterator.next());
            for (auto match = matches.crbegin(); match != matches.crend(); ++match)
                line.remove(match->capturedStart(), match->capturedLength());
        }
    }
}

// Every time-tag form the batch command knows, at the start of a text: "[m:ss]" with an optional
// fraction of one to three digits after "." or ":", and the same in angle brackets for a word's
// time. Captures 1-3 are minutes, seconds and fraction of the bracket form, 4-6 of the angle form.
inline const QRegularExpression &timeTagForm()
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(?:\[([0-9]+):([0-9]{2})(?:[.:]([0-9]{1,3}))?\]|<([0-9]+):([0-9]{2})(?:[.:]([0-9]{1,3}))?>))"));
    return form;
}

} // namespace reference
