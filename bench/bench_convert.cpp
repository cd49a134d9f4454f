// Whole-process cost of converting a large text to Traditional through the window's command, for
// comparing with `opencc -c s2tw.json` on the same file.
//
//   bench_convert --generate FILE     writes the 4 MiB Simplified text and exits
//   bench_convert FILE                loads FILE in the window, converts it, exits
//   bench_convert --load-only FILE    the same without the conversion (start-up and load cost)
//   bench_convert --phases FILE       also prints where the time went, to stderr; it converts the
//                                     text twice, so its own run time is not the one to compare,
//                                     and the first conversion pays for growing the heap, the
//                                     second not

#include "BenchText.h"

#include "script/ScriptConversion.h"
#include "ui/Unit_Main.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>
#include <string>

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
    const QString error =
        tunovo::prepareScriptConverter(tunovo::ChineseScript::Traditional).error.reason;
    report("conversion: OpenCC dictionaries loaded", bench::milliseconds(timer));
    if (!error.isEmpty())
        std::fprintf(stderr, "  converter error: %s\n", qPrintable(error));

    timer.restart();
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    report("conversion: text taken from the text area", bench::milliseconds(timer));

    timer.restart();
    const QStringList converted = tunovo::convertLines(lines, tunovo::ChineseScript::Traditional);
    const double conversion = bench::milliseconds(timer);
    report("conversion: convertLines", conversion);

    // The text's trips to OpenCC's UTF-8 and back, done again on their own.
    timer.restart();
    const QByteArray utf8 = lines.join(QLatin1Char('\n')).toUtf8();
    const double there = bench::milliseconds(timer);
    const std::string convertedUtf8 = converted.join(QLatin1Char('\n')).toStdString();
    timer.restart();
    const QStringList back = QString::fromStdString(convertedUtf8).split(QLatin1Char('\n'));
    const double around = there + bench::milliseconds(timer);
    report("  of which joining, UTF-8 both ways, splitting", around);
    report("  of which OpenCC's Convert (the rest)", conversion - around);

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
    const bool phases = arguments.removeAll(QStringLiteral("--phases")) > 0;
    const bool loadOnly = arguments.removeAll(QStringLiteral("--load-only")) > 0;
    if (arguments.size() != 1) {
        std::fprintf(stderr,
                     "usage: bench_convert --generate FILE | [--phases] [--load-only] FILE\n");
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
        const QString error =
            tunovo::prepareScriptConverter(tunovo::ChineseScript::Traditional).error.reason;
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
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
        report("command mnuBig (converter already built)", conversion);

    if (phases)
        report("total before the window is torn down", bench::milliseconds(total));
    return 0;
}
