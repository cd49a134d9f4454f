#include "ScriptConversion.h"

#include "ChainConverter.h"
#include "ConversionConfig.h"
#include "PhraseOverrides.h"
#include "TimedConversion.h"

#include <opencc/Config.hpp>
#include <opencc/Converter.hpp>

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tunovo {

namespace {

struct Converter
{
    std::unique_ptr<ChainConverter> chain;
    QString error;
};

QString &dataDirectory()
{
    static QString directory = defaultConversionDataDirectory();
    return directory;
}

const char *configName(ChineseScript target)
{
    return target == ChineseScript::Simplified ? "tw2s.json" : "s2tw.json";
}

Converter load(const QString &configPath)
{
    Converter converter;
    if (!QFileInfo::exists(configPath)) {
        converter.error = QStringLiteral("The Chinese conversion data of OpenCC is missing "
                                         "(\"%1\" does not exist)")
                              .arg(configPath);
        return converter;
    }
    const auto unreadable = [&configPath](const QString &reason) {
        return QStringLiteral("The Chinese conversion data of OpenCC cannot be read (%1: %2)")
            .arg(configPath, reason);
    };
    const ResolvedConfig config = resolveConversionConfig(configPath);
    if (!config.error.isEmpty()) {
        converter.error = unreadable(config.error);
        return converter;
    }
    try {
        // OpenCC loads the configuration and its dictionaries; the converter copies what it
        // needs out of them, and OpenCC's own objects go once it is built.
        const opencc::ConverterPtr openCC = opencc::Config().NewFromString(
            config.json, QFileInfo(configPath).absolutePath().toStdString());
        converter.chain = std::make_unique<ChainConverter>(*openCC);
    } catch (const std::exception &error) {
        converter.error = unreadable(QString::fromLocal8Bit(error.what()));
    }
    return converter;
}

// Built on first use and kept, one for each configuration file. Entries are never removed, so a
// reference stays valid after the lock is released, and converting changes nothing in a
// converter, so one serves every thread.
const Converter &converterFor(ChineseScript target)
{
    static std::mutex mutex;
    static std::map<QString, Converter> converters;
    const std::lock_guard<std::mutex> lock(mutex);
    const QString configPath =
        dataDirectory() + QLatin1Char('/') + QLatin1String(configName(target));
    auto found = converters.find(configPath);
    if (found == converters.end())
        found = converters.emplace(configPath, load(configPath)).first;
    return found->second;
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

QString scriptDataDirectory()
{
    return dataDirectory();
}

void setScriptDataDirectory(const QString &directory)
{
    dataDirectory() = directory;
}

Result<void> prepareScriptConverter(ChineseScript target)
{
    const QString &error = converterFor(target).error;
    if (error.isEmpty())
        return {};
    return Result<void>::failure({ ErrorKind::ConverterUnavailable, {}, error });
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

QStringList convertLines(QStringList lines, ChineseScript target, const ConversionOptions &options)
{
    // Pieces of whole lines, large enough that starting a thread for one is worth it.
    constexpr qsizetype pieceSize = 64 * 1024;
    // Built before any thread starts: loading it is not something to do twice.
    const Converter &converter = converterFor(target);
    if (!converter.chain)
        return lines;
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
                convertPiece(lineData, starts[piece], starts[piece + 1], *converter.chain, options);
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

QString ToSimplified(const QString &line)
{
    return tunovo::convertLines({ line }, tunovo::ChineseScript::Simplified).constFirst();
}

QString ToTraditional(const QString &line)
{
    return tunovo::convertLines({ line }, tunovo::ChineseScript::Traditional).constFirst();
}
