/*
 * Tests the main window TForm1 end to end. It covers the start-up state and geometry, the pop-up
 * menu's entries and how the menu opens, and loading the file named at start-up. It covers
 * dropping lyrics and audio files and the size limits, plus two free helpers, withFullStop and
 * applicationTitle. initTestCase writes lyrics fixtures into a temporary folder and records, for
 * each name, the text a load must show; the load and drop tests compare against that record. Error
 * boxes are answered by ModalSteps handlers that are registered before the form is built. File
 * names are handled as bytes throughout, so names that are not UTF-8 can be tested.
 */
#include "lyrics/LyricsFile.h"
#include "lyrics/WindowTagPasses.h"
#include "ui/Messages.h"
#include "ui/Unit_Main.h"

#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

namespace {

// GBK bytes of 歌词: a file name from an old Windows disk, not valid UTF-8.
const QByteArray gbkLyricsName = QByteArrayLiteral("\xb8\xe8\xb4\xca.lrc");

// Restores the current folder when a test that changed it ends, failed or not.
class CurrentFolder final
{
public:
    // Saves the old current folder before switching, so the destructor can restore it.
    explicit CurrentFolder(const QString &path)
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }
    // Copying is deleted so that the folder is restored exactly once.
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
    QString m_previous;
};

// Builds the expected message for a file that cannot be opened: the quoted path, then the reason
// followed by a full stop.
QString cannotOpen(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2.").arg(path, reason);
}

// The distinct texts Memo1 shows one after another, so the order of several loads can be seen.
class ShownTexts final : public QObject
{
public:
    explicit ShownTexts(QPlainTextEdit *memo)
    {
        // Runs on every textChanged signal of the text area.
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
            const QString text = memo->toPlainText();
            // Empty texts, and repeats of the last recorded text, add nothing. Intermediate empty
            // states and repeated signals for one text therefore leave a single entry.
            if (!text.isEmpty() && (m_texts.isEmpty() || m_texts.constLast() != text))
                m_texts.append(text);
        });
    }
    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
};

// True when the caret is at the end of the document and nothing is selected.
bool caretAtEnd(const QPlainTextEdit *memo)
{
    const QTextCursor cursor = memo->textCursor();
    return !cursor.hasSelection() && cursor.atEnd();
}

// True when the vertical scroll bar is at its maximum, so the last lines are in view.
bool endInView(const QPlainTextEdit *memo)
{
    const QScrollBar *bar = memo->verticalScrollBar();
    return bar->value() == bar->maximum();
}

} // namespace

class TestForm final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startupState();
    void menuEntries_data();
    void menuEntries();
    void contextMenuOpensPopMnu_data();
    void contextMenuOpensPopMnu();

    void startupLoad_data();
    void startupLoad();
    void startupLoadOfLongTextShowsItsEnd();
    void startupLoadFails_data();
    void startupLoadFails();

    void drops_data();
    void drops();
    void dropWithoutFiles();
    void dropOverTheLimits_data();
    void dropOverTheLimits();
    void secondLoadReplacesFirst();
    void audioFiles_data();
    void audioFiles();

    void fullStop_data();
    void fullStop();
    void applicationTitle_data();
    void applicationTitle();

private:
    // Joins the folder bytes and the name bytes without decoding, so names that are not UTF-8
    // survive.
    QByteArray pathOf(const QByteArray &name) const { return m_folder + '/' + name; }
    bool create(const QByteArray &name, const QByteArray &bytes);
    // Gives the path as error messages show it, with the name decoded as UTF-8.
    QString shownPathOf(const QByteArray &name) const
    {
        return m_dir.path() + QLatin1Char('/') + QString::fromUtf8(name);
    }

    QTemporaryDir m_dir;
    QByteArray m_folder;
    // Filled in initTestCase and read by the load and drop checks.
    QHash<QByteArray, QString> m_shown; // file name -> the text a load of it shows
    // Lists every file written through create, for cleanupTestCase to remove.
    QByteArrayList m_created;
};

bool TestForm::create(const QByteArray &name, const QByteArray &bytes)
{
    // The path is recorded before writing, so a file whose write failed partway is still removed
    // later.
    m_created.append(pathOf(name));
    return writeBytes(pathOf(name), bytes);
}

// QTemporaryDir removes files by their decoded names, which misses names that are not UTF-8.
void TestForm::cleanupTestCase()
{
    // unlink takes the raw bytes, so files whose names are not UTF-8 are removed as well.
    for (const QByteArray &path : std::as_const(m_created))
        ::unlink(path.constData());
}

void TestForm::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_folder = QFile::encodeName(m_dir.path());
    // Each fixture pairs its bytes with the text a load must show. Time tags are removed and CRLF
    // becomes a single line break. A final break is added when it is missing, as in b.lrc. A line
    // of tags alone, like the last line of x.lrc, becomes an empty line.
    const struct
    {
        QByteArray name;
        QByteArray bytes;
        QString shown;
    } files[] = {
        { "a.lrc", "[ti:First]\r\n[00:01.00]Alpha one\r\n[00:02.00]Alpha two\r\n",
          QStringLiteral("[ti:First]\nAlpha one\nAlpha two\n") },
        { "b.lrc", "[00:03]Bravo", QStringLiteral("Bravo\n") },
        { "c.lrc", "[00:04.00][00:05]Charlie\n", QStringLiteral("Charlie\n") },
        { "x.lrc", "Xray\n[00:06.00]", QStringLiteral("Xray\n\n") },
        { gbkLyricsName, "[00:07.00]Golf\r\n", QStringLiteral("Golf\n") },
        { "my song #1 (50%).lrc", "[00:08]Hotel", QStringLiteral("Hotel\n") },
    };
    for (const auto &file : files) {
        QVERIFY(create(file.name, file.bytes));
        m_shown.insert(file.name, file.shown);
    }
    // A folder among the fixtures makes the "Is a directory" failure possible.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
}

void TestForm::startupState()
{
    // No handler is added, so any modal window that appears lands in seen and fails the final
    // check.
    ModalSteps steps;
    TForm1 form(QStringLiteral("tunovo"), QByteArray());
    QPlainTextEdit *memo = memoOf(form);
    QVERIFY(memo);

    QCOMPARE(form.windowTitle(), QStringLiteral("Tunovo"));
    QVERIFY(form.isWindow());
    QCOMPARE(form.windowType(), Qt::Window);
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    // The title bar must offer the close button but neither minimise nor maximise.
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    QVERIFY(showAndWait(form));
    // The position is the frame's, as designed; the size is the client area's.
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(365, 175));
    // The text area must fill the whole client area.
    QCOMPARE(form.size(), QSize(318, 372));
    QCOMPARE(memo->geometry(), form.rect());

    QVERIFY(memo->toPlainText().isEmpty());
    QVERIFY(form.currentFileName().isEmpty());
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(memo->tabChangesFocus());
    // The first font family is left unchecked; only the fallback families after it are fixed.
    QCOMPARE(memo->font().pixelSize(), 12);
    QCOMPARE(memo->font().families().mid(1),
             QStringList({ QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                           QStringLiteral("AR PL UMing CN") }));

    // Drops belong to the window, wherever on it they land.
    QVERIFY(form.acceptDrops());
    QVERIFY(!memo->acceptDrops());
    QVERIFY(!memo->viewport()->acceptDrops());

    // The save dialog is built on first use, not at start-up.
    QVERIFY(!form.findChild<QFileDialog *>(QStringLiteral("dlgSave")));

    // The text area follows the window when it is resized.
    form.resize(500, 420);
    // QTRY waits, since the text area may take the new size only after pending events are
    // processed.
    QTRY_COMPARE(memo->geometry(), QRect(0, 0, 500, 420));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tunovo"));
    QVERIFY2(steps.seen().isEmpty(), steps.report());
}

void TestForm::menuEntries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    const QString separator; // separators carry no caption
    const struct
    {
        const char *name;
        QString caption;
    } entries[] = {
        { "N1", QStringLiteral("另存为") },
        { "N12", QStringLiteral("编码转换") },
        { "N2", separator },
        { "N3", QStringLiteral("撤销") },
        { "N5", separator },
        { "N4", QStringLiteral("剪切") },
        { "N6", QStringLiteral("复制") },
        { "N7", QStringLiteral("粘贴") },
        { "N8", QStringLiteral("删除") },
        { "N9", separator },
        { "N10", QStringLiteral("全选") },
        { "N11", separator },
        { "mnuAbout", QStringLiteral("关于") },
    };
    int index = 0;
    for (const auto &entry : entries) {
        // Each row name carries a 1-based position and the object name, such as "2 N12"; index
        // itself is 0-based.
        QTest::addRow("%d %s", index + 1, entry.name)
            << index << QString::fromLatin1(entry.name) << entry.caption;
        ++index;
    }
}

void TestForm::menuEntries()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, caption);

    TForm1 form(QStringLiteral("tunovo"), QByteArray());
    const auto *menu = form.findChild<QMenu *>(QStringLiteral("PopMnu"));
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    // Thirteen entries, separators included, in the order of the table above.
    QCOMPARE(actions.size(), 13);

    QAction *action = actions.at(index);
    QCOMPARE(action->objectName(), name);
    // The action found by name must be the very one in the menu, so the object names are unique.
    QCOMPARE(form.findChild<QAction *>(name), action);
    // An empty caption in the table marks a separator.
    QCOMPARE(action->isSeparator(), caption.isEmpty());
    if (!caption.isEmpty())
        QCOMPARE(action->text(), caption);
    // Never disabled, ticked or hidden, and reached only through the menu.
    QVERIFY(action->isEnabled());
    QVERIFY(action->isVisible());
    QVERIFY(!action->isCheckable());
    QVERIFY(action->shortcut().isEmpty());

    // N12 is the only entry with a submenu: mnuGB comes first, then mnuBig.
    if (name == QLatin1String("N12")) {
        QVERIFY(action->menu());
        const QList<QAction *> sub = action->menu()->actions();
        QCOMPARE(sub.size(), 2);
        QCOMPARE(sub.at(0), form.findChild<QAction *>(QStringLiteral("mnuGB")));
        QCOMPARE(sub.at(0)->text(), QStringLiteral("转为简体"));
        QCOMPARE(sub.at(1), form.findChild<QAction *>(QStringLiteral("mnuBig")));
        QCOMPARE(sub.at(1)->text(), QStringLiteral("转为繁体"));
        for (const QAction *item : sub) {
            QVERIFY(item->isEnabled());
            QVERIFY(item->isVisible());
        }
    } else {
        QVERIFY(!action->menu());
    }
}

void TestForm::contextMenuOpensPopMnu_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("mouse, at the pointer") << QStringLiteral("mouse");
    QTest::newRow("menu key, at the top-left corner") << QStringLiteral("menu key");
    QTest::newRow("Shift+F10, at the top-left corner") << QStringLiteral("Shift+F10");
}

void TestForm::contextMenuOpensPopMnu()
{
    QFETCH(QString, how);

    // Three lines with the caret after the last, well away from the text's top-left corner.
    TForm1 form(QStringLiteral("tunovo"), pathOf("a.lrc"));
    QVERIFY(showAndWait(form));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QPlainTextEdit *memo = memoOf(form);
    auto *menu = form.findChild<QMenu *>(QStringLiteral("PopMnu"));
    QWindow *window = form.windowHandle();
    // The top-left corner of the viewport in screen coordinates, where a menu opened by keyboard
    // is expected.
    const QPoint corner = memo->viewport()->mapToGlobal(QPoint(0, 0));
    // Ensures the caret is elsewhere, so a menu placed at the caret would fail the comparison.
    QVERIFY(memo->viewport()->mapToGlobal(memo->cursorRect().center()) != corner);

    QPoint popupAt;
    ModalSteps steps;
    // The handler records where the menu appeared and closes it, so the event handling that showed
    // it can return.
    steps.add([menu](QWidget *popup) { return popup == menu; },
              [&popupAt](QWidget *popup) {
                  popupAt = popup->pos();
                  popup->close();
              });
    QPoint expected = corner;
    if (how == QLatin1String("mouse")) {
        // With no focus widget, the mouse request must still open the menu at the position given
        // in the event.
        memo->clearFocus();
        QVERIFY(!form.focusWidget());
        const QPoint local(30, 15);
        expected = memo->viewport()->mapToGlobal(local);
        // local is in viewport coordinates; expected is the same point in screen coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, expected);
        QCoreApplication::sendEvent(memo->viewport(), &event);
    } else if (how == QLatin1String("menu key")) {
        memo->setFocus();
        // As the X11 platform delivers that key: a keyboard request for a context menu to the
        // window, at the mouse pointer, which Qt hands to the focus widget at its caret; then the
        // key press itself.
        const QPoint pointer = QCursor::pos();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, window->mapFromGlobal(pointer),
                                  pointer);
        QCoreApplication::sendEvent(window, &request);
        QTest::keyClick(window, Qt::Key_Menu);
    } else {
        memo->setFocus();
        // Only a key press: Qt makes no context-menu request of Shift+F10 on Linux.
        QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
    }

    // The menu must have appeared and been handled.
    QVERIFY2(steps.allAnswered(), steps.report());
    QCOMPARE(popupAt, expected);
    // Focus must be back on the text area afterwards, however the menu was opened.
    QCOMPARE(form.focusWidget(), static_cast<QWidget *>(memo));
    // Opening the menu must leave the loaded text unchanged.
    QCOMPARE(memo->toPlainText(), m_shown.value("a.lrc"));
}

void TestForm::startupLoad_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QString>("shown");

    // The row shows several things. [ti:Song] is kept. Time tags go wherever they stand on a line.
    // A lone \r ends a line just as \r\n and \n do. The last line, which has no break, gets one.
    QTest::newRow("tags where they stand")
        << QByteArray("song.lrc")
        << QByteArray("[ti:Song]\r\n[00:12.34]第一行\r\n[00:15][00:20]Second\nText[00:12]\r"
                      "[00:15.67][00:12]Mix")
        << false << QStringLiteral("[ti:Song]\n第一行\nSecond\nText\nMix\n");
    // The first line of tags alone becomes an empty line rather than being dropped.
    QTest::newRow("line of tags only stays empty")
        << QByteArray("only-tags.lrc") << QByteArray("[00:01.00]\r\n[00:02]Two\r\n") << false
        << QStringLiteral("\nTwo\n");
    // An empty file shows empty text, with no line break added.
    QTest::newRow("empty file") << QByteArray("empty.lrc") << QByteArray() << false << QString();
    QTest::newRow("relative path as given")
        << QByteArray("relative.lrc") << QByteArray("[00:01.00]Hello\r\n") << true
        << QStringLiteral("Hello\n");
    // The file is created under raw name bytes; loading it must not depend on decoding them.
    QTest::newRow("name not utf-8")
        << QByteArray("\xb8\xe8\xb4\xca-start.lrc") << QByteArray("[00:01.00]Start\n") << false
        << QStringLiteral("Start\n");
}

void TestForm::startupLoad()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, relative);
    QFETCH(QString, shown);

    QVERIFY(create(name, bytes));
    // Makes the temporary folder current so that the relative row resolves there; the folder is
    // restored even when a check fails.
    const CurrentFolder folder(m_dir.path());
    const QByteArray argument = relative ? name : pathOf(name);

    ModalSteps steps;
    TForm1 form(QStringLiteral("tunovo"), argument);
    const QPlainTextEdit *memo = memoOf(form);

    QCOMPARE(memo->toPlainText(), shown);
    // The file name is kept exactly as given, relative or absolute.
    QCOMPARE(form.currentFileName(), argument);
    // The load sets the component up as it always did, the second pass's pattern last.
    QVERIFY(form.regularExpression().Global());
    QVERIFY(form.regularExpression().IgnoreCase());
    QCOMPARE(form.regularExpression().Pattern(), tunovo::longTimeTagPattern);
    // After a load the caret stands at the end with no selection, and there is nothing to undo or
    // redo.
    QVERIFY(caretAtEnd(memo));
    QVERIFY(!memo->document()->isUndoAvailable());
    QVERIFY(!memo->document()->isRedoAvailable());
    QCOMPARE(form.windowTitle(), QStringLiteral("Tunovo"));
    // Showing the window after the load must not bring up any modal window.
    QVERIFY(showAndWait(form));
    QVERIFY2(steps.seen().isEmpty(), steps.report());
}

void TestForm::startupLoadOfLongTextShowsItsEnd()
{
    QByteArray bytes;
    for (int line = 0; line < 300; ++line)
        bytes += QStringLiteral("[00:%1.00]line %2\r\n")
                     .arg(line % 60, 2, 10, QLatin1Char('0'))
                     .arg(line)
                     .toUtf8();
    QVERIFY(create("long.lrc", bytes));

    TForm1 form(QStringLiteral("tunovo"), pathOf("long.lrc"));
    const QPlainTextEdit *memo = memoOf(form);
    QVERIFY(showAndWait(form));
    QVERIFY(memo->toPlainText().endsWith(QLatin1String("line 299\n")));
    QVERIFY(caretAtEnd(memo));
    QVERIFY(memo->verticalScrollBar()->maximum() > 0);
    // QTRY waits, since the scroll to the end may take effect only once the window is laid out.
    QTRY_VERIFY(endInView(memo));
}

void TestForm::startupLoadFails_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QString>("shownPath");
    QTest::addColumn<QString>("reason");

    // Relative arguments are taken in the temporary folder, made the current one.
    const QString here = m_dir.path() + QLatin1Char('/');
    const QString noFile = QStringLiteral("No such file or directory");
    QTest::newRow("missing file") << pathOf("missing.lrc") << here + QStringLiteral("missing.lrc")
                                  << noFile;
    QTest::newRow("folder") << pathOf("folder") << here + QStringLiteral("folder")
                            << QStringLiteral("Is a directory");
    QTest::newRow("missing relative")
        << QByteArray("missing.lrc") << here + QStringLiteral("missing.lrc") << noFile;
    QTest::newRow("relative in a folder")
        << QByteArray("folder/none.lrc") << here + QStringLiteral("folder/none.lrc") << noFile;
    // The shown path uses the decoded name given in the row, not the raw bytes.
    QTest::newRow("missing, name not utf-8")
        << pathOf("\xb8\xe8\xb4\xca-none.lrc") << here + QStringLiteral("歌词-none.lrc") << noFile;
}

void TestForm::startupLoadFails()
{
    QFETCH(QByteArray, argument);
    QFETCH(QString, shownPath);
    QFETCH(QString, reason);

    const CurrentFolder folder(m_dir.path());
    ModalSteps steps;
    // Registered before construction, because the box for a failed start-up load comes up inside
    // the TForm1 constructor.
    steps.add(isErrorBox, pressOk);
    // The title passed here names the error box; the window title does not change.
    TForm1 form(QStringLiteral("Lyrics"), argument);
    const QPlainTextEdit *memo = memoOf(form);

    // Shown while the window is built, before it is first shown.
    QVERIFY2(steps.allAnswered(), steps.report());
    // Exactly one box is expected, for the one failed load.
    QCOMPARE(steps.seen().size(), 1);
    const SeenWindow &box = steps.seen().constFirst();
    QCOMPARE(box.objectName, QStringLiteral("errorBox"));
    QCOMPARE(box.title, QStringLiteral("Lyrics"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton> { QMessageBox::Ok });
    QCOMPARE(box.text, cannotOpen(shownPath, reason));

    QVERIFY(memo->toPlainText().isEmpty());
    // The file name is kept even though the load failed.
    QCOMPARE(form.currentFileName(), argument);

    // The window is built all the same and still takes dropped files.
    QVERIFY(showAndWait(form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tunovo"));
    // A drop still works after the failed start-up load and replaces the file name.
    QVERIFY(dropOnTextArea(form, { pathOf("a.lrc") }));
    QCOMPARE(memo->toPlainText(), m_shown.value("a.lrc"));
    QCOMPARE(form.currentFileName(), pathOf("a.lrc"));
    // The successful drop must add no further box.
    QCOMPARE(steps.seen().size(), 1);
}

void TestForm::audioFiles_data()
{
    QTest::addColumn<QByteArrayList>("dropped"); // fixtures of tests/fixtures/audio
    QTest::addColumn<QStringList>("texts"); // shown one after another
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<QString>("message");

    // The text shown for the fixtures that hold these lyrics.
    const QString lyrics = u("你好世界\n第二行\n");
    QTest::newRow("mp3") << QByteArrayList { "mp3-v24-uslt-utf8.mp3" } << QStringList { lyrics }
                         << QByteArray() << QString();
    QTest::newRow("mp3 in Big5, then m4a")
        << QByteArrayList { "mp3-v23-uslt-big5-in-latin1.mp3", "m4a-lyr.m4a" }
        << QStringList { u("你好世界\n歌詞\n"), lyrics } << QByteArray() << QString();
    // The first file loads and the second has no lyrics, which stops the drop, so the third is
    // never loaded; texts therefore has one entry.
    QTest::newRow("no lyrics stops the drop")
        << QByteArrayList { "mp3-v24-sylt.mp3", "mp3-no-lyrics.mp3", "flac-unsyncedlyrics.flac" }
        << QStringList { lyrics } << QByteArray("mp3-no-lyrics.mp3")
        << QStringLiteral("The file \"%1\" holds no lyrics.");
    // Nothing is shown before the failure, so the list of texts is empty.
    QTest::newRow("damaged")
        << QByteArrayList { "damaged-text-named-flac.flac" } << QStringList()
        << QByteArray("damaged-text-named-flac.flac")
        << QStringLiteral("Cannot open file \"%1\". It is damaged or not an audio file: its "
                          "content is not that of FLAC audio.");
}

void TestForm::audioFiles()
{
    QFETCH(QByteArrayList, dropped);
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, failing);
    QFETCH(QString, message);

    ModalSteps steps;
    // A box handler is added only for rows that expect a failure; in the other rows any box is
    // recorded and fails the checks.
    if (!failing.isEmpty())
        steps.add(isErrorBox, pressOk);
    TForm1 form(QStringLiteral("Lyrics"), QByteArray());
    QPlainTextEdit *memo = memoOf(form);
    QVERIFY(showAndWait(form));
    // Attached after the window is shown, so only texts from the drop are recorded.
    ShownTexts shown(memo);
    QByteArrayList paths;
    // TUNOVO_FIXTURES is a string literal, joined to "/audio/" at compile time.
    for (const QByteArray &name : dropped)
        paths.append(TUNOVO_FIXTURES "/audio/" + name);
    QVERIFY(dropOnTextArea(form, paths));

    QCOMPARE(shown.texts(), texts);
    QVERIFY2(steps.allAnswered(), steps.report());
    if (failing.isEmpty()) {
        QVERIFY(steps.seen().isEmpty());
        // With no failure, the file name ends up as the last dropped file.
        QCOMPARE(form.currentFileName(), paths.constLast());
        return;
    }
    QCOMPARE(steps.seen().size(), 1);
    const SeenWindow &box = steps.seen().constFirst();
    QCOMPARE(box.objectName, QStringLiteral("errorBox"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, message.arg(QString::fromUtf8(TUNOVO_FIXTURES "/audio/" + failing)));
    // After a failure the file name is the failing file, not the last one that loaded.
    QCOMPARE(form.currentFileName(), QByteArray(TUNOVO_FIXTURES "/audio/" + failing));
}

void TestForm::drops_data()
{
    QTest::addColumn<QByteArray>("initial"); // loaded at start-up; empty for none
    QTest::addColumn<QByteArrayList>("dropped");
    QTest::addColumn<QByteArrayList>("loaded"); // whose texts appear, in order
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<QString>("reason");
    // The file name the window must report at the end: the last file it tried.
    QTest::addColumn<QByteArray>("fileName");

    const QString noFile = QStringLiteral("No such file or directory");
    QTest::newRow("one file") << QByteArray() << QByteArrayList { "a.lrc" }
                              << QByteArrayList { "a.lrc" } << QByteArray() << QString()
                              << QByteArray("a.lrc");
    QTest::newRow("three in order") << QByteArray() << QByteArrayList { "a.lrc", "b.lrc", "c.lrc" }
                                    << QByteArrayList { "a.lrc", "b.lrc", "c.lrc" } << QByteArray()
                                    << QString() << QByteArray("c.lrc");
    // The start-up text of x.lrc comes first in loaded, followed by the drops in order.
    QTest::newRow("onto loaded text") << QByteArray("x.lrc") << QByteArrayList { "b.lrc", "a.lrc" }
                                      << QByteArrayList { "x.lrc", "b.lrc", "a.lrc" }
                                      << QByteArray() << QString() << QByteArray("a.lrc");
    // Loading stops at the first failure, so c.lrc is never tried, and the file name becomes the
    // missing file.
    QTest::newRow("second missing stops")
        << QByteArray() << QByteArrayList { "a.lrc", "missing.lrc", "c.lrc" }
        << QByteArrayList { "a.lrc" } << QByteArray("missing.lrc") << noFile
        << QByteArray("missing.lrc");
    QTest::newRow("second a folder stops")
        << QByteArray() << QByteArrayList { "a.lrc", "folder", "c.lrc" }
        << QByteArrayList { "a.lrc" } << QByteArray("folder") << QStringLiteral("Is a directory")
        << QByteArray("folder");
    // A failed drop leaves the text shown before it, while the file name still moves to the
    // failing file.
    QTest::newRow("failure keeps old text")
        << QByteArray("x.lrc") << QByteArrayList { "missing.lrc" } << QByteArrayList { "x.lrc" }
        << QByteArray("missing.lrc") << noFile << QByteArray("missing.lrc");
    QTest::newRow("first fails, rest skipped")
        << QByteArray("x.lrc") << QByteArrayList { "missing.lrc", "a.lrc" }
        << QByteArrayList { "x.lrc" } << QByteArray("missing.lrc") << noFile
        << QByteArray("missing.lrc");
    QTest::newRow("name with blank, hash and percent")
        << QByteArray() << QByteArrayList { "my song #1 (50%).lrc" }
        << QByteArrayList { "my song #1 (50%).lrc" } << QByteArray() << QString()
        << QByteArray("my song #1 (50%).lrc");
    QTest::newRow("name not utf-8")
        << QByteArray() << QByteArrayList { gbkLyricsName } << QByteArrayList { gbkLyricsName }
        << QByteArray() << QString() << gbkLyricsName;
}

void TestForm::drops()
{
    QFETCH(QByteArray, initial);
    QFETCH(QByteArrayList, dropped);
    QFETCH(QByteArrayList, loaded);
    QFETCH(QByteArray, failing);
    QFETCH(QString, reason);
    QFETCH(QByteArray, fileName);

    ModalSteps steps;
    if (!failing.isEmpty())
        steps.add(isErrorBox, pressOk);
    // An empty initial means no start-up load.
    TForm1 form(QStringLiteral("Lyrics"), initial.isEmpty() ? QByteArray() : pathOf(initial));
    QPlainTextEdit *memo = memoOf(form);
    QVERIFY(showAndWait(form));
    // The recorder is attached after the start-up load, so the initial text is prepended to what
    // it saw.
    ShownTexts shown(memo);

    QByteArrayList paths;
    for (const QByteArray &name : dropped)
        paths.append(pathOf(name));
    QVERIFY(dropOnTextArea(form, paths));

    QStringList expectedTexts;
    for (const QByteArray &name : loaded)
        expectedTexts.append(m_shown.value(name));
    QStringList seenTexts = shown.texts();
    if (!initial.isEmpty())
        seenTexts.prepend(m_shown.value(initial));
    QCOMPARE(seenTexts, expectedTexts);
    // The last expected text must still be on show, including after a failure.
    QCOMPARE(memo->toPlainText(), expectedTexts.constLast());
    QCOMPARE(form.currentFileName(), pathOf(fileName));
    QVERIFY(caretAtEnd(memo));
    // Even a failed drop leaves no undo step.
    QVERIFY(!memo->document()->isUndoAvailable());

    QVERIFY2(steps.allAnswered(), steps.report());
    if (failing.isEmpty()) {
        QVERIFY(steps.seen().isEmpty());
    } else {
        QCOMPARE(steps.seen().size(), 1);
        const SeenWindow &box = steps.seen().constFirst();
        QCOMPARE(box.objectName, QStringLiteral("errorBox"));
        QCOMPARE(box.title, QStringLiteral("Lyrics"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        // The failing path appears as shownPathOf gives it, decoded from the bytes.
        QCOMPARE(box.text, cannotOpen(shownPathOf(failing), reason));
    }
    // Error boxes take the title given to the constructor; the window title stays the same.
    QCOMPARE(form.windowTitle(), QStringLiteral("Tunovo"));
}

void TestForm::dropWithoutFiles()
{
    ModalSteps steps;
    TForm1 form(QStringLiteral("tunovo"), pathOf("x.lrc"));
    const QPlainTextEdit *memo = memoOf(form);
    QVERIFY(showAndWait(form));

    // A drop with no paths is expected to report false and to leave the text and file name as they
    // were, with no box.
    QVERIFY(!dropOnTextArea(form, {}));
    QCOMPARE(memo->toPlainText(), m_shown.value("x.lrc"));
    QCOMPARE(form.currentFileName(), pathOf("x.lrc"));
    QVERIFY2(steps.seen().isEmpty(), steps.report());
}

void TestForm::dropOverTheLimits_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("reason");

    QTest::newRow("one line too many")
        << QByteArray("lines.lrc")
        << QStringLiteral("The file has too many lines for a lyrics file (the limit is 100,000)");
    // Each reason ends with a closing parenthesis, so no full stop follows it, as the fullStop row
    // for that character shows.
    QTest::newRow("one byte too large")
        << QByteArray("large.lrc")
        << QStringLiteral("The file is too large for a lyrics file (the limit is 8 MiB)");
    // Within both limits, but one line would take the text area seconds to lay out.
    QTest::newRow("a line too long, its tags removed")
        << QByteArray("long.lrc")
        << QStringLiteral("Line 2 is too long for a lyrics file (the limit is 3,000,000 "
                          "characters)");
}

void TestForm::dropOverTheLimits()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, reason);

    QByteArray bytes;
    if (name == "lines.lrc") {
        // One line past the line limit, each line being one character and a line break.
        bytes = QByteArrayLiteral("x\n").repeated(tunovo::maxLyricsLines + 1);
    } else if (name == "long.lrc") {
        // The tags do not count: the line is measured as it would be shown.
        bytes = QByteArrayLiteral("[00:01]short\n[00:02]") +
            QByteArray(tunovo::maxShownLineLength + 1, 'a') + QByteArrayLiteral("[00:03.00]\n");
    } else {
        // Short lines, so the line limit is not what refuses it.
        const QByteArray line = QByteArray(127, 'x') + '\n';
        // 128-byte lines fill the size limit, and the extra 'x' makes the file one byte too large.
        // The QCOMPARE holds only while the limit is a multiple of 128. With the 8 MiB the message
        // names, that is 65,536 lines, well under the line limit.
        bytes = line.repeated(tunovo::maxLyricsFileSize / line.size()) + 'x';
        QCOMPARE(bytes.size(), tunovo::maxLyricsFileSize + 1);
    }
    QVERIFY(create(name, bytes));

    ModalSteps steps;
    steps.add(isErrorBox, pressOk);
    // x.lrc is loaded first, so the test can see that the refused file leaves that text in place.
    TForm1 form(QStringLiteral("Lyrics"), pathOf("x.lrc"));
    QPlainTextEdit *memo = memoOf(form);
    QVERIFY(showAndWait(form));
    QVERIFY(dropOnTextArea(form, { pathOf(name) }));

    QVERIFY2(steps.allAnswered(), steps.report());
    QCOMPARE(steps.seen().size(), 1);
    const SeenWindow &box = steps.seen().constFirst();
    QCOMPARE(box.title, QStringLiteral("Lyrics"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    // The message is built here without cannotOpen, because these reasons get no trailing full
    // stop.
    QCOMPARE(box.text,
             QStringLiteral("Cannot open file \"%1\". %2").arg(shownPathOf(name), reason));
    QCOMPARE(memo->toPlainText(), m_shown.value("x.lrc"));
    QVERIFY(caretAtEnd(memo));
    // Even a refused file becomes the current file name.
    QCOMPARE(form.currentFileName(), pathOf(name));
}

void TestForm::secondLoadReplacesFirst()
{
    ModalSteps steps;
    TForm1 form(QStringLiteral("tunovo"), pathOf("a.lrc"));
    QPlainTextEdit *memo = memoOf(form);
    QVERIFY(showAndWait(form));
    memo->setFocus();

    // Typing makes something to undo; a load must clear it, not leave it reachable.
    QTest::keyClicks(memo, QStringLiteral("typed"));
    QVERIFY(memo->toPlainText().endsWith(QLatin1String("typed")));
    QVERIFY(memo->document()->isUndoAvailable());

    QVERIFY(dropOnTextArea(form, { pathOf("b.lrc") }));
    QCOMPARE(memo->toPlainText(), m_shown.value("b.lrc"));
    QVERIFY(!memo->document()->isUndoAvailable());
    // Triggering N3, the undo entry, must not bring back anything from before the load.
    form.findChild<QAction *>(QStringLiteral("N3"))->trigger();
    QCOMPARE(memo->toPlainText(), m_shown.value("b.lrc"));

    // A long text followed by a short one: nothing of the first is left over.
    QVERIFY(dropOnTextArea(form, { pathOf("a.lrc"), pathOf("b.lrc") }));
    QCOMPARE(memo->toPlainText(), m_shown.value("b.lrc"));
    // "Bravo\n" makes two blocks: the line and the empty block after its break.
    QCOMPARE(memo->document()->blockCount(), 2);
    QVERIFY(!memo->document()->isUndoAvailable());
    QVERIFY2(steps.seen().isEmpty(), steps.report());
}

void TestForm::fullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // In the rows, text ending in a letter, digit, Chinese character, slash or colon gets a full
    // stop. Text ending in a full stop, closing parenthesis, dash, comma or blank stays as it is,
    // as does the empty string.
    QTest::newRow("letter") << QStringLiteral("No such file or directory")
                            << QStringLiteral("No such file or directory.");
    QTest::newRow("digit") << QStringLiteral("OLE error 80004005")
                           << QStringLiteral("OLE error 80004005.");
    QTest::newRow("chinese") << QStringLiteral("无法打开") << QStringLiteral("无法打开.");
    QTest::newRow("slash sorts after the full stop")
        << QStringLiteral("a/") << QStringLiteral("a/.");
    QTest::newRow("colon") << QStringLiteral("reason:") << QStringLiteral("reason:.");
    QTest::newRow("full stop") << QStringLiteral("Done.") << QStringLiteral("Done.");
    QTest::newRow("closing parenthesis")
        << QStringLiteral("limit (32 MB)") << QStringLiteral("limit (32 MB)");
    QTest::newRow("dash") << QStringLiteral("a -") << QStringLiteral("a -");
    QTest::newRow("comma") << QStringLiteral("a,") << QStringLiteral("a,");
    QTest::newRow("blank") << QStringLiteral("trailing ") << QStringLiteral("trailing ");
    QTest::newRow("empty") << QString() << QString();
}

void TestForm::fullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // withFullStop is checked on its own, with no window.
    QCOMPARE(tunovo::withFullStop(message), shown);
}

void TestForm::applicationTitle_data()
{
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<QString>("title");

    // Per the rows, the file name of the program path is cut at its first full stop. An
    // all-lower-case name stays as it is. A name with capitals comes back as one capital followed
    // by lower case, as LYRICS and TuNovo show.
    QTest::newRow("installed") << QStringLiteral("/usr/bin/tunovo") << QStringLiteral("tunovo");
    QTest::newRow("upper case with extension")
        << QStringLiteral("LYRICS.EXE") << QStringLiteral("Lyrics");
    QTest::newRow("cut at first full stop")
        << QStringLiteral("/x/My.Prog.bin") << QStringLiteral("My");
    // A full stop in a folder name does not count; only the file name is cut.
    QTest::newRow("full stop in a folder only")
        << QStringLiteral("/opt/app.d/TuNovo") << QStringLiteral("Tunovo");
    QTest::newRow("relative") << QStringLiteral("./build/tunovo") << QStringLiteral("tunovo");
    QTest::newRow("chinese") << QStringLiteral("/usr/bin/歌词工具") << QStringLiteral("歌词工具");
}

void TestForm::applicationTitle()
{
    QFETCH(QString, programPath);
    QFETCH(QString, title);
    QCOMPARE(tunovo::applicationTitle(programPath), title);
}

QTEST_MAIN(TestForm)
#include "tst_form.moc"
