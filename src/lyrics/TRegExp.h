#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

struct TMatch
{
    QString Value;
    qsizetype FirstIndex = 0;
    qsizetype Length = 0;
};

// The regular-expression component: the members of a VBScript RegExp object that the program
// uses, on QRegularExpression. Settings persist from one Execute to the next.
class TRegExp final
{
public:
    bool Global() const { return m_global; }
    void setGlobal(bool global) { m_global = global; }

    QString Pattern() const { return m_expression.pattern(); }
    void setPattern(const QString &pattern);

    bool IgnoreCase() const { return m_ignoreCase; }
    void setIgnoreCase(bool ignoreCase);

    // The matches from left to right without overlap; only the first unless Global is set, and
    // none when the pattern is invalid (see errorString()).
    QList<TMatch> Execute(const QString &source) const;

    QString errorString() const;

private:
    bool m_global = false;
    bool m_ignoreCase = false;
    QRegularExpression m_expression;
};
