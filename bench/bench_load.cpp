// Time to read a lyrics file: the core alone (readLyrics + removeWindowTags) and the whole
// window load (TForm1 built with the file, shown), on generated LRC files from 1,000 lines up to
// the size limit, in UTF-8 and GB18030.
//
//   bench_load [--no-window] [--no-limit] [--window-repeat N]
//
// --no-limit leaves out the files near the size limit, --no-window the window loads.

#include "BenchText.h"

#include "lyrics/LyricsFile.h"
#include "lyrics/WindowTagPasses.h"
#include "ui/Unit_Main.h"

#include <QApplication>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

// One generated file as the table shows it: `lines` and `bytes` are what was actually written,
// which can be fewer than asked when the byte limit cut the file short, and coreLoad checks each
// read against `lines`.
struct Sample
{
    QString name;
    QByteArray path;
    qint64 lines = 0;
    qint64 bytes = 0;
};

// An LRC file: mostly [mm:ss.xx] lines, some [mm:ss], some lines sung twice with two tags. Stops
// at maxLines, or before the file would pass maxBytes.
Sample writeLrc(const QString &directory, const QString &name, const char *encoding,
                qint64 maxLines, qint64 maxBytes)
{
    // Every sample starts from the same seed and the encoding draws nothing from the sequence, so
    // the 1,000-line file holds the same text as the first 1,000 lines of the 10,000-line file.
    bench::Sequence sequence(7);
    QStringEncoder encoder(encoding);
    QByteArray bytes;
    qint64 lines = 0;
    // In centiseconds; each line moves on 150 to 549, that is 1.5 to 5.49 seconds.
    qint64 time = 0;
    while (lines < maxLines) {
        time += 150 + sequence.below(400);
        // below(5) is 0 one time in five, so about four lines in five get the ".xx" fraction.
        QString line = bench::timeTag(time, sequence.below(5) != 0);
        // About one line in eight is sung again 60 seconds later (6000 centiseconds), in a second
        // tag.
        if (sequence.below(8) == 0)
            line += bench::timeTag(time + 6000, true);
        line += bench::lyricLine(sequence);
        line += QStringLiteral("\r\n");
        const QByteArray encoded = encoder.encode(line);
        // Checked before appending, so the file never passes maxBytes; with an unlimited maxLines
        // this is the only exit, which gives the largest file that fits.
        if (bytes.size() + encoded.size() > maxBytes)
            break;
        bytes += encoded;
        ++lines;
    }
    Sample sample { name,
                    QFile::encodeName(directory + QLatin1Char('/') + name + QStringLiteral(".lrc")),
                    lines, bytes.size() };
    QFile file(QFile::decodeName(sample.path));
    // qFatal ends the whole benchmark, because a sample that was not written cannot be timed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", sample.path.constData());
    return sample;
}

// Takes the values by copy so it can sort them; with an even count it picks the upper middle
// value, e.g. index 2 of 4. Each caller passes at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Repeated until about half a second has gone, at least three times, so small files are measured
// over many runs.
double coreLoad(const Sample &sample)
{
    std::vector<double> runs;
    double spent = 0;
    // At least three runs, then more while under 500 ms and under 1000 runs; runs of 2 ms stop
    // after about 250.
    while (runs.size() < 3 || (spent < 500 && runs.size() < 1000)) {
        QElapsedTimer timer;
        timer.start();
        tunovo::Result<tunovo::LyricsRead> read = tunovo::readLyrics({ sample.path });
        tunovo::removeWindowTags(read.value().lines);
        runs.push_back(bench::milliseconds(timer));
        spent += runs.back();
        // The check comes after the time is taken, so it is not counted in the run.
        if (!read.ok() || read.value().lines.size() != sample.lines)
            qFatal("%s: read %lld lines, error \"%s\"", qPrintable(sample.name),
                   static_cast<long long>(read.value().lines.size()),
                   qPrintable(read.error().message()));
    }
    return median(runs);
}

struct WindowTimes
{
    double load = 0;
    double close = 0;
};

WindowTimes windowLoad(const QByteArray &path, int repeat)
{
    std::vector<double> loads;
    std::vector<double> closes;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        // A fresh window each time; the load time covers construction, show and one round of
        // events.
        auto form = std::make_unique<TForm1>(QStringLiteral("tunovo"), path);
        form->show();
        QCoreApplication::processEvents();
        loads.push_back(bench::milliseconds(timer));
        timer.restart();
        // The close time is the destruction plus the events it leaves behind.
        form.reset();
        QCoreApplication::processEvents();
        closes.push_back(bench::milliseconds(timer));
    }
    return { median(loads), median(closes) };
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // removeAll returns how many it removed, so the flag is true only when the option is absent.
    const bool window = arguments.removeAll(QStringLiteral("--no-window")) == 0;
    const bool nearLimit = arguments.removeAll(QStringLiteral("--no-limit")) == 0;
    int windowRepeat = 3;
    const qsizetype repeatAt = arguments.indexOf(QStringLiteral("--window-repeat"));
    if (repeatAt >= 0 && repeatAt + 1 < arguments.size()) {
        // A value that is not a number reads as 0 and becomes 1. A trailing --window-repeat with
        // no value stays in the list and leads to the usage message.
        windowRepeat = std::max(1, arguments.at(repeatAt + 1).toInt());
        arguments.remove(repeatAt, 2);
    }
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "usage: bench_load [--no-window] [--no-limit] [--window-repeat N]\n");
        return 2;
    }

    // The offscreen platform, unless one is set, so the window can be built without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // The generated files go away with this folder when main returns.
    const QTemporaryDir directory;
    if (!directory.isValid())
        qFatal("no temporary folder");
    constexpr qint64 unlimited = std::numeric_limits<qint64>::max();
    std::vector<Sample> samples;
    for (const char *encoding : { "UTF-8", "GB18030" }) {
        // "UTF-8" becomes "utf8", giving names such as "utf8-10k".
        const QString prefix = QString::fromLatin1(encoding).toLower().remove(QLatin1Char('-'));
        for (const qint64 lines : { 1000, 10000, 100000 })
            samples.push_back(writeLrc(directory.path(),
                                       QStringLiteral("%1-%2k").arg(prefix).arg(lines / 1000),
                                       encoding, lines, tunovo::maxLyricsFileSize));
        if (nearLimit)
            samples.push_back(writeLrc(directory.path(), prefix + QStringLiteral("-limit"),
                                       encoding, unlimited, tunovo::maxLyricsFileSize));
    }

    std::printf("%-14s %8s %7s %10s %9s %8s %11s %11s %9s\n", "file", "lines", "MiB", "core ms",
                "us/line", "MiB/s", "window ms", "w. us/line", "close ms");
    if (window) {
        // An empty path gives a window with no file, the baseline row.
        const WindowTimes empty = windowLoad(QByteArray(), windowRepeat);
        std::printf("%-14s %8d %7.2f %10s %9s %8s %11.1f %11s %9.1f\n", "(no file)", 0, 0.0, "-",
                    "-", "-", empty.load, "-", empty.close);
    }
    for (const Sample &sample : samples) {
        const double mib = double(sample.bytes) / (1024.0 * 1024.0);
        const double core = coreLoad(sample);
        // For example, 5 ms on 1,000 lines gives 5 us/line; MiB/s divides by the core time in
        // seconds.
        std::printf("%-14s %8lld %7.2f %10.2f %9.3f %8.1f", qPrintable(sample.name),
                    static_cast<long long>(sample.lines), mib, core,
                    core * 1000 / double(sample.lines), mib / (core / 1000));
        if (window) {
            const WindowTimes times = windowLoad(sample.path, windowRepeat);
            std::printf(" %11.1f %11.3f %9.1f", times.load,
                        times.load * 1000 / double(sample.lines), times.close);
        }
        std::printf("\n");
        // Flushed after each row, so the finished rows show while the large files are still being
        // timed.
        std::fflush(stdout);
    }
    return 0;
}
