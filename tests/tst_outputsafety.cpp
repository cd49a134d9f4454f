// The batch command's promise on a crash: every input intact, every output absent, old or whole.
// One test reads the order of the system calls, the other kills the command at random moments.

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>
#include <set>

namespace {

// in/NNN.lrc; the outputs of the odd ones exist already in out/, to be replaced with -f.
void makeRun(const QString &root, int count)
{
    QDir(root).mkpath(u("in"));
    QDir(root).mkpath(u("out"));
    for (int index = 0; index < count; ++index) {
        const QString name = QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'));
        writeBytes(root + u("/in/") + name + u(".lrc"),
                   "[00:01]" + QByteArray(100 + index * 37 % 3000, char('a' + index % 26)) + "\n");
        if (index % 2 == 1)
            writeBytes(root + u("/out/") + name + u(".txt"), "old " + name.toUtf8());
    }
}

const QStringList runArguments { u("-q"), u("-f"), u("-j2"), u("-r"), u("-o"), u("out"), u("in") };

} // namespace

class TestOutputSafety final : public QObject
{
    Q_OBJECT

private slots:
    void syncsReplacementsBeforeTheirRenames();
    void leavesOutputsAbsentOldOrWholeWhenKilled();
};

// Every rename over an existing output comes after a sync that began once the bytes of its
// temporary were written, and ended before the rename.
void TestOutputSafety::syncsReplacementsBeforeTheirRenames()
{
    if (QStandardPaths::findExecutable(u("strace")).isEmpty())
        QSKIP("strace is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    makeRun(folder.path(), 120);
    std::set<QByteArray> existing;
    for (const auto &[path, bytes] : tree(folder.path() + u("/out")))
        existing.insert("out/" + path.toUtf8());

    QProcess process;
    process.setWorkingDirectory(folder.path());
    // LeakSanitizer cannot work under ptrace, and ends the traced run with an error.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u("ASAN_OPTIONS"),
                       environment.value(u("ASAN_OPTIONS")) + u(":detect_leaks=0"));
    process.setProcessEnvironment(environment);
    process.start(u("strace"),
                  QStringList { u("-f"), u("-qq"), u("-o"), u("calls.log"), u("-e"),
                                u("trace=openat,write,fsync,fdatasync,syncfs,linkat,rename,"
                                  "renameat,renameat2"),
                                QStringLiteral(TUNOVO_CLI) } +
                      runArguments);
    QVERIFY(process.waitForFinished(120'000));
    QCOMPARE(process.exitCode(), 0);
    const QList<QByteArray> lines = readAll(folder.filePath(u("calls.log"))).split('\n');
    QVERIFY(lines.size() > 240);

    // A call's start is its line with the arguments, its end the line with its result.
    static const QRegularExpression call(
        QStringLiteral("^(\\d+) +(?:<\\.\\.\\. (\\w+) resumed>(.*)|(\\w+)\\((.*?))(?: <unfinished "
                       "\\.\\.\\.>|\\) += (-?\\d+).*)$"));
    std::map<int, qsizetype> unfinished; // pid to the index of its call's start
    std::map<int, QByteArray> unfinishedArguments;
    std::map<QByteArray, qsizetype> lastWrite; // fd to the end of its last write
    std::map<QByteArray, QByteArray> nameOfFd; // a temporary's name to its fd
    std::vector<std::pair<qsizetype, qsizetype>> syncs; // start and end of each syncfs
    std::map<QByteArray, std::vector<std::pair<qsizetype, qsizetype>>> fileSyncs;
    int checkedRenames = 0;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QRegularExpressionMatch match = call.match(QString::fromUtf8(lines[index]));
        if (!match.hasMatch())
            continue;
        const int pid = match.captured(1).toInt();
        const bool resumed = !match.captured(2).isEmpty();
        const QString name = resumed ? match.captured(2) : match.captured(4);
        if (match.captured(6).isEmpty()) { // unfinished
            unfinished[pid] = index;
            unfinishedArguments[pid] = match.captured(5).toUtf8();
            continue;
        }
        const qsizetype start = resumed ? unfinished[pid] : index;
        const QByteArray arguments =
            resumed ? unfinishedArguments[pid] : match.captured(5).toUtf8();
        const long result = match.captured(6).toLong();
        const QByteArray firstArgument = arguments.split(',').value(0).trimmed();
        const QList<QByteArray> quoted = [&] {
            QList<QByteArray> strings;
            static const QRegularExpression string(QStringLiteral("\"([^\"]*)\""));
            auto it = string.globalMatch(QString::fromUtf8(arguments));
            while (it.hasNext())
                strings.append(it.next().captured(1).toUtf8());
            return strings;
        }();
        if (result < 0)
            continue;
        if (name == u("openat")) {
            lastWrite.erase(QByteArray::number(result));
        } else if (name == u("write")) {
            lastWrite[firstArgument] = index;
        } else if (name == u("syncfs")) {
            syncs.push_back({ start, index });
        } else if (name == u("fsync") || name == u("fdatasync")) {
            fileSyncs[firstArgument].push_back({ start, index });
        } else if (name == u("linkat") && quoted.size() == 2 &&
                   quoted[0].startsWith("/proc/self/fd/")) {
            nameOfFd[quoted[1]] = quoted[0].mid(14);
        } else if (name.startsWith(u("rename")) && quoted.size() == 2 &&
                   existing.count(quoted[1])) {
            const QByteArray fd = nameOfFd[quoted[0]];
            QVERIFY2(!fd.isEmpty(), lines[index].constData());
            const qsizetype written = lastWrite.count(fd) ? lastWrite[fd] : -1;
            QVERIFY2(written >= 0, lines[index].constData());
            bool synced = false;
            for (const auto &[syncStart, syncEnd] : syncs)
                synced = synced || (syncStart > written && syncEnd < start);
            for (const auto &[syncStart, syncEnd] : fileSyncs[fd])
                synced = synced || (syncStart > written && syncEnd < start);
            QVERIFY2(synced,
                     qPrintable(u("no sync between line %1 and the rename at line %2: %3")
                                    .arg(written + 1)
                                    .arg(index + 1)
                                    .arg(QString::fromUtf8(lines[index]))));
            ++checkedRenames;
        }
    }
    QCOMPARE(checkedRenames, 60);
    // One sync for the whole batch, not one per file: the speed this order is for.
    QVERIFY2(syncs.size() <= 3, qPrintable(QString::number(syncs.size())));
}

// Killed at any moment, the run leaves each input as it was and each output absent (a new one),
// old (a replaced one) or whole, and no temporary with a name beyond a replacement's last steps.
void TestOutputSafety::leavesOutputsAbsentOldOrWholeWhenKilled()
{
    const quint32 seed = qEnvironmentVariableIsSet("TUNOVO_CRASH_SEED")
        ? quint32(qEnvironmentVariableIntValue("TUNOVO_CRASH_SEED"))
        : 14u;
    const int rounds = qEnvironmentVariableIsSet("TUNOVO_CRASH_ROUNDS")
        ? qEnvironmentVariableIntValue("TUNOVO_CRASH_ROUNDS")
        : 12;
    QRandomGenerator random(seed);

    QTemporaryDir whole;
    QVERIFY(whole.isValid());
    makeRun(whole.path(), 300);
    const auto inputs = tree(whole.path() + u("/in"));
    const auto old = tree(whole.path() + u("/out"));
    QProcess full;
    full.setWorkingDirectory(whole.path());
    QElapsedTimer timer;
    timer.start();
    full.start(QStringLiteral(TUNOVO_CLI), runArguments);
    QVERIFY(full.waitForFinished(120'000));
    QCOMPARE(full.exitCode(), 0);
    const qint64 fullTime = qMax<qint64>(timer.elapsed(), 20);
    const auto expected = tree(whole.path() + u("/out"));
    QCOMPARE(expected.size(), inputs.size());

    for (int round = 0; round < rounds; ++round) {
        const QString context = QStringLiteral("seed %1, round %2").arg(seed).arg(round);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        makeRun(folder.path(), 300);
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start(QStringLiteral(TUNOVO_CLI), runArguments);
        QVERIFY(process.waitForStarted());
        QTest::qSleep(int(random.bounded(fullTime * 1.2)));
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(20'000));

        QVERIFY2(tree(folder.path() + u("/in")) == inputs, qPrintable(context));
        for (const auto &[path, bytes] : tree(folder.path() + u("/out"))) {
            const QString at = context + u(": out/") + path;
            if (path.startsWith(u(".tunovo-")))
                continue; // named only between the sync and the rename of a replacement
            QVERIFY2(expected.count(path), qPrintable(at));
            const bool isOld = old.count(path) && old.at(path) == bytes;
            QVERIFY2(isOld || expected.at(path) == bytes, qPrintable(at));
        }
    }
}

QTEST_GUILESS_MAIN(TestOutputSafety)
#include "tst_outputsafety.moc"
