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
// blank lines and lines starting with "#" are skipped. A fault in the text is an InvalidPhrases
// error for the file, whose reason starts with the line: "Line 3: no tab between ...".
Result<std::shared_ptr<const PhraseOverrides>> loadPhraseOverrides(const QByteArray &path);

// The same on bytes already read from path.
Result<std::shared_ptr<const PhraseOverrides>> parsePhraseOverrides(const QByteArray &bytes,
                                                                    const QByteArray &path);

} // namespace tunovo
