#include "text/FilePaths.h"
#include "ui/Unit_Main.h"

#include "WindowTestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

const QString textFiles = QStringLiteral("文本文件 (*.txt)");
const QString allFiles = QStringLiteral("所有文件 (*.*)");
const QString title = QStringLiteral("tunovo");

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<cannot read>");
    return file.readAll();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QString memoText(TForm1 &form)
{
    return memoOf(form)->document()->toRawText();
}

void triggerSaveAs(TForm1 &form)
{
    form.findChild<QAction *>(QStringLiteral("N1"))->trigger();
}

// Keys for what a keyboard has, the input method's commit for the rest (Chinese, U+00A0).
void typeInto(QWidget *widget, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(widget, Qt::Key_Return);
        for (const QChar c : lines.at(i)) {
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

// Answers the modal windows a command opens, one step for each, in the order they come. A window
// that no step expects is recorded and rejected, so a wrong turn fails the test instead of hanging.
class ModalSteps final : public QObject
{
public:
    using Match = std::function<bool(QWidget *)>;
    using Act = std::function<void(QWidget *)>;

    ModalSteps()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalSteps::poll);
        m_timer.start(5);
    }

    void add(Match match, Act act) { m_steps.append({ std::move(match), std::move(act) }); }
    qsizetype pending() const { return m_steps.size(); }
    const QStringList &unexpected() const { return m_unexpected; }

private:
    struct Step
    {
        Match match;
        Act act;
    };

    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || m_busy.contains(modal))
            return;
        if (m_steps.isEmpty() || !m_steps.constFirst().match(modal)) {
            QString what = QString::fromLatin1(modal->metaObject()->className()) +
                QLatin1Char(' ') + modal->objectName();
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                what += QLatin1String(": ") + box->text();
            m_unexpected.append(what);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        // Run outside the timer's slot: a timer does not fire again while its slot runs, and the
        // step may open the next window.
        const Step step = m_steps.takeFirst();
        m_busy.append(modal);
        QMetaObject::invokeMethod(
            this,
            [this, step, modal] {
                step.act(modal);
                m_busy.removeOne(modal);
            },
            Qt::QueuedConnection);
    }

    QTimer m_timer;
    QList<Step> m_steps;
    QList<QWidget *> m_busy;
    QStringList m_unexpected;
};

bool isSaveDialog(QWidget *widget)
{
    return qobject_cast<QFileDialog *>(widget) && widget->objectName() == QLatin1String("dlgSave");
}

bool isErrorBox(QWidget *widget)
{
    return qobject_cast<QMessageBox *>(widget) && widget->objectName() == QLatin1String("errorBox");
}

bool isQuestion(QWidget *widget)
{
    return qobject_cast<QMessageBox *>(widget) && !isErrorBox(widget);
}

struct DialogSeen
{
    bool shown = false;
    QString name;
    QString folder;
    QString filter;
    QString chosenFilter;
};

QLineEdit *nameEdit(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

void record(QWidget *dialog, DialogSeen *seen)
{
    auto *fileDialog = static_cast<QFileDialog *>(dialog);
    seen->shown = true;
    seen->name = nameEdit(dialog)->text();
    seen->folder = fileDialog->directory().absolutePath();
    seen->filter = fileDialog->selectedNameFilter();
}

// The name is set whole: typed key by key, the box's completer could pop up and take the Return.
void typeNameAndReturn(QWidget *dialog, const QString &name)
{
    QLineEdit *edit = nameEdit(dialog);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The file type box, as the user moves through it (Up or Down).
void chooseFileType(QWidget *dialog, Qt::Key key, DialogSeen *seen = nullptr)
{
    QTest::keyClick(dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")), key);
    if (seen)
        seen->chosenFilter = static_cast<QFileDialog *>(dialog)->selectedNameFilter();
}

void cancel(QWidget *dialog)
{
    QTest::keyClick(nameEdit(dialog), Qt::Key_Escape);
}

void press(QWidget *box, QMessageBox::StandardButton which)
{
    QTest::mouseClick(static_cast<QMessageBox *>(box)->button(which), Qt::LeftButton);
}

// The names the dialog lists in its current folder.
QStringList listedNames(QWidget *dialog)
{
    auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    QStringList names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names.append(view->model()->index(row, 0, root).data().toString());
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
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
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

} // namespace

class TestSave final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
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

    QTest::newRow("after a load every line ends with CR LF")
        << QByteArray("[00:01.00]first\n[00:02]\xE7\xAC\xAC\xE4\xBA\x8C\r\n\r\n[00:03.50]last")
        << QString() << QByteArray("first\r\n\xE7\xAC\xAC\xE4\xBA\x8C\r\n\r\nlast\r\n");
    QTest::newRow("typed text keeps its missing final break")
        << QByteArray() << u("one\ntwo") << QByteArray("one\r\ntwo");
    QTest::newRow("typed after a load") << QByteArray("x\n") << u("y") << QByteArray("x\r\ny");
    QTest::newRow("typed final break") << QByteArray() << u("one\n") << QByteArray("one\r\n");
    QTest::newRow("empty text") << QByteArray() << QString() << QByteArray();
    QTest::newRow("no-break space stays one") << QByteArray() << u("a\u00A0b \u00A0")
                                              << QByteArray("a\xC2\xA0"
                                                            "b \xC2\xA0");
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
    if (!lyrics.isNull()) {
        fileName = QFile::encodeName(dir.filePath(QStringLiteral("song.lrc")));
        QVERIFY(writeBytes(fileName, lyrics));
    }
    TForm1 form(title, fileName);
    typeInto(memoOf(form), typed);
    const QString textBefore = memoText(form);

    ModalSteps steps;
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        typeNameAndReturn(dialog, dir.filePath(QStringLiteral("saved")));
    });
    triggerSaveAs(form);

    QVERIFY2(steps.unexpected().isEmpty(), qPrintable(steps.unexpected().join(u("; "))));
    QCOMPARE(steps.pending(), 0);
    // A name typed without an extension gains ".txt".
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("saved.txt"))), expected);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("saved"))));
    QCOMPARE(memoText(form), textBefore);
    QCOMPARE(form.currentFileName(), fileName);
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
    QTest::newRow("two dots") << QByteArray("x.tar.lrc") << QString() << u("x.tar") << false;
    QTest::newRow("other extension")
        << QByteArray("dir/song.txt") << u("dir") << u("song") << false;
    QTest::newRow("no file given") << QByteArray() << QString() << QString() << true;
    QTest::newRow("GBK name") << QByteArray("\xB8\xE8\xB4\xCA.lrc") << QString() << u("歌词")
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
    if (!fileName.isEmpty()) {
        QVERIFY(QDir().mkpath(expectedFolder));
        path = QFile::encodeName(dir.path()) + '/' + fileName;
        QVERIFY(writeBytes(path, QByteArrayLiteral("line\n")));
        expected = expectedFolder + QLatin1Char('/') + expectedName;
    }
    QCOMPARE(tunovo::proposedSaveName(path), expected);
    if (!viaDialog)
        return;

    TForm1 form(title, path);
    QCOMPARE(memoText(form), fileName.isEmpty() ? QString() : u("line\u2029"));
    const QStringList before = entries(dir.path());
    DialogSeen seen;
    ModalSteps steps;
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        record(dialog, &seen);
        cancel(dialog);
    });
    triggerSaveAs(form);

    QVERIFY2(steps.unexpected().isEmpty(), qPrintable(steps.unexpected().join(u("; "))));
    QVERIFY(seen.shown);
    QCOMPARE(seen.name, expectedName);
    if (!fileName.isEmpty())
        QCOMPARE(seen.folder, expectedFolder);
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
        typeNameAndReturn(dialog, out + QLatin1String("/first"));
    });
    triggerSaveAs(form);
    QVERIFY2(steps.unexpected().isEmpty(), qPrintable(steps.unexpected().join(u("; "))));
    QCOMPARE(entries(out), QStringList { u("first.txt") });

    // Cancelled with the other file type chosen: the next dialog must not start with it.
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        record(dialog, &second);
        chooseFileType(dialog, Qt::Key_Up, &second);
        cancel(dialog);
    });
    triggerSaveAs(form);
    QVERIFY2(steps.unexpected().isEmpty(), qPrintable(steps.unexpected().join(u("; "))));
    QCOMPARE(entries(out), QStringList { u("first.txt") });

    steps.add(isSaveDialog, [&](QWidget *dialog) {
        record(dialog, &third);
        typeNameAndReturn(dialog, out + QLatin1String("/second"));
    });
    triggerSaveAs(form);
    QVERIFY2(steps.unexpected().isEmpty(), qPrintable(steps.unexpected().join(u("; "))));
    QCOMPARE(steps.pending(), 0);

    QVERIFY(first.shown && second.shown && third.shown);
    QCOMPARE(first.filter, textFiles);
    QCOMPARE(first.chosenFilter, allFiles);
    QCOMPARE(second.filter, allFiles);
    QCOMPARE(second.chosenFilter, textFiles);
    QCOMPARE(third.filter, allFiles);
    QCOMPARE(first.name, expectedName);
    QCOMPARE(second.name, expectedName);
    QCOMPARE(third.name, expectedName);
    if (!fileName.isEmpty()) {
        QCOMPARE(second.folder, dir.filePath(QStringLiteral("dir")));
        QCOMPARE(third.folder, dir.filePath(QStringLiteral("dir")));
    }
    QCOMPARE(entries(out), (QStringList { u("first.txt"), u("second.txt") }));
    QCOMPARE(readBytes(out + QLatin1String("/second.txt")), QByteArray("text\r\n"));
    QCOMPARE(form.currentFileName(), fileName);
}

void TestSave::existingFile_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("replaced whole when confirmed") << true << QByteArray("new");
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

    QVERIFY2(steps.unexpected().isEmpty(), qPrintable(steps.unexpected().join(u("; "))));
    QCOMPARE(steps.pending(), 0);
    QVERIFY2(question.contains(QLatin1String("old.txt")), qPrintable(question));
    QCOMPARE(readBytes(target), expected);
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
    QCOMPARE(textBefore, u("歌\u2029"));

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

    QVERIFY2(steps.unexpected().isEmpty(), qPrintable(steps.unexpected().join(u("; "))));
    QCOMPARE(steps.pending(), 0);
    QCOMPARE(error,
             QStringLiteral("Cannot create file \"%1/out.txt\". Not a directory.").arg(plain));
    QCOMPARE(caption, title);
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
    for (int i = 0; i < 2000; ++i)
        lyrics += "[00:01.00]a line of lyrics, long enough to pass the limit\n";
    const QByteArray fileName = QFile::encodeName(dir.filePath(QStringLiteral("big.lrc")));
    QVERIFY(writeBytes(fileName, lyrics));
    TForm1 form(title, fileName);
    const QString textBefore = memoText(form);
    QCOMPARE(textBefore.count(QChar::ParagraphSeparator), 2000);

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
        FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        triggerSaveAs(form);
    }

    QVERIFY2(steps.unexpected().isEmpty(), qPrintable(steps.unexpected().join(u("; "))));
    QCOMPARE(steps.pending(), 0);
    QCOMPARE(error, u("Cannot write file \"%1\". File too large.").arg(target));
    QCOMPARE(readBytes(target), oldBytes);
    // The half-written temporary file is gone as well.
    QCOMPARE(entries(dir.path()), (QStringList { u("big.lrc"), u("old.txt") }));
    QCOMPARE(memoText(form), textBefore);
    QCOMPARE(form.currentFileName(), fileName);
}

void TestSave::allFilesListsNamesWithoutDot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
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
        settled = QTest::qWaitFor([&] { return listedNames(dialog).contains(u("a.txt")); });
        textListing = listedNames(dialog);
        chooseFileType(dialog, Qt::Key_Down);
        settled = QTest::qWaitFor([&] { return listedNames(dialog).size() == 3; }) && settled;
        allListing = listedNames(dialog);
        chooseFileType(dialog, Qt::Key_Up);
        settled = QTest::qWaitFor([&] { return listedNames(dialog).size() == 1; }) && settled;
        textAgain = listedNames(dialog);
        cancel(dialog);
    });
    triggerSaveAs(form);

    QVERIFY2(steps.unexpected().isEmpty(), qPrintable(steps.unexpected().join(u("; "))));
    QCOMPARE(steps.pending(), 0);
    QCOMPARE(textListing, QStringList { u("a.txt") });
    QCOMPARE(allListing, (QStringList { u("README"), u("a.txt"), u("b.lrc") }));
    QCOMPARE(textAgain, QStringList { u("a.txt") });
    QVERIFY(settled);
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"
