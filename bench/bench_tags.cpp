// Files for scripts/bench, and the tag passes timed in-process.
//
//   bench_tags --write DIR        writes the benchmark's files (see writeFiles) into DIR
//   bench_tags --passes FILE RUNS times, RUNS times interleaved, on FILE's bytes:
//       floor    memchr through the UTF-8 bytes, for a byte they do not hold
//       tunovo   removeWindowTags on the decoded lines (a fresh copy of them each run, not timed)
//       regexp   the same passes done with QRegularExpression, as before the matcher of our own
//       core     decodeText, splitTextLines and removeWindowTags together, from the bytes
//     and prints one line per measure and run: "NAME MILLISECONDS".

#include "BenchText.h"
#include "TimeTagReference.h"

#include "lyrics/LyricsFile.h"
#include "lyrics/LyricsText.h"
#include "lyrics/WindowTagPasses.h"
#include "text/TextDecoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

// LRC lines: mostly [mm:ss.xx], some [mm:ss], some sung twice with two tags; `words` limits the
// length of the sung text.
QByteArray lrc(qint64 lines, qint64 maxBytes, int words)
{
    bench::Sequence sequence(7);
    QByteArray bytes;
    qint64 time = 0;
    for (qint64 line = 0; line < lines && bytes.size() < maxBytes; ++line) {
        time += 150 + sequence.below(400);
        QString text = bench::timeTag(time, sequence.below(5) != 0);
        if (sequence.below(8) == 0)
            text += bench::timeTag(time + 6000, true);
        for (int word = 1 + sequence.below(words); word > 0; --word)
            text += bench::words().at(sequence.below(int(bench::words().size())));
        text += QLatin1Char('\n');
        bytes += text.toUtf8();
    }
    return bytes;
}

// One line of about `size` bytes: a tag before every few words.
QByteArray taggedLine(qint64 size)
{
    bench::Sequence sequence(11);
    QByteArray line;
    qint64 time = 0;
    while (line.size() < size) {
        time += 37;
        QString piece = bench::timeTag(time, true);
        for (int word = 1 + sequence.below(3); word > 0; --word)
            piece += bench::words().at(sequence.below(int(bench::words().size())));
        line += piece.toUtf8();
    }
    return line + '\n';
}

// The text the window shows for these bytes: tags removed, every line followed by "\n".
QByteArray shownText(const QByteArray &bytes)
{
    QStringList lines = tunovo::splitTextLines(tunovo::decodeText(bytes).text);
    tunovo::removeWindowTags(lines);
    return tunovo::textFromLines(lines).toUtf8();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

int writeFiles(const QString &directory)
{
    QDir().mkpath(directory);
    const auto pair = [&](const QString &name, const QByteArray &tagged) {
        return write(directory + QLatin1Char('/') + name + QStringLiteral(".lrc"), tagged) &&
            write(directory + QLatin1Char('/') + name + QStringLiteral(".txt"), shownText(tagged));
    };
    // A song; 100,000 short lines within the size limit; one 4 MB line of tags and words; and
    // 100 MB for the passes alone.
    const bool ok = pair(QStringLiteral("song-60"), lrc(60, 1 << 30, 12)) &&
        pair(QStringLiteral("lines-100k"), lrc(100000, tunovo::maxLyricsFileSize, 12)) &&
        pair(QStringLiteral("line-4m"), taggedLine(4 * 1000 * 1000)) &&
        write(directory + QStringLiteral("/tags-100m.lrc"), lrc(1LL << 40, 100 * 1000 * 1000, 30));
    return ok ? 0 : 1;
}

QStringList deepCopy(const QStringList &lines)
{
    QStringList copy;
    copy.reserve(lines.size());
    for (const QString &line : lines)
        copy.append(QString(line.constData(), line.size()));
    return copy;
}

int timePasses(const QString &path, int runs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const QStringList lines = tunovo::splitTextLines(tunovo::decodeText(bytes).text);
    QStringList expected = deepCopy(lines);
    reference::windowTagPasses(expected);

    const auto report = [](const char *name, const QElapsedTimer &timer) {
        std::printf("%s %.3f\n", name, bench::milliseconds(timer));
        std::fflush(stdout);
    };
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A byte the text never holds, so memchr reads every byte once.
        const bool clean = !std::memchr(bytes.constData(), '\x01', size_t(bytes.size()));
        report("floor", timer);

        QStringList fast = deepCopy(lines);
        timer.restart();
        tunovo::removeWindowTags(fast);
        report("tunovo", timer);

        QStringList slow = deepCopy(lines);
        timer.restart();
        reference::windowTagPasses(slow);
        report("regexp", timer);

        timer.restart();
        QStringList core = tunovo::splitTextLines(tunovo::decodeText(bytes).text);
        tunovo::removeWindowTags(core);
        report("core", timer);

        if (!clean || fast != expected || slow != expected || core != expected) {
            std::fprintf(stderr, "the passes disagree\n");
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("--write"))
        return writeFiles(arguments.at(1));
    if (arguments.size() == 3 && arguments.at(0) == QLatin1String("--passes"))
        return timePasses(arguments.at(1), qMax(1, arguments.at(2).toInt()));
    std::fprintf(stderr, "usage: bench_tags --write DIR | --passes FILE RUNS\n");
    return 2;
}
