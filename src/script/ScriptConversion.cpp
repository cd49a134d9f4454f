#include "ScriptConversion.h"

#include <opencc/SimpleConverter.hpp>

#include <QFileInfo>

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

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
    return { converterFor(target).error };
}

QStringList convertLines(const QStringList &lines, ChineseScript target)
{
    // OpenCC keeps every segment of one call in memory, so a whole 4 MB text in one call costs
    // about twenty times its size and the cache misses that go with it; pieces of whole lines keep
    // that small and still save the per-call overhead of converting line by line.
    constexpr qsizetype pieceSize = 32 * 1024;
    const Converter &converter = converterFor(target);
    QStringList converted;
    converted.reserve(lines.size());
    qsizetype first = 0;
    while (first < lines.size()) {
        qsizetype end = first;
        qsizetype size = 0;
        while (end < lines.size() && (end == first || size + lines.at(end).size() < pieceSize))
            size += lines.at(end++).size() + 1;
        const QStringList piece = lines.mid(first, end - first);
        const QStringList convertedPiece =
            convert(piece.join(QLatin1Char('\n')), converter).split(QLatin1Char('\n'));
        if (convertedPiece.size() == piece.size()) {
            converted += convertedPiece;
        } else {
            // A conversion that added or lost a line break would shift every line after it.
            for (const QString &line : piece)
                converted.append(convert(line, converter));
        }
        first = end;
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
