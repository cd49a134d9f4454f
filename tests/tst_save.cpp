/*
 * Drives the TForm1 window's Save As inside the test process and checks what reaches the disk.
 * Each test builds a form from a lyrics file or typed text, queues ModalSteps handlers for the
 * save dialog, question and error boxes, and then triggers the action. It then checks the bytes
 * saved, what the dialog proposed, the messages shown, and that the window's text and current file
 * name are unchanged. Failures are produced through the operating system: a file size limit with
 * SIGXFSZ ignored, a small filled disk, FIFOs and device nodes, a read-only folder with override
 * capabilities dropped, and folders named by GBK bytes. Handlers are added before the action that
 * opens the windows they answer.
 */
#include "text/FilePaths.h"
#include "ui/Unit_Main.h"

#include "SmallDisk.h"
#include "WindowTestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// These match selectedNameFilter's text exactly and are compared with it.
const QString textFiles = QStringLiteral("文本文件 (*.txt)");
const QString allFiles = QStringLiteral("所有文件 (*.*)");
// The caption passed to every form, which error boxes are expected to carry.
const QString title = QStringLiteral("tunovo");

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<cannot read>");
    return file.readAll();
}

void triggerSaveAs(TForm1 &form)
{
    triggerAction(form, QStringLiteral("N1"));
}

// Keys for what a keyboard has, the input method's commit for the rest (Chinese, U+00A0).
void typeInto(QWidget *widget, const QString &text)
{
    // Each newline becomes a Return key press.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(widget, Qt::Key_Return);
        for (const QChar c : lines.at(i)) {
            // Printable ASCII, 0x20 to 0x7E, goes through keyClick, which sends one Latin-1 key.
            // Anything else, such as a Chinese character or U+00A0, is committed as input method
            // text.
            if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
                QTest::keyClick(widget, c.toLatin1());
            } else {
                QInputMethodEvent event;
                event.setCommitString(QString(c));
                QApplication::sendEvent(widget, &event);
            }
        }
    }
}

// filter is the type the dialog opened with. chosenFilter is the type after chooseFileType moved
// it, and stays empty unless chooseFileType was given this record.
struct DialogSeen
{
    bool shown = false;
    QString name;
    QString folder;
    QString filter;
    QString chosenFilter;
};

void record(QWidget *dialog, DialogSeen *seen)
{
    // The handler's predicate has already matched a save dialog, so the cast assumes a
    // QFileDialog.
    auto *fileDialog = static_cast<QFileDialog *>(dialog);
    seen->shown = true;
    seen->name = nameEdit(dialog)->text();
    seen->folder = fileDialog->directory().absolutePath();
    seen->filter = fileDialog->selectedNameFilter();
}

// The file type box, as the user moves through it (Up or Down).
void chooseFileType(QWidget *dialog, Qt::Key key, DialogSeen *seen = nullptr)
{
    // One key press on the combo moves the selection by one entry. The filter is read back after
    // the move.
    QTest::keyClick(dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")), key);
    if (seen)
        seen->chosenFilter = static_cast<QFileDialog *>(dialog)->selectedNameFilter();
}

// The names the dialog lists in its current folder.
QStringList listedNames(QWidget *dialog)
{
    // Uses the object name Qt gives the list inside its widget-based file dialog.
    auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    QStringList names;
    const QModelIndex root = view->rootIndex();
    // Only column 0, the names, is read. The model fills in the background, so callers wait for
    // the listing they expect.
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names.append(view->model()->index(row, 0, root).data().toString());
    // Sorted so the comparison does not depend on the model's order.
    names.sort();
    return names;
}

// Caps the size of the files this process writes, so that a write fails part way; the signal the
// kernel sends for it is ignored so that write() reports the error instead.
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The saved limits are restored by the destructor.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The previous handler is kept so the destructor can put it back.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered, and the hard limit stays, so the destructor can raise it
        // back without privilege.
        limit.rlim_cur = bytes;
        // isActive is false if setrlimit failed, and tests check it before relying on the limit.
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_saved {};
    void (*m_savedHandler)(int) = nullptr;
    bool m_active = false;
};

// Takes from this thread, for its lifetime, the capabilities that let root write where the mode
// bits forbid it, so that root sees a read-only folder as any user does. Capabilities belong to a
// thread, and the save runs on this one.
class WithoutOverride final
{
public:
    WithoutOverride()
    {
        // Version 3 carries two 32-bit data words covering capabilities 0 to 63, hence the
        // two-element arrays. pid 0 means the calling thread.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        // If the capabilities cannot be read, nothing is changed and isActive stays false.
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = { m_saved[0], m_saved[1] };
        for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            lowered[capability / 32].effective &= ~(1U << (capability % 32));
        m_active = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutOverride()
    {
        // Capabilities are restored only if lowering them succeeded.
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutOverride(const WithoutOverride &) = delete;
    WithoutOverride &operator=(const WithoutOverride &) = delete;

    bool isActive() const { return m_active; }

private:
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_saved[2] {};
    bool m_active = false;
};

QString errorBoxText(const ModalSteps &steps)
{
    // Returns the text of the first window seen with object name errorBox, or an empty string if
    // none was seen.
    for (const SeenWindow &seen : steps.seen())
        if (seen.objectName == QLatin1String("errorBox"))
            return seen.text;
    return {};
}

} // namespace

class TestSave final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void audioFileShowsItsLyricsAndProposesTheSong();
    void savedBytes_data();
    void savedBytes();
    void proposedName_data();
    void proposedName();
    void twoSavesInARow_data();
    void twoSavesInARow();
    void existingFile_data();
    void existingFile();
    void parentIsARegularFile();
    void failedWriteKeepsOldFile();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void savesBesideLyricsInGbkFolder();
    void refusesNonRegularTarget_data();
    void refusesNonRegularTarget();
    void readOnlyFolderIsNamed();
    void proposalAfterFailedLoad_data();
    void proposalAfterFailedLoad();
    void allFilesListsNamesWithoutDot();
};

void TestSave::initTestCase()
{
    // The file dialog keeps its history in the settings; keep them out of the user's.
    QStandardPaths::setTestModeEnabled(true);
}

void TestSave::savedBytes_data()
{
    QTest::addColumn<QByteArray>("lyrics");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("expected");

    // Loaded lyrics lose their time stamps, and every line, the last included, is saved ending in
    // CR LF even when the file had no final break.
    QTest::newRow("after a load every line ends with CR LF")
        << QByteArray("[00:01.00]first\n[00:02]\xE7\xAC\xAC\xE4\xBA\x8C\r\n\r\n[00:03.50]last")
        << QString() << QByteArray("first\r\n\xE7\xAC\xAC\xE4\xBA\x8C\r\n\r\nlast\r\n");
    // Typed text is saved as typed: its breaks become CR LF, but none is added at the end.
    QTest::newRow("typed text keeps its missing final break")
        << QByteArray() << u("one\ntwo") << QByteArray("one\r\ntwo");
    // The loaded x\n keeps its break, and y typed after it has none.
    QTest::newRow("typed after a load") << QByteArray("x\n") << u("y") << QByteArray("x\r\ny");
    QTest::newRow("typed final break") << QByteArray() << u("one\n") << QByteArray("one\r\n");
    // Null lyrics mean no file is loaded, and nothing typed means the saved file holds zero bytes.
    QTest::newRow("empty text") << QByteArray() << QString() << QByteArray();
    // The literal is split after \xA0 so that the following b is not read as another hex digit.
    QTest::newRow("no-break space stays one") << QByteArray() << u("a\u00A0b \u00A0")
                                              << QByteArray("a\xC2\xA0"
                                                            "b \xC2\xA0");
    // The expected bytes start straight with the text, so no byte order mark may be written.
    QTest::newRow("Chinese in UTF-8 without BOM")
        << QByteArray() << u("歌词 歌詞\n♪")
        << QByteArray("\xE6\xAD\x8C\xE8\xAF\x8D \xE6\xAD\x8C\xE8\xA9\x9E\r\n\xE2\x99\xAA");
}

void TestSave::savedBytes()
{
    QFETCH(QByteArray, lyrics);
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray fileName;
    // Only non-null lyrics create a file. Otherwise fileName stays empty and the form starts with
    // no file.
    if (!lyrics.isNull()) {
        fileName = QFile::encodeName(dir.filePath(QStringLiteral("song.lrc")));
        QVERIFY(writeBytes(fileName, lyrics));
    }
    TForm1 form(title, fileName);
    typeInto(memoOf(form), typed);
    const QString textBefore = memoText(form);

    ModalSteps steps;
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        // A full path without an extension is typed into the dialog's name box.
        typeNameAndReturn(dialog, dir.filePath(QStringLiteral("saved")));
    });
    triggerSaveAs(form);

    // Every modal window must have been answered by a step, and every step must have been used.
    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(steps.pending(), 0);
    // A name typed without an extension gains ".txt".
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("saved.txt"))), expected);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("saved"))));
    QCOMPARE(memoText(form), textBefore);
    // Save As writes a copy: the file the window shows stays its current file.
    QCOMPARE(form.currentFileName(), fileName);
}

void TestSave::audioFileShowsItsLyricsAndProposesTheSong()
{
    // The lyrics inside an MP3 show as the same lyrics in an .lrc file would, and Save As
    // proposes the song's name without its extension.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray song = QFile::encodeName(dir.path()) + "/song.mp3";
    QVERIFY(writeBytes(song, readBytesAt(TUNOVO_FIXTURES "/audio/mp3-v24-sylt.mp3")));
    const QByteArray lrc = QFile::encodeName(dir.path()) + "/same.lrc";
    QVERIFY(writeBytes(lrc, u("[00:01.00]你好世界\r\n[00:02.50]第二行\r\n").toUtf8()));
    // The same lyrics in an .lrc file, loaded only for comparison.
    const TForm1 fromLrc(title, lrc);

    ModalSteps steps;
    DialogSeen seen;
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        record(dialog, &seen);
        cancel(dialog);
    });
    TForm1 form(title, song);
    QCOMPARE(memoText(form), memoText(fromLrc));
    QCOMPARE(memoText(form), u("你好世界\n第二行\n"));
    triggerSaveAs(form);
    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QVERIFY(seen.shown);
    QCOMPARE(seen.name, u("song"));
    QCOMPARE(seen.folder, dir.path());
    // Loading and the cancelled dialog leave the MP3's bytes untouched.
    QCOMPARE(readBytesAt(song), readBytesAt(TUNOVO_FIXTURES "/audio/mp3-v24-sylt.mp3"));
}

void TestSave::proposedName_data()
{
    QTest::addColumn<QByteArray>("fileName"); // below the temporary folder; empty: none given
    QTest::addColumn<QString>("folder"); // below the temporary folder
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<bool>("viaDialog");

    QTest::newRow("extension removed")
        << QByteArray("dir/song.lrc") << u("dir") << u("song") << true;
    QTest::newRow("no extension") << QByteArray("a/notes") << u("a") << u("notes") << false;
    QTest::newRow("dot in a folder name")
        << QByteArray("a.b/notes") << u("a.b") << u("notes") << true;
    // Only the last extension is removed, so x.tar.lrc proposes x.tar.
    QTest::newRow("two dots") << QByteArray("x.tar.lrc") << QString() << u("x.tar") << false;
    QTest::newRow("other extension")
        << QByteArray("dir/song.txt") << u("dir") << u("song") << false;
    // With no file the proposal is empty, and the dialog opens with an empty name.
    QTest::newRow("no file given") << QByteArray() << QString() << QString() << true;
    QTest::newRow("GBK name") << QByteArray("\xB8\xE8\xB4\xCA.lrc") << QString() << u("歌词")
                              << true;
    QTest::newRow("GBK folder") << QByteArray("\xB8\xE8\xB4\xCA/song.lrc") << u("歌词") << u("song")
                                << true;
}

void TestSave::proposedName()
{
    QFETCH(QByteArray, fileName);
    QFETCH(QString, folder);
    QFETCH(QString, expectedName);
    QFETCH(bool, viaDialog);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString expectedFolder = folder.isEmpty() ? dir.path() : dir.filePath(folder);
    QByteArray path;
    QString expected;
    const RemovedByBytes cleanup(QFile::encodeName(dir.path()));
    if (!fileName.isEmpty()) {
        path = QFile::encodeName(dir.path()) + '/' + fileName;
        // Made by its bytes: a folder named in GBK has no UTF-8 spelling for QDir to use.
        const QByteArray folderBytes = path.first(path.lastIndexOf('/'));
        QVERIFY(::mkdir(folderBytes.constData(), 0755) == 0 || errno == EEXIST);
        QVERIFY(writeBytes(path, QByteArrayLiteral("line\n")));
        // For dir/song.lrc the expected value is the temporary folder, then /dir/song.
        expected = expectedFolder + QLatin1Char('/') + expectedName;
    }
    // An empty path gives an empty proposal.
    QCOMPARE(tunovo::proposedSaveName(path), expected);
    if (!viaDialog)
        return;

    TForm1 form(title, path);
    QCOMPARE(memoText(form), fileName.isEmpty() ? QString() : u("line\n"));
    // Cancelling the dialog must leave the temporary folder as it was.
    const QStringList before = entries(dir.path());
    DialogSeen seen;
    ModalSteps steps;
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        record(dialog, &seen);
        cancel(dialog);
    });
    triggerSaveAs(form);

    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QVERIFY(seen.shown);
    // A folder the dialog cannot open under its displayed name (GBK bytes) stays in the name box,
    // below the folder that holds it.
    const bool folderOpens = fileName.isEmpty() || QFileInfo(expectedFolder).isDir();
    QCOMPARE(seen.name, folderOpens ? expectedName : folder + QLatin1Char('/') + expectedName);
    if (!fileName.isEmpty())
        QCOMPARE(seen.folder, folderOpens ? expectedFolder : dir.path());
    QCOMPARE(entries(dir.path()), before);
}

void TestSave::twoSavesInARow_data()
{
    QTest::addColumn<QByteArray>("lyrics"); // below the temporary folder; empty: none given
    QTest::addColumn<QString>("expectedName");

    QTest::newRow("from a lyrics file") << QByteArray("dir/song.lrc") << u("song");
    QTest::newRow("no lyrics file") << QByteArray() << QString();
}

void TestSave::twoSavesInARow()
{
    QFETCH(QByteArray, lyrics);
    QFETCH(QString, expectedName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("dir"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
    QByteArray fileName;
    if (!lyrics.isEmpty()) {
        fileName = QFile::encodeName(dir.path()) + '/' + lyrics;
        QVERIFY(writeBytes(fileName, QByteArrayLiteral("[00:01]text\n")));
    }
    TForm1 form(title, fileName);
    if (fileName.isEmpty())
        typeInto(memoOf(form), u("text\n"));
    const QString out = dir.filePath(QStringLiteral("out"));

    DialogSeen first;
    DialogSeen second;
    DialogSeen third;
    ModalSteps steps;
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        record(dialog, &first);
        chooseFileType(dialog, Qt::Key_Down, &first);
        // The name gains .txt even though the all-files type was chosen.
        typeNameAndReturn(dialog, out + QLatin1String("/first"));
    });
    triggerSaveAs(form);
    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(entries(out), QStringList { u("first.txt") });

    // Cancelled with the other file type chosen: the next dialog must not start with it.
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        record(dialog, &second);
        chooseFileType(dialog, Qt::Key_Up, &second);
        cancel(dialog);
    });
    triggerSaveAs(form);
    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(entries(out), QStringList { u("first.txt") });

    // The third dialog is answered without touching the type, so its starting type is what gets
    // checked.
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        record(dialog, &third);
        typeNameAndReturn(dialog, out + QLatin1String("/second"));
    });
    triggerSaveAs(form);
    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(steps.pending(), 0);

    QVERIFY(first.shown && second.shown && third.shown);
    QCOMPARE(first.filter, textFiles);
    QCOMPARE(first.chosenFilter, allFiles);
    // The dialog reopens with the type of the last completed save, and a type chosen in a
    // cancelled dialog is not kept.
    QCOMPARE(second.filter, allFiles);
    QCOMPARE(second.chosenFilter, textFiles);
    QCOMPARE(third.filter, allFiles);
    QCOMPARE(first.name, expectedName);
    QCOMPARE(second.name, expectedName);
    QCOMPARE(third.name, expectedName);
    if (!fileName.isEmpty()) {
        // After saving into out, later dialogs still propose the lyrics file's folder.
        QCOMPARE(second.folder, dir.filePath(QStringLiteral("dir")));
        QCOMPARE(third.folder, dir.filePath(QStringLiteral("dir")));
    }
    QCOMPARE(entries(out), (QStringList { u("first.txt"), u("second.txt") }));
    // The second save, made with all files as the type, is still named .txt and ends its line with
    // CR LF.
    QCOMPARE(readBytes(out + QLatin1String("/second.txt")), QByteArray("text\r\n"));
    QCOMPARE(form.currentFileName(), fileName);
}

void TestSave::existingFile_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("replaced whole when confirmed") << true << QByteArray("new");
    // Declining keeps the older, longer file whole. Confirming must replace it entirely, leaving
    // no tail of the old text after "new".
    QTest::newRow("kept when declined")
        << false << QByteArray("an older and longer text\r\nline 2\r\n");
}

void TestSave::existingFile()
{
    QFETCH(bool, confirm);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("old.txt"));
    QVERIFY(writeBytes(target, QByteArrayLiteral("an older and longer text\r\nline 2\r\n")));
    TForm1 form(title, QByteArray());
    typeInto(memoOf(form), u("new"));

    QString question;
    ModalSteps steps;
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        // The typed "old" gains .txt, so the question concerns the existing old.txt.
        typeNameAndReturn(dialog, dir.filePath(QStringLiteral("old")));
        // Declining leaves the dialog open for another name; this user gives up.
        if (!confirm && dialog->isVisible())
            cancel(dialog);
    });
    steps.add(isQuestion, [&](QWidget *box) {
        question = static_cast<QMessageBox *>(box)->text();
        press(box, confirm ? QMessageBox::Yes : QMessageBox::No);
    });
    triggerSaveAs(form);

    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(steps.pending(), 0);
    QVERIFY2(question.contains(QLatin1String("old.txt")), qPrintable(question));
    QCOMPARE(readBytes(target), expected);
    // Whether confirmed or declined, no temporary or extra file is left.
    QCOMPARE(entries(dir.path()), QStringList { u("old.txt") });
}

void TestSave::parentIsARegularFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QVERIFY(writeBytes(plain, QByteArrayLiteral("not a folder")));
    const QByteArray fileName = QFile::encodeName(dir.filePath(QStringLiteral("song.lrc")));
    QVERIFY(writeBytes(fileName, QByteArrayLiteral("[00:01]\xE6\xAD\x8C\n")));
    TForm1 form(title, fileName);
    const QString textBefore = memoText(form);
    QCOMPARE(textBefore, u("歌\n"));

    QString error;
    QString caption;
    ModalSteps steps;
    steps.add(isSaveDialog,
              [&](QWidget *dialog) { typeNameAndReturn(dialog, plain + QLatin1String("/out")); });
    steps.add(isErrorBox, [&](QWidget *box) {
        error = static_cast<QMessageBox *>(box)->text();
        caption = box->windowTitle();
        press(box, QMessageBox::Ok);
    });
    triggerSaveAs(form);

    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(steps.pending(), 0);
    QCOMPARE(error,
             QStringLiteral("Cannot create file \"%1/out.txt\". Not a directory.").arg(plain));
    QCOMPARE(caption, title);
    // The regular file in the way is left untouched.
    QCOMPARE(readBytes(plain), QByteArray("not a folder"));
    QCOMPARE(entries(dir.path()), (QStringList { u("plain"), u("song.lrc") }));
    QCOMPARE(memoText(form), textBefore);
    QCOMPARE(form.currentFileName(), fileName);
}

void TestSave::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("old.txt"));
    const QByteArray oldBytes("old\r\n");
    QVERIFY(writeBytes(target, oldBytes));
    QByteArray lyrics;
    // 2000 lines of 47 characters save as 49 bytes each with CR LF, about 98,000 bytes, far beyond
    // the 4096-byte limit.
    for (int i = 0; i < 2000; ++i)
        lyrics += "[00:01.00]a line of lyrics, long enough to pass the limit\n";
    const QByteArray fileName = QFile::encodeName(dir.filePath(QStringLiteral("big.lrc")));
    QVERIFY(writeBytes(fileName, lyrics));
    TForm1 form(title, fileName);
    const QString textBefore = memoText(form);
    QCOMPARE(textBefore.count(QLatin1Char('\n')), 2000);

    QString error;
    ModalSteps steps;
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        typeNameAndReturn(dialog, dir.filePath(QStringLiteral("old")));
    });
    steps.add(isQuestion, [&](QWidget *box) { press(box, QMessageBox::Yes); });
    steps.add(isErrorBox, [&](QWidget *box) {
        error = static_cast<QMessageBox *>(box)->text();
        press(box, QMessageBox::Ok);
    });
    {
        // The limit lasts only around the save, so the test's own writes before and after it are
        // not capped.
        FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        triggerSaveAs(form);
    }

    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(steps.pending(), 0);
    // File too large is the message for EFBIG, which write reports because SIGXFSZ is ignored.
    QCOMPARE(error, u("Cannot write file \"%1\". File too large.").arg(target));
    // The old file keeps its bytes after the failed write.
    QCOMPARE(readBytes(target), oldBytes);
    // The half-written temporary file is gone as well.
    QCOMPARE(entries(dir.path()), (QStringList { u("big.lrc"), u("old.txt") }));
    QCOMPARE(memoText(form), textBefore);
    QCOMPARE(form.currentFileName(), fileName);
}

void TestSave::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<int>("lines"); // of 98 characters, 100 bytes each once saved

    // With no space left, even three lines cannot be written.
    QTest::newRow("disk full, small text") << qint64(0) << 3;
    // 102 lines of 100 bytes make 10,200 bytes against 8192 free, so the write fails part way
    // through.
    QTest::newRow("8 KiB free, 10,200 bytes") << qint64(8192) << 102;
}

void TestSave::fullDiskKeepsOldFile()
{
    QFETCH(qint64, freeBytes);
    QFETCH(int, lines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(disk));
    const SmallDisk mount(disk);
    // Without a mounted small disk, the test cannot fill it safely and is skipped with the reason.
    if (!mount.isMounted())
        QSKIP(qPrintable(u("A tmpfs cannot be mounted here (%1); the full-disk save needs root")
                             .arg(QString::fromLocal8Bit(strerror(mount.error())))));
    const QString keep = disk + QLatin1String("/keep.txt");
    const QByteArray keptBytes("kept\r\n");
    QVERIFY(writeBytes(keep, keptBytes));
    QCOMPARE(fillDisk(disk + QLatin1String("/filler"), freeBytes), freeBytes);

    QByteArray lyrics;
    for (int i = 0; i < lines; ++i)
        lyrics += QByteArray::number(i).leftJustified(98, 'x') + '\n';
    const QByteArray fileName = QFile::encodeName(dir.filePath(QStringLiteral("song.lrc")));
    QVERIFY(writeBytes(fileName, lyrics));
    TForm1 form(title, fileName);
    const QString textBefore = memoText(form);
    // What the save would write: every line ends with CR LF.
    QCOMPARE(textBefore.size() + textBefore.count(QLatin1Char('\n')), lines * 100);

    QString error;
    ModalSteps steps;
    // The target is keep.txt itself, so the replace question comes first.
    steps.add(isSaveDialog, [&](QWidget *dialog) { typeNameAndReturn(dialog, keep); });
    steps.add(isQuestion, [&](QWidget *box) { press(box, QMessageBox::Yes); });
    steps.add(isErrorBox, [&](QWidget *box) {
        error = static_cast<QMessageBox *>(box)->text();
        pressOk(box);
    });
    triggerSaveAs(form);

    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(steps.pending(), 0);
    // No space left on device is the message for ENOSPC.
    QCOMPARE(error, u("Cannot write file \"%1\". No space left on device.").arg(keep));
    QCOMPARE(readBytes(keep), keptBytes);
    // No temporary file is left to take the little room there is.
    QCOMPARE(entries(disk), (QStringList { u("filler"), u("keep.txt") }));
    QCOMPARE(memoText(form), textBefore);
}

void TestSave::savesBesideLyricsInGbkFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    const RemovedByBytes cleanup(root);
    // 歌词 in GBK bytes: a folder copied from an old Windows disk.
    const QByteArray folder = root + "/\xB8\xE8\xB4\xCA";
    // Made through the raw bytes with mkdir, since QDir would spell the name in UTF-8.
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    const QByteArray lyrics = folder + "/song.lrc";
    QVERIFY(writeBytes(lyrics, QByteArrayLiteral("[00:01.00]\xE6\xAD\x8C\r\n")));
    TForm1 form(title, lyrics);
    QCOMPARE(memoText(form), u("歌\n"));

    QString proposal;
    QString proposalFolder;
    ModalSteps steps;
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        proposal = nameEdit(dialog)->text();
        proposalFolder = static_cast<QFileDialog *>(dialog)->directory().absolutePath();
        // The user takes the proposal as it stands.
        QTest::keyClick(nameEdit(dialog), Qt::Key_Return);
    });
    triggerSaveAs(form);

    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(steps.pending(), 0);
    // The folder the dialog cannot open under its displayed name is proposed by that name.
    QCOMPARE(proposal, u("歌词/song"));
    QCOMPARE(proposalFolder, dir.path());
    // The file is written inside the byte-named folder, with its line ending in CR LF.
    QCOMPARE(readBytesAt(folder + "/song.txt"), QByteArray("\xE6\xAD\x8C\r\n"));
    // Nothing was made under the folder's displayed, UTF-8 spelling.
    QVERIFY(!QFileInfo::exists(dir.filePath(u("歌词"))));
    // Saving beside the lyrics does not change the window's current file.
    QCOMPARE(form.currentFileName(), lyrics);
}

void TestSave::refusesNonRegularTarget_data()
{
    QTest::addColumn<int>("type"); // S_IFIFO or S_IFCHR

    QTest::newRow("FIFO") << int(S_IFIFO);
    QTest::newRow("character device") << int(S_IFCHR);
}

void TestSave::refusesNonRegularTarget()
{
    QFETCH(int, type);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString node = dir.filePath(QStringLiteral("node.txt"));
    const QByteArray nodeBytes = QFile::encodeName(node);
    // The numbers of /dev/null, which is itself left alone.
    const dev_t device = type == S_IFCHR ? makedev(1, 3) : 0;
    // A FIFO needs no privilege to make, but a character device does, so only that row may skip.
    if (::mknod(nodeBytes.constData(), mode_t(type) | 0644, device) != 0) {
        if (type == S_IFCHR && (errno == EPERM || errno == EACCES))
            QSKIP("Device nodes cannot be made here (root is needed)");
        // Any other mknod failure fails the test.
        QFAIL(strerror(errno));
    }
    TForm1 form(title, QByteArray());
    typeInto(memoOf(form), u("new"));

    QString question;
    QString error;
    ModalSteps steps;
    // The name already ends in .txt, so nothing is appended.
    steps.add(isSaveDialog, [&](QWidget *dialog) { typeNameAndReturn(dialog, node); });
    // The replace question is still asked, and is confirmed, before the target's type stops the
    // save.
    steps.add(isQuestion, [&](QWidget *box) {
        question = static_cast<QMessageBox *>(box)->text();
        press(box, QMessageBox::Yes);
    });
    steps.add(isErrorBox, [&](QWidget *box) {
        error = static_cast<QMessageBox *>(box)->text();
        pressOk(box);
    });
    triggerSaveAs(form);

    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(steps.pending(), 0);
    QVERIFY2(question.contains(QLatin1String("node.txt")), qPrintable(question));
    QCOMPARE(error,
             u("Cannot create file \"%1\". It is not a regular file, and only regular files are "
               "replaced.")
                 .arg(node));
    struct stat status
    { };
    // lstat examines the node itself. Its type and device numbers being unchanged shows it was not
    // replaced.
    QCOMPARE(::lstat(nodeBytes.constData(), &status), 0);
    QCOMPARE(int(status.st_mode & S_IFMT), type);
    QCOMPARE(status.st_rdev, device);
    // No temporary file is left beside the node.
    QCOMPARE(entries(dir.path()), QStringList { u("node.txt") });
}

void TestSave::readOnlyFolderIsNamed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + QLatin1String("/keep.txt");
    const QByteArray keptBytes("kept\r\n");
    QVERIFY(writeBytes(target, keptBytes));
    const QByteArray folderBytes = QFile::encodeName(folder);
    // The folder loses its write bit while the file inside stays writable.
    QCOMPARE(::chmod(folderBytes.constData(), 0555), 0);
    // The guard restores write access on every exit, early returns included, so the temporary
    // folder can be removed.
    const auto unlock = qScopeGuard([&folderBytes] { ::chmod(folderBytes.constData(), 0755); });
    TForm1 form(title, QByteArray());
    typeInto(memoOf(form), u("new"));

    QString error;
    ModalSteps steps;
    steps.add(isSaveDialog, [&](QWidget *dialog) { typeNameAndReturn(dialog, target); });
    steps.add(isQuestion, [&](QWidget *box) { press(box, QMessageBox::Yes); });
    steps.add(isErrorBox, [&](QWidget *box) {
        error = static_cast<QMessageBox *>(box)->text();
        pressOk(box);
    });
    {
        // Root would write into the folder all the same.
        const WithoutOverride asAnyUser;
        // Root keeping its capabilities would write into the folder anyway and see no error. Other
        // users need nothing dropped.
        if (::geteuid() == 0 && !asAnyUser.isActive()) {
            QSKIP("Running as root without the right to drop capabilities: no folder is "
                  "read-only to this process");
        }
        // The file itself stays writable: only the folder is locked.
        QCOMPARE(::access(QFile::encodeName(target).constData(), W_OK), 0);
        triggerSaveAs(form);
    }

    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(steps.pending(), 0);
    // The message names both the file and the folder that blocks the temporary file.
    QCOMPARE(error,
             u("Cannot create file \"%1\". The folder \"%2\" cannot be written to (Permission "
               "denied), and saving needs to create a temporary file there.")
                 .arg(target, folder));
    QCOMPARE(readBytes(target), keptBytes);
    // Nothing was created in the locked folder.
    QCOMPARE(entries(folder), QStringList { u("keep.txt") });
}

void TestSave::proposalAfterFailedLoad_data()
{
    QTest::addColumn<bool>("atStartup"); // a.lrc loaded at start-up, else dropped
    QTest::addColumn<QByteArrayList>("dropped");

    QTest::newRow("loaded at start-up, missing file dropped")
        << true << QByteArrayList { "missing.lrc" };
    QTest::newRow("one drop: loads, then missing")
        << false << QByteArrayList { "a.lrc", "missing.lrc" };
}

void TestSave::proposalAfterFailedLoad()
{
    QFETCH(bool, atStartup);
    QFETCH(QByteArrayList, dropped);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY(writeBytes(folder + "/a.lrc", QByteArrayLiteral("[00:01]Alpha\n")));
    TForm1 form(title, atStartup ? folder + "/a.lrc" : QByteArray());
    QVERIFY(showAndWait(form));

    DialogSeen seen;
    ModalSteps steps;
    // pressOk alone serves as the handler for the error box.
    steps.add(isErrorBox, pressOk);
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        record(dialog, &seen);
        cancel(dialog);
    });
    QByteArrayList paths;
    for (const QByteArray &name : dropped)
        paths.append(folder + '/' + name);
    // In the second row a single drop holds both files: a.lrc loads first, then missing.lrc fails.
    QVERIFY(dropOnTextArea(form, paths));
    // The shown text remains a.lrc's.
    QCOMPARE(memoText(form), u("Alpha\n"));
    // The current file name has still moved to the file that failed to load.
    QCOMPARE(form.currentFileName(), folder + "/missing.lrc");
    QVERIFY2(errorBoxText(steps).contains(QLatin1String("missing.lrc")),
             qPrintable(errorBoxText(steps)));

    triggerSaveAs(form);

    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(steps.pending(), 0);
    // The name of the file whose text is shown, not of the one that failed.
    QCOMPARE(seen.name, u("a"));
    QCOMPARE(seen.folder, dir.path());
    // Opening and cancelling Save As does not change the current file name.
    QCOMPARE(form.currentFileName(), folder + "/missing.lrc");
}

void TestSave::allFilesListsNamesWithoutDot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // README has no dot, so only a filter that lists every file shows it.
    for (const char *name : { "README", "a.txt", "b.lrc" })
        QVERIFY(writeBytes(dir.filePath(QLatin1String(name)), QByteArrayLiteral("x")));
    TForm1 form(title, QByteArray());

    QStringList textListing;
    QStringList allListing;
    QStringList textAgain;
    bool settled = false;
    ModalSteps steps;
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        // A folder's path typed as the name opens that folder.
        typeNameAndReturn(dialog, dir.path());
        // The listing fills asynchronously, so each step waits for the entries it expects before
        // reading them.
        settled = QTest::qWaitFor([&] { return listedNames(dialog).contains(u("a.txt")); });
        textListing = listedNames(dialog);
        chooseFileType(dialog, Qt::Key_Down);
        // Combining with && keeps any earlier timeout recorded as false.
        settled = QTest::qWaitFor([&] { return listedNames(dialog).size() == 3; }) && settled;
        allListing = listedNames(dialog);
        chooseFileType(dialog, Qt::Key_Up);
        settled = QTest::qWaitFor([&] { return listedNames(dialog).size() == 1; }) && settled;
        textAgain = listedNames(dialog);
        cancel(dialog);
    });
    triggerSaveAs(form);

    QVERIFY2(steps.unexpected().isEmpty(), steps.report());
    QCOMPARE(steps.pending(), 0);
    QCOMPARE(textListing, QStringList { u("a.txt") });
    // The all-files filter, *.*, still lists README, whose name has no dot.
    QCOMPARE(allListing, (QStringList { u("README"), u("a.txt"), u("b.lrc") }));
    QCOMPARE(textAgain, QStringList { u("a.txt") });
    // Each wait above must have seen its listing before it timed out.
    QVERIFY(settled);
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"
