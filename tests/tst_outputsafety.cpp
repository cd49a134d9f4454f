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
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>
#include <set>
#include <unistd.h>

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

struct Run
{
    int exitCode = -1;
    QByteArray err;
};

// As on FAT and exFAT through FUSE: no O_TMPFILE, no hard links, no RENAME_NOREPLACE (see
// FileSystemFaults.cpp). mostTemporaries, when given, is where the most temporaries that existed
// at once is written.
Run runWithoutNewNames(const QStringList &arguments, const QString &folder,
                       const QString &mostTemporaries = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u("LD_PRELOAD"), u(TUNOVO_FILE_SYSTEM_FAULTS));
    environment.insert(u("ASAN_OPTIONS"),
                       environment.value(u("ASAN_OPTIONS")) + u(":verify_asan_link_order=0"));
    environment.insert(u("TUNOVO_NO_NEW_NAMES"), u("1"));
    if (!mostTemporaries.isEmpty())
        environment.insert(u("TUNOVO_MOST_TEMPORARIES"), mostTemporaries);
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TUNOVO_CLI), arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardError() };
}

// A system program's exit code, its words kept out of the test's output.
int quietly(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QStringList temporariesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, { u(".tunovo-*") }, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

} // namespace

class TestOutputSafety final : public QObject
{
    Q_OBJECT

private slots:
    void syncsReplacementsBeforeTheirRenames();
    void leavesOutputsAbsentOldOrWholeWhenKilled();
    void writesWithoutHardLinksOrRenameNoReplace_data();
    void writesWithoutHardLinksOrRenameNoReplace();
    void holdsFewNamedTemporaries();
    void writesOnAFatFileSystem();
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

void TestOutputSafety::writesWithoutHardLinksOrRenameNoReplace_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("outputExists"); // out/c.txt
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QStringList>("after"); // "name=text"

    QTest::newRow("new files below -o")
        << QStringList { u("-r"), u("-o"), u("out"), u("in") } << false << 0
        << QByteArray("tunovo-cli: 3 written, 0 skipped, 0 failed\n")
        << QStringList { u("out/a.txt=a\r\n"), u("out/sub/b.txt=b\r\n"), u("out/c.txt=c\r\n") };
    QTest::newRow("an existing output stays without -f")
        << QStringList { u("-r"), u("-o"), u("out"), u("in") } << true << 1
        << QByteArray("tunovo-cli: out/c.txt: It exists (use -f to replace it)\n"
                      "tunovo-cli: 2 written, 1 skipped, 0 failed\n")
        << QStringList { u("out/a.txt=a\r\n"), u("out/c.txt=old") };
    QTest::newRow("-f replaces it")
        << QStringList { u("-f"), u("-r"), u("-o"), u("out"), u("in") } << true << 0
        << QByteArray("tunovo-cli: 3 written, 0 skipped, 0 failed\n")
        << QStringList { u("out/sub/b.txt=b\r\n"), u("out/c.txt=c\r\n") };
    QTest::newRow("--in-place -f")
        << QStringList { u("--keep-tags"), u("--in-place"), u("-f"), u("-r"), u("in") } << false
        << 0 << QByteArray("tunovo-cli: 3 written, 0 skipped, 0 failed\n")
        << QStringList { u("in/a.lrc=[00:01]a\r\n"), u("in/sub/b.lrc=[00:01]b\r\n") };
}

// Where a file system has none of O_TMPFILE, hard links and RENAME_NOREPLACE, new files are still
// written, an existing one is still never replaced without -f, and no temporary stays.
void TestOutputSafety::writesWithoutHardLinksOrRenameNoReplace()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, outputExists);
    QFETCH(QStringList, after);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(root.mkpath(u("in/sub")) && root.mkpath(u("out")));
    QVERIFY(writeBytes(root.filePath(u("in/a.lrc")), "[00:01]a\n"));
    QVERIFY(writeBytes(root.filePath(u("in/sub/b.lrc")), "[00:01]b\n"));
    QVERIFY(writeBytes(root.filePath(u("in/c.lrc")), "[00:01]c\n"));
    if (outputExists)
        QVERIFY(writeBytes(root.filePath(u("out/c.txt")), "old"));

    const Run run = runWithoutNewNames(arguments, folder.path());
    QTEST(run.exitCode, "exitCode");
    QTEST(run.err, "err");
    for (const QString &expected : after) {
        const QStringList parts = expected.split(QLatin1Char('='));
        QCOMPARE(readAll(root.filePath(parts[0])),
                 QString(parts[1]).replace(u("\\r\\n"), u("\r\n")).toUtf8());
    }
    QCOMPARE(temporariesBelow(folder.path()), QStringList());
}

// Named temporaries are what a killed run leaves behind: few of them exist at once, however many
// replacements wait for their batch. At most one per outcome in flight (four a job) and one per
// job waiting for its rename.
void TestOutputSafety::holdsFewNamedTemporaries()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    makeRun(folder.path(), 300);
    // Every output a replacement, the writes that wait longest.
    for (int index = 0; index < 300; index += 2)
        QVERIFY(writeBytes(
            folder.filePath(QStringLiteral("out/%1.txt").arg(index, 3, 10, QLatin1Char('0'))),
            "old"));
    const QString most = folder.filePath(u("most"));
    const Run run = runWithoutNewNames(runArguments, folder.path(), most);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(tree(folder.filePath(u("out"))).size(), std::size_t(300));
    const int jobs = 2;
    const int held = readAll(most).trimmed().toInt();
    QVERIFY2(held > 0 && held <= 5 * jobs, qPrintable(QString::number(held)));
    QCOMPARE(temporariesBelow(folder.path()), QStringList());
}

// A real FAT file system, where that can be mounted (root, dosfstools, a kernel with vfat):
// names that differ only in case are one file there, and the later input is skipped, with -f too.
void TestOutputSafety::writesOnAFatFileSystem()
{
    if (::geteuid() != 0)
        QSKIP("mounting a FAT image needs root");
    const QString mkfs =
        QStandardPaths::findExecutable(u("mkfs.vfat"), { u("/usr/sbin"), u("/sbin") });
    if (mkfs.isEmpty())
        QSKIP("mkfs.vfat (dosfstools) is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QFile image(root.filePath(u("fat.img")));
    QVERIFY(image.open(QIODevice::WriteOnly) && image.resize(8 * 1024 * 1024));
    image.close();
    if (quietly(mkfs, { image.fileName() }) != 0)
        QSKIP("mkfs.vfat cannot make an image here");
    QVERIFY(root.mkpath(u("stick")));
    const QString stick = root.filePath(u("stick"));
    if (quietly(u("mount"), { u("-o"), u("loop"), image.fileName(), stick }) != 0)
        QSKIP("a FAT image cannot be mounted here");
    const auto unmount = qScopeGuard([&stick] { quietly(u("umount"), { stick }); });

    QVERIFY(root.mkpath(u("tree")));
    QVERIFY(writeBytes(root.filePath(u("tree/Song.lrc")), "[00:01]Song\n"));
    QVERIFY(writeBytes(root.filePath(u("tree/other.lrc")), "[00:01]other\n"));
    QVERIFY(writeBytes(root.filePath(u("tree/song.lrc")), "[00:01]song\n"));
    for (const QStringList &arguments :
         { QStringList { u("-r"), u("-o"), stick, u("tree") },
           QStringList { u("-f"), u("-r"), u("-o"), stick, u("tree") } }) {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start(QStringLiteral(TUNOVO_CLI), arguments);
        QVERIFY(process.waitForFinished(60'000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 u("tunovo-cli: tree/song.lrc: \"%1/song.txt\" is the output of an earlier file "
                   "of this run\ntunovo-cli: 2 written, 1 skipped, 0 failed\n")
                     .arg(stick));
        QCOMPARE(QDir(stick).entryList({ u("*.txt") }, QDir::Files),
                 (QStringList { u("Song.txt"), u("other.txt") }));
        QCOMPARE(readAll(stick + u("/Song.txt")), QByteArray("Song\r\n"));
    }
    QCOMPARE(temporariesBelow(stick), QStringList());
}

QTEST_GUILESS_MAIN(TestOutputSafety)
#include "tst_outputsafety.moc"
