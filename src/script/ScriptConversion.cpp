#include "ScriptConversion.h"

#include "ConversionTables.h"
#include "PhraseOverrides.h"
#include "TimedConversion.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tunovo {

namespace {

conversiontables::Direction directionOf(ChineseScript target)
{
    return target == ChineseScript::Simplified ? conversiontables::ToSimplified
                                               : conversiontables::ToTraditional;
}

void convertPiece(QString *lines, qsizetype first, qsizetype end, const ChainConverter &chain,
                  const ConversionOptions &options)
{
    const PrefixMatcher *overrides = options.overrides ? &options.overrides->matcher() : nullptr;
    for (qsizetype line = first; line < end; ++line) {
        QString &text = lines[line];
        if (text.isEmpty() || (options.skipKanaLines && holdsKana(text)))
            continue;
        // Nearly every character becomes one character; a longer result grows the string.
        QString converted;
        converted.reserve(text.size() + 8);
        convertTimedLine(text, chain, overrides, converted);
        text = std::move(converted);
    }
}

} // namespace

ScriptConverter::ScriptConverter(ChineseScript target, ChainConverter chain)
    : m_target(target)
    , m_chain(std::move(chain))
{ }

Result<ScriptConverter> ScriptConverter::open(ChineseScript target)
{
    TUNOVO_TRY_ASSIGN(ChainConverter chain, builtInConverter(directionOf(target)));
    return ScriptConverter(target, std::move(chain));
}

bool holdsKana(QStringView line)
{
    for (const QChar unit : line) {
        const char16_t code = unit.unicode();
        // Hiragana and katakana letters, the small katakana for Ainu, and half-width katakana.
        // U+30FB (middle dot) and U+30FC (long-vowel mark) also appear in Chinese text.
        if ((code >= 0x3041 && code <= 0x30FA) || (code >= 0x31F0 && code <= 0x31FF) ||
            (code >= 0xFF66 && code <= 0xFF9D))
            return true;
    }
    return false;
}

QStringList ScriptConverter::convertLines(QStringList lines, const ConversionOptions &options) const
{
    // Pieces of whole lines, large enough that starting a thread for one is worth it.
    constexpr qsizetype pieceSize = 64 * 1024;
    std::vector<qsizetype> starts;
    qsizetype size = 0;
    for (qsizetype line = 0; line < lines.size(); ++line) {
        if (starts.empty() || size + lines.at(line).size() >= pieceSize) {
            starts.push_back(line);
            size = 0;
        }
        size += lines.at(line).size() + 1;
    }
    const std::size_t pieces = starts.size();
    starts.push_back(lines.size());
    // Detached here, once: the threads each replace their own lines.
    QString *const lineData = lines.data();

    std::atomic<std::size_t> nextPiece { 0 };
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto work = [&] {
        try {
            for (std::size_t piece; (piece = nextPiece++) < pieces;)
                convertPiece(lineData, starts[piece], starts[piece + 1], m_chain, options);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            failure = std::current_exception();
            nextPiece = pieces;
        }
    };
    const std::size_t threadCount =
        std::min<std::size_t>(pieces, std::size_t(std::max(1, QThread::idealThreadCount())));
    std::vector<std::thread> helpers;
    try {
        while (helpers.size() + 1 < threadCount)
            helpers.emplace_back(work);
    } catch (const std::system_error &) {
        // Under a process limit (`ulimit -u`) fewer threads only make it slower: the calling
        // thread takes whatever pieces the others do not.
    } catch (const std::bad_alloc &) {
        // The same when there is no memory for one more thread.
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
    return lines;
}

} // namespace tunovo

namespace {

QString convertOneLine(const QString &line, tunovo::ChineseScript target)
{
    const auto converter = tunovo::ScriptConverter::open(target);
    return converter.ok() ? converter->convertLines({ line }).constFirst() : line;
}

} // namespace

QString ToSimplified(const QString &line)
{
    return convertOneLine(line, tunovo::ChineseScript::Simplified);
}

QString ToTraditional(const QString &line)
{
    return convertOneLine(line, tunovo::ChineseScript::Traditional);
}
