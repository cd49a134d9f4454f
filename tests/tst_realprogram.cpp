// Starts the real tunovo on the X display that xvfb-run provides and uses it as a person would.
#include "TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// Runs xdotool; its output, trimmed, goes to output.
bool xdotool(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(u("xdotool"), arguments);
    // Waits up to 15 s. A hung xdotool is killed and reaped, so no process outlives the call, and
    // the call counts as failed.
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Output is read only once the process has finished in time.
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // Success needs both a normal exit and exit code 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The visible windows whose title is exactly `title`. xdotool's own matching ignores case, and
// the error boxes' "tunovo" must not be taken for the window's "Tunovo".
QStringList windowsTitled(const QString &title)
{
    QString found;
    // The anchored pattern narrows the search, but the result still needs the exact comparison
    // below. xdotool prints one window id per line.
    xdotool({ u("search"), u("--onlyvisible"), u("--name"), u("^%1$").arg(title) }, &found);
    QStringList exact;
    // SkipEmptyParts turns empty output into no ids at all.
    for (const QString &window : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString name;
        // A window whose name cannot be read is dropped, as is one whose title differs only in
        // case.
        if (xdotool({ u("getwindowname"), window }, &name) && name == title)
            exact.append(window);
    }
    return exact;
}

QString waitForWindow(const QString &title)
{
    QStringList windows;
    // Polls every 100 ms for up to 150 tries, about 15 s. qWait keeps the test's own events
    // flowing meanwhile.
    for (int attempt = 0; attempt < 150 && windows.isEmpty(); ++attempt) {
        windows = windowsTitled(title);
        if (windows.isEmpty())
            QTest::qWait(100);
    }
    // value(0) gives an empty string when no window appeared, which callers test with isEmpty.
    return windows.value(0);
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // A failed request has no reply, and the atom then falls back to XCB_ATOM_NONE.
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb allocates the reply with malloc, and it must be freed by the caller. free on null does
    // nothing.
    free(reply);
    return result;
}

// What a window manager's close button sends. Xvfb runs none, so the test sends it itself.
void requestClose(const QString &windowId)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // QVERIFY fails the calling test and returns if the platform is not X11, so no event is sent.
    QVERIFY(x11);
    xcb_connection_t *connection = x11->connection();
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    // xdotool prints window ids in decimal, which toUInt parses as is.
    event.window = windowId.toUInt();
    event.type = atom(connection, "WM_PROTOCOLS");
    // The ICCCM close request: a WM_PROTOCOLS message whose first datum is WM_DELETE_WINDOW and
    // whose second is the time.
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask, X delivers the event to the client that created the window, which
    // here is the program under test.
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    // Flushes so the request leaves before the caller blocks in waitForFinished.
    xcb_flush(connection);
}

// Owns one tunovo process per test. Because the destructor kills and reaps a program still
// running, a failing check that returns early leaves no program behind.
class RunningProgram final
{
public:
    explicit RunningProgram(
        const QStringList &arguments, const std::function<void()> &inChild = nullptr,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        // The program's standard error goes to the test's log, while its standard output stays
        // with the QProcess.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setProcessEnvironment(environment);
        // The modifier runs in the forked child before exec, so limits and signal settings it
        // makes touch only the program, never the test.
        if (inChild)
            m_process.setChildProcessModifier(inChild);
        m_process.start(QStringLiteral(TUNOVO_BINARY), arguments);
    }
    ~RunningProgram()
    {
        // A program that already exited needs no kill.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace

class TestRealProgram final : public QObject
{
    Q_OBJECT

private slots:
    void showsTheLyricTextAndExitsCleanly();
    void reportsAMissingFileBeforeTheWindow();
    void keepsItsTextWhenSaveAsPassesTheFileSizeLimit();
    void convertsWhenItsThreadsCannotStart();
};

void TestRealProgram::showsTheLyricTextAndExitsCleanly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u("静夜思.lrc"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is written in GB18030, not UTF-8, so the program must read a legacy encoding
    // correctly.
    QStringEncoder gbk("GB18030");
    // Expected view: time stamps gone, the ti tag kept, CR LF shown as LF, and the line with two
    // time stamps shown once.
    file.write(
        gbk.encode(u("[ti:静夜思]\r\n[00:07.20]床前明月光\r\n[00:11.80][00:40]疑是地上霜\r\n")));
    file.close();

    RunningProgram program({ path });
    QVERIFY(program.process().waitForStarted());
    const QString window = waitForWindow(u("Tunovo"));
    QVERIFY2(!window.isEmpty(), "the Tunovo window did not appear");

    QString geometry;
    QVERIFY(xdotool({ u("getwindowgeometry"), window }, &geometry));
    // Checked exactly because no window manager runs to move or decorate the window.
    QVERIFY2(geometry.contains(u("Position: 365,175")), qPrintable(geometry));
    QVERIFY2(geometry.contains(u("Geometry: 318x372")), qPrintable(geometry));

    // Clearing first keeps a stale clipboard from satisfying the comparison below.
    QGuiApplication::clipboard()->clear();
    // --sync waits until focus has actually moved, so the keys reach this window.
    QVERIFY(xdotool({ u("windowfocus"), u("--sync"), window }));
    // The 50 ms between keys lets select-all take effect before the copy.
    QVERIFY(xdotool({ u("key"), u("--delay"), u("50"), u("ctrl+a"), u("ctrl+c") }));
    // The clipboard is filled asynchronously over X, so the comparison is retried for up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(),
                              u("[ti:静夜思]\n床前明月光\n疑是地上霜\n"), 10000);

    requestClose(window);
    // Closing through WM_DELETE_WINDOW must end the program normally with code 0.
    QVERIFY(program.process().waitForFinished(15000));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
}

void TestRealProgram::reportsAMissingFileBeforeTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The named file does not exist in the fresh temporary folder.
    RunningProgram program({ dir.filePath(u("missing.lrc")) });
    QVERIFY(program.process().waitForStarted());

    // The error box comes first, captioned with the program file's name.
    const QString box = waitForWindow(u("tunovo"));
    QVERIFY2(!box.isEmpty(), "no error box captioned \"tunovo\"");
    // While the error box is up, the main window must not exist yet.
    QVERIFY(windowsTitled(u("Tunovo")).isEmpty());
    QVERIFY(xdotool({ u("windowfocus"), u("--sync"), box }));
    // Return dismisses the box, after which the window is expected.
    QVERIFY(xdotool({ u("key"), u("Return") }));

    const QString window = waitForWindow(u("Tunovo"));
    QVERIFY2(!window.isEmpty(), "the window did not follow the error box");
    requestClose(window);
    QVERIFY(program.process().waitForFinished(15000));
    QCOMPARE(program.process().exitCode(), 0);
}

// Under `ulimit -f` the write past the limit must fail with the usual message; the signal's
// default would end the program and lose the text.
void TestRealProgram::keepsItsTextWhenSaveAsPassesTheFileSizeLimit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray lyrics;
    QString shown;
    // 100 lines, each a number, a space and 98 x, so the saved text runs to over 10,000 bytes,
    // well past the 4096-byte limit.
    for (int line = 0; line < 100; ++line) {
        const QByteArray text = QByteArray::number(line) + ' ' + QByteArray(98, 'x');
        lyrics += "[00:01]" + text + "\r\n";
        shown += QString::fromLatin1(text) + QLatin1Char('\n');
    }
    QVERIFY(writeBytes(dir.filePath(u("long.lrc")), lyrics));

    RunningProgram program({ dir.filePath(u("long.lrc")) }, [] {
        // Resetting to the default in the child undoes any ignore inherited from the test, so only
        // the program's own handling keeps it alive.
        std::signal(SIGXFSZ, SIG_DFL); // as a shell hands it over
        // Soft and hard limits are both 4096, so the program cannot raise the limit itself.
        const rlimit limit { 4096, 4096 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QVERIFY(program.process().waitForStarted());
    const QString window = waitForWindow(u("Tunovo"));
    QVERIFY2(!window.isEmpty(), "the Tunovo window did not appear");

    // Save As, first in the menu; the dialog proposes long.txt beside the lyrics.
    QVERIFY(xdotool({ u("windowfocus"), u("--sync"), window }));
    // 100 ms between keys gives the context menu time to open before Down and Return reach it.
    QVERIFY(xdotool({ u("key"), u("--delay"), u("100"), u("Menu"), u("Down"), u("Return") }));
    const QString dialog = waitForWindow(u("Save As"));
    QVERIFY2(!dialog.isEmpty(), "the save dialog did not appear");
    QVERIFY(xdotool({ u("windowfocus"), u("--sync"), dialog }));
    // Return accepts the proposed name as it stands.
    QVERIFY(xdotool({ u("key"), u("Return") }));

    // An error box titled tunovo shows the failed write was reported.
    const QString box = waitForWindow(u("tunovo"));
    QVERIFY2(!box.isEmpty(), "no error box: the program ended");
    // The program must still be running after the failed write.
    QCOMPARE(program.process().state(), QProcess::Running);
    QVERIFY(xdotool({ u("windowfocus"), u("--sync"), box }));
    QVERIFY(xdotool({ u("key"), u("Return") }));

    QGuiApplication::clipboard()->clear();
    QVERIFY(xdotool({ u("windowfocus"), u("--sync"), window }));
    QVERIFY(xdotool({ u("key"), u("--delay"), u("50"), u("ctrl+a"), u("ctrl+c") }));
    // The text in the window is unchanged by the failed save.
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), shown, 10000);
    // Neither the output nor a temporary file is left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u("long.lrc") });

    requestClose(window);
    QVERIFY(program.process().waitForFinished(15000));
    QCOMPARE(program.process().exitCode(), 0);
}

// Under `ulimit -u` the conversion's threads cannot start; the window converts on its own thread
// instead of ending and losing the text.
void TestRealProgram::convertsWhenItsThreadsCannotStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Several pieces of text, so that the conversion wants threads of its own.
    QByteArray lyrics;
    QString converted;
    // Each loaded line has its time stamp dropped, and the converted text is what the window must
    // show afterwards.
    for (int line = 0; line < 30'000; ++line) {
        lyrics += u("[00:01]头发干枯\n").toUtf8();
        converted += u("頭髮乾枯\n");
    }
    QVERIFY(writeBytes(dir.filePath(u("big.lrc")), lyrics));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The library named by TUNOVO_THREAD_START_LIMIT is preloaded into the program, with
    // TUNOVO_THREADS_THAT_START set to 0.
    environment.insert(u("LD_PRELOAD"), u(TUNOVO_THREAD_START_LIMIT));
    environment.insert(u("TUNOVO_THREADS_THAT_START"), u("0"));
    // Appending keeps any AddressSanitizer options already set. The added one stops its link-order
    // check, which aborts when another library is preloaded ahead of it.
    environment.insert(u("ASAN_OPTIONS"),
                       environment.value(u("ASAN_OPTIONS")) + u(":verify_asan_link_order=0"));
    RunningProgram program({ dir.filePath(u("big.lrc")) }, nullptr, environment);
    QVERIFY(program.process().waitForStarted());
    const QString window = waitForWindow(u("Tunovo"));
    QVERIFY2(!window.isEmpty(), "the Tunovo window did not appear");

    // 编码转换, second in the menu, then 转为繁体, second in its submenu.
    QVERIFY(xdotool({ u("windowfocus"), u("--sync"), window }));
    // The 100 ms delay lets the menu and its submenu open before each following key.
    QVERIFY(xdotool({ u("key"), u("--delay"), u("100"), u("Menu"), u("Down"), u("Down"), u("Right"),
                      u("Down"), u("Return") }));

    QGuiApplication::clipboard()->clear();
    QVERIFY(xdotool({ u("windowfocus"), u("--sync"), window }));
    QVERIFY(xdotool({ u("key"), u("--delay"), u("50"), u("ctrl+a"), u("ctrl+c") }));
    // A longer timeout, since the whole conversion of 30,000 lines must finish first.
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->text() == converted, 20000);
    // The program survived the conversion without its threads.
    QCOMPARE(program.process().state(), QProcess::Running);

    requestClose(window);
    QVERIFY(program.process().waitForFinished(15000));
    QCOMPARE(program.process().exitCode(), 0);
}

QTEST_MAIN(TestRealProgram)
#include "tst_realprogram.moc"
