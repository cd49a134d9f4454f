#include "ScriptConversion.h"

#include <opencc/SimpleConverter.hpp>

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tunovo {

namespace {

struct Converter
{
    std::unique_ptr<opencc::SimpleConverter> openCC;
    QString error;
};

QString &dataDirectory()
{
    static QString directory = QStringLiteral(TUNOVO_OPENCC_DATA_DIR);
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
    try {
        converter.openCC = std::make_unique<opencc::SimpleConverter>(configPath.toStdString());
    } catch (const std::exception &error) {
        converter.error = QStringLiteral("The Chinese conversion data of OpenCC cannot be read "
                                         "(%1: %2)")
                              .arg(configPath, QString::fromLocal8Bit(error.what()));
    }
    return converter;
}

// Built on first use and kept, one for each configuration file. Entries are never removed, so a
// reference stays valid after the lock is released, and OpenCC's Convert() is const and keeps its
// state per call, so one converter serves every thread.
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

QString convert(const QString &text, const Converter &converter)
{
    if (!converter.openCC || text.isEmpty())
        return text;
    // OpenCC stops at a zero character, so the text on either side goes through on its own.
    if (text.contains(QChar(0))) {
        QStringList pieces = text.split(QChar(0));
        for (QString &piece : pieces)
            piece = convert(piece, converter);
        return pieces.join(QChar(0));
    }
    const QByteArray utf8 = text.toUtf8();
    try {
        return QString::fromStdString(
            converter.openCC->Convert(utf8.constData(), size_t(utf8.size())));
    } catch (const std::exception &) {
        return text;
    }
}

// The lines [first, end) through one OpenCC call, in UTF-8 and back without a joined or split
// QString in between. Once their UTF-8 is converted, the lines themselves are let go, so the text
// is not held twice over.
QStringList convertPiece(QString *lines, qsizetype first, qsizetype end, const Converter &converter)
{
    QStringList converted;
    converted.reserve(end - first);
    qsizetype units = 0;
    bool hasZero = false;
    for (qsizetype line = first; line < end; ++line) {
        units += lines[line].size() + 1;
        hasZero = hasZero || lines[line].contains(QChar(0));
    }
    if (!converter.openCC || hasZero) {
        for (qsizetype line = first; line < end; ++line)
            converted.append(convert(lines[line], converter));
        return converted;
    }

    // Each line on its own, as toUtf8() would encode it; three bytes are the most a UTF-16 unit
    // takes.
    QByteArray utf8(units * 3, Qt::Uninitialized);
    char *out = utf8.data();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    for (qsizetype line = first; line < end; ++line) {
        if (line > first)
            *out++ = '\n';
        out = encoder.appendToBuffer(out, lines[line]);
    }
    std::string result;
    try {
        result = converter.openCC->Convert(utf8.constData(), size_t(out - utf8.constData()));
    } catch (const std::exception &) {
        for (qsizetype line = first; line < end; ++line)
            converted.append(lines[line]);
        return converted;
    }
    utf8 = QByteArray();

    // A conversion that added or lost a line break would shift every line after it.
    if (qsizetype(std::count(result.cbegin(), result.cend(), '\n')) != end - first - 1) {
        for (qsizetype line = first; line < end; ++line)
            converted.append(convert(lines[line], converter));
        return converted;
    }
    for (qsizetype line = first; line < end; ++line)
        lines[line] = QString();

    // Decoded into one buffer and copied out at its exact size: QString::fromUtf8 would keep room
    // for a unit per byte, three times what Chinese text needs.
    QString buffer;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const char *begin = result.data();
    const char *const stop = begin + result.size();
    for (;;) {
        const auto *lineEnd =
            static_cast<const char *>(std::memchr(begin, '\n', size_t(stop - begin)));
        const char *const cut = lineEnd ? lineEnd : stop;
        const QByteArrayView bytes(begin, cut - begin);
        if (buffer.size() < bytes.size())
            buffer.resize(bytes.size());
        const QChar *decodedEnd = decoder.appendToBuffer(buffer.data(), bytes);
        converted.append(QString(buffer.constData(), decodedEnd - buffer.constData()));
        if (!lineEnd)
            break;
        begin = lineEnd + 1;
    }
    return converted;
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

QStringList convertLines(QStringList lines, ChineseScript target)
{
    // OpenCC keeps every segment of one call in memory, so a whole 4 MB text in one call costs
    // about twenty times its size and the cache misses that go with it; pieces of whole lines keep
    // that small and still save the per-call overhead of converting line by line.
    constexpr qsizetype pieceSize = 32 * 1024;
    // Built before any thread starts: loading it is not something to do twice.
    const Converter &converter = converterFor(target);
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
    // Detached here, once: the threads each let go of their own lines.
    QString *const lineData = lines.data();

    // Each piece is converted on its own, so the pieces can go through OpenCC on every core at
    // once and still give what one core gives.
    std::vector<QStringList> convertedPieces(pieces);
    std::atomic<std::size_t> nextPiece { 0 };
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto work = [&] {
        try {
            for (std::size_t piece; (piece = nextPiece++) < pieces;)
                convertedPieces[piece] =
                    convertPiece(lineData, starts[piece], starts[piece + 1], converter);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            failure = std::current_exception();
            nextPiece = pieces;
        }
    };
    const std::size_t threadCount =
        std::min<std::size_t>(pieces, std::size_t(std::max(1, QThread::idealThreadCount())));
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < threadCount; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);

    QStringList converted;
    converted.reserve(lines.size());
    for (QStringList &piece : convertedPieces) {
        converted += piece;
        piece = QStringList();
    }
    return converted;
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
