// Whole-process cost of converting a large text to Traditional through the window's command, for
// comparing with `opencc -c s2tw.json` on the same file.
//
//   bench_convert --generate FILE     writes the 4 MiB Simplified text and exits
//   bench_convert --song FILE         writes a Simplified LRC song of 60 lines and exits
//   bench_convert --first FILE        loads FILE in the window and prints "first MS": the time
//                                     from the click on mnuBig to the converted text shown, the
//                                     first conversion of the process, nothing prepared before
//   bench_convert FILE                loads FILE in the window, converts it, exits
//   bench_convert --load-only FILE    the same without the conversion (start-up and load cost)
//   bench_convert --converters FILE   converts FILE's lines in-process with Tunovo's converter and
//                                     with libopencc the way Tunovo did before it had its own
//                                     (pieces of lines through SimpleConverter on every core),
//                                     both built beforehand; prints "tunovo MS" and "opencc MS"
//   bench_convert --phases FILE       also prints where the time went, to stderr; it converts the
//                                     text twice, so its own run time is not the one to compare,
//                                     and the first conversion pays for growing the heap, the
//                                     second not

#include "BenchText.h"

#include "script/ScriptConversion.h"
#include "ui/Unit_Main.h"

#include <opencc/SimpleConverter.hpp>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr qint64 generatedSize = 4 * 1024 * 1024;

int generate(const QString &path)
{
    bench::Sequence sequence(20240601);
    QByteArray bytes;
    bytes.reserve(generatedSize + 4096);
    int lines = 0;
    while (bytes.size() < generatedSize) {
        bytes += bench::lyricLine(sequence).toUtf8();
        bytes += '\n';
        ++lines;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::fprintf(stderr, "%s: %lld bytes, %d lines\n", qPrintable(path),
                 static_cast<long long>(bytes.size()), lines);
    return 0;
}

int generateSong(const QString &path)
{
    bench::Sequence sequence(20261214);
    QByteArray bytes = "[ti:歌]\n[ar:歌手]\n";
    for (int line = 0; line < 60; ++line) {
        const int time = 1200 + line * 390;
        bytes += QStringLiteral("[%1:%2.%3]")
                     .arg(time / 6000, 2, 10, QLatin1Char('0'))
                     .arg(time / 100 % 60, 2, 10, QLatin1Char('0'))
                     .arg(time % 100, 2, 10, QLatin1Char('0'))
                     .toUtf8();
        // A song's lines are short: the first few words of a generated line.
        bytes += bench::lyricLine(sequence).left(12 + sequence.below(10)).toUtf8();
        bytes += '\n';
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

void report(const char *phase, double ms)
{
    std::fprintf(stderr, "  %-56s %9.1f ms\n", phase, ms);
}

// Splits the conversion the window does into its parts by doing each again on its own. Runs after
// the load and before the command itself, whose converter it leaves built.
void measureConversionParts(QPlainTextEdit *memo)
{
    QElapsedTimer timer;
    timer.start();
    const auto converter = tunovo::ScriptConverter::open(tunovo::ChineseScript::Traditional);
    report("conversion: converter ready", bench::milliseconds(timer));
    if (!converter.ok()) {
        std::fprintf(stderr, "  converter error: %s\n", qPrintable(converter.error().reason));
        return;
    }

    timer.restart();
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    report("conversion: text taken from the text area", bench::milliseconds(timer));

    timer.restart();
    const QStringList converted = converter->convertLines(lines);
    report("conversion: convertLines", bench::milliseconds(timer));

    QString joined;
    for (const QString &line : converted) {
        joined += line;
        joined += QLatin1Char('\n');
    }
    timer.restart();
    memo->setPlainText(joined);
    report("text area: setPlainText of the converted text", bench::milliseconds(timer));
    timer.restart();
    memo->moveCursor(QTextCursor::End);
    memo->ensureCursorVisible();
    report("text area: caret to the end, made visible", bench::milliseconds(timer));
    timer.restart();
    QCoreApplication::processEvents();
    report("text area: events and painting after that", bench::milliseconds(timer));

    // The command below must find the Simplified text again.
    memo->setPlainText(text + QLatin1Char('\n'));
    QCoreApplication::processEvents();
}

// The conversion as Tunovo did it over libopencc: lines joined into pieces of about 32 K units,
// each piece through SimpleConverter in UTF-8 on one of all cores, split again.
QStringList convertWithOpenCC(const QStringList &lines, const opencc::SimpleConverter &openCC)
{
    std::vector<std::pair<qsizetype, qsizetype>> pieces;
    qsizetype size = 0;
    for (qsizetype line = 0; line < lines.size(); ++line) {
        if (pieces.empty() || size + lines.at(line).size() >= 32 * 1024) {
            pieces.push_back({ line, line });
            size = 0;
        }
        pieces.back().second = line + 1;
        size += lines.at(line).size() + 1;
    }
    std::vector<QStringList> converted(pieces.size());
    std::atomic<std::size_t> next { 0 };
    const auto work = [&] {
        for (std::size_t piece; (piece = next++) < pieces.size();) {
            const QByteArray utf8 =
                lines.mid(pieces[piece].first, pieces[piece].second - pieces[piece].first)
                    .join(QLatin1Char('\n'))
                    .toUtf8();
            converted[piece] =
                QString::fromStdString(openCC.Convert(utf8.constData(), size_t(utf8.size())))
                    .split(QLatin1Char('\n'));
        }
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < std::min<int>(QThread::idealThreadCount(), int(pieces.size())); ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    QStringList result;
    for (const QStringList &piece : converted)
        result += piece;
    return result;
}

int compareConverters(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const auto converter = tunovo::ScriptConverter::open(tunovo::ChineseScript::Traditional);
    if (!converter.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(converter.error().reason));
        return 1;
    }
    // The same configuration, so that both do the same work and must give the same text.
    const opencc::SimpleConverter openCC(TUNOVO_CONVERSION_DATA_DIR "/s2tw.json");

    QElapsedTimer timer;
    timer.start();
    const QStringList ours = converter->convertLines(lines);
    const double oursMs = bench::milliseconds(timer);
    timer.restart();
    const QStringList theirs = convertWithOpenCC(lines, openCC);
    const double theirsMs = bench::milliseconds(timer);
    if (ours != theirs)
        std::fprintf(stderr, "warning: the two conversions differ\n");
    std::printf("tunovo %.1f\nopencc %.1f\n", oursMs, theirsMs);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer total;
    total.start();

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("--generate"))
        return generate(arguments.at(1));
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("--song"))
        return generateSong(arguments.at(1));
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("--converters"))
        return compareConverters(arguments.at(1));
    const bool first = arguments.removeAll(QStringLiteral("--first")) > 0;
    const bool phases = arguments.removeAll(QStringLiteral("--phases")) > 0;
    const bool loadOnly = arguments.removeAll(QStringLiteral("--load-only")) > 0;
    if (arguments.size() != 1) {
        std::fprintf(stderr,
                     "usage: bench_convert --generate FILE | --song FILE | --converters FILE | "
                     "--first FILE | [--phases] [--load-only] FILE\n");
        return 2;
    }
    const QByteArray path = QFile::encodeName(arguments.constFirst());

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const double startUp = bench::milliseconds(total);

    QElapsedTimer timer;
    timer.start();
    TForm1 form(QStringLiteral("tunovo"), path);
    form.show();
    QCoreApplication::processEvents();
    const double load = bench::milliseconds(timer);

    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *mnuBig = form.findChild<QAction *>(QStringLiteral("mnuBig"));
    if (!memo || !mnuBig) {
        std::fprintf(stderr, "the window has no Memo1 or mnuBig\n");
        return 1;
    }

    if (first) {
        // An error box would wait for a click that never comes.
        QTimer::singleShot(10000, [] {
            std::fprintf(stderr, "the conversion did not finish\n");
            std::_Exit(1);
        });
        const QString before = memo->toPlainText();
        timer.restart();
        mnuBig->trigger();
        QCoreApplication::processEvents();
        std::printf("first %.2f\n", bench::milliseconds(timer));
        if (memo->toPlainText() == before)
            std::fprintf(stderr, "warning: the text is the same after the conversion\n");
        return 0;
    }

    if (phases) {
        std::fprintf(stderr, "%s: %d blocks in the text area\n", path.constData(),
                     memo->document()->blockCount());
        report("start-up (QApplication)", startUp);
        report("load (window built, file read and shown)", load);
        if (!loadOnly)
            measureConversionParts(memo);
    }

    double conversion = 0;
    if (!loadOnly) {
        // The command would wait on an error box that nobody closes.
        const auto converter = tunovo::ScriptConverter::open(tunovo::ChineseScript::Traditional);
        if (!converter.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(converter.error().reason));
            return 1;
        }
        const QString firstLine = memo->document()->firstBlock().text();
        timer.restart();
        mnuBig->trigger();
        QCoreApplication::processEvents();
        conversion = bench::milliseconds(timer);
        // A time for a conversion that did nothing would mislead.
        if (memo->document()->firstBlock().text() == firstLine)
            std::fprintf(stderr, "warning: the first line is the same after the conversion\n");
    }
    if (phases && !loadOnly)
        report("command mnuBig", conversion);

    if (phases)
        report("total before the window is torn down", bench::milliseconds(total));
    return 0;
}
