#pragma once

#include "PrefixMatcher.h"
#include "text/Result.h"

#include <QByteArray>
#include <QString>

#include <utility>

#include <memory>

namespace tunovo {

// The user's own phrases, which win over every dictionary: where one of their keys starts, the
// longest such key is replaced by its value as written, whichever way the text is converted.
class PhraseOverrides final
{
public:
    explicit PhraseOverrides(PrefixMatcher matcher)
        : m_matcher(std::move(matcher))
    { }

    const PrefixMatcher &matcher() const { return m_matcher; }
    qsizetype count() const { return m_matcher.count(); }

private:
    PrefixMatcher m_matcher;
};

// Reads an overrides file: UTF-8 text, one "key<TAB>value" a line, OpenCC's dictionary text form;
// blank lines and lines starting with "#" are skipped. Each fault is an error that names the file
// and the line.
Result<std::shared_ptr<const PhraseOverrides>> loadPhraseOverrides(const QByteArray &path);

// The same on bytes already read; shownName is what the errors call the file.
Result<std::shared_ptr<const PhraseOverrides>> parsePhraseOverrides(const QByteArray &bytes,
                                                                    const QString &shownName);

} // namespace tunovo
