#pragma once

#include "PrefixMatcher.h"
#include "text/Result.h"

#include <QByteArray>
#include <QString>

#include <utility>

#include <memory>

namespace tunovo {

// The user's own phrases, which win over the dictionaries where both start at the same place: the
// conversion goes through the text from the left, taking at each place it reaches the longest of
// the user's keys there, else the dictionaries' phrase. A key that starts inside a dictionary
// phrase already taken is not seen (头发财 with the key 发财 keeps 头发), as in OpenCC's own user
// dictionaries. A value goes out as written, whichever way the text is converted.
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
