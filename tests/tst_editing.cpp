/*
 * Drives the pop-up menu's editing commands and the About box of TForm1 through data-driven cases.
 * Each commands row is a list of Step values: caret moves, selections, clipboard changes, typed
 * keys, actions triggered by object name, and redo. commands() replays them in order on the shown
 * window. It then checks the text, the selection, the clipboard when asked, and that the file name
 * is unchanged. Rows start either from the three-line lyrics file that initTestCase writes once,
 * or from an empty window. about() opens the About box twice and reads and closes it from a modal
 * handler.
 */
#include "ui/Unit_Main.h"

#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One thing the user does to the text area before the checks.
struct Step
{
    // Select and Caret are replayed by the same code; a Caret step only has from equal to to.
    enum Kind { Select, Caret, Clip, ClearClip, Type, Key, Trigger, Redo };
    Kind kind = Caret;
    // For a Key step this field holds the Qt::Key value, which is cast back when the step is
    // replayed.
    int from = 0;
    int to = 0;
    // Holds the clipboard text for Clip, the typed text for Type, and the action's object name for
    // Trigger.
    QString text;
};

Step select(int from, int to)
{
    return { Step::Select, from, to, {} };
}
Step caret(int position)
{
    return { Step::Caret, position, position, {} };
}
Step clip(const QString &text)
{
    return { Step::Clip, 0, 0, text };
}
Step clearClip()
{
    return { Step::ClearClip, 0, 0, {} };
}
Step type(const QString &text)
{
    return { Step::Type, 0, 0, text };
}
Step key(Qt::Key pressed)
{
    return { Step::Key, int(pressed), 0, {} };
}
Step trigger(const char *action)
{
    return { Step::Trigger, 0, 0, QString::fromLatin1(action) };
}
Step redo()
{
    return { Step::Redo, 0, 0, {} };
}

using Steps = QList<Step>;

// Holds what the modal handler read off the About box, so the checks can run after the box is
// closed and the trigger has returned.
struct AboutSeen
{
    bool found = false;
    QString objectName;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    // True only when Ok is both the default button and the escape button.
    bool defaultIsOk = false;
    bool parentless = false;
    Qt::WindowModality modality = Qt::NonModal;
    // True when the close key alone hid the box; otherwise the handler closes the box itself.
    bool closedByKey = false;
};

// Shows "one\ntwo\nthree\n"; positions: "one" 0-3, "two" 4-7, "three" 8-13, 14 in all.
const QByteArray threeLines =
    QByteArrayLiteral("[00:01.00]one\r\n[00:02.00]two\r\n[00:03]three\r\n");
// Both tag forms, with and without hundredths, are expected to be stripped, and each CRLF becomes
// a single line break.
const QString threeShown = QStringLiteral("one\ntwo\nthree\n");

} // namespace

// Lets Step, and so the Steps list, be stored as QTest data in commands_data.
Q_DECLARE_METATYPE(Step)

class TestEditing final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void commands_data();
    void commands();

    void about_data();
    void about();

private:
    // Holds the lyrics file for the whole test case, so every row can load the same file.
    QTemporaryDir m_dir;
    QByteArray m_lyrics;
};

void TestEditing::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Kept as bytes, since TForm1 takes its start-up argument as a QByteArray.
    m_lyrics = QFile::encodeName(m_dir.path()) + "/three.lrc";
    QVERIFY(writeBytes(m_lyrics, threeLines));
}

void TestEditing::init()
{
    // Every row starts with "keep" on the clipboard, so rows that expect keep prove the command
    // left the clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
}

void TestEditing::commands_data()
{
    QTest::addColumn<bool>("loaded"); // the three lines loaded at start-up, else an empty window
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart"); // -1: where the caret lands is the text area's affair
    QTest::addColumn<int>("selectionEnd");
    QTest::addColumn<bool>("checkClipboard");
    QTest::addColumn<QString>("clipboard");

    const QString keep = QStringLiteral("keep");

    QTest::newRow("copy selection") << true << Steps { select(4, 7), trigger("N6") } << threeShown
                                    << 4 << 7 << true << QStringLiteral("two");
    // Positions 2 to 9 run from the "e" of "one" through "two" to the "t" of "three".
    QTest::newRow("copy across lines")
        << true << Steps { select(2, 9), trigger("N6") } << threeShown << 2 << 9 << true
        << QStringLiteral("e\ntwo\nt");

    QTest::newRow("cut selection")
        << true << Steps { select(4, 7), trigger("N4") } << QStringLiteral("one\n\nthree\n") << 4
        << 4 << true << QStringLiteral("two");
    // Cutting 0 to 3 leaves "\ntwo\nthree\n", where position 10 is just after "three"; pasting
    // "one" there puts the caret at 13.
    QTest::newRow("cut then paste elsewhere moves")
        << true << Steps { select(0, 3), trigger("N4"), caret(10), trigger("N7") }
        << QStringLiteral("\ntwo\nthreeone\n") << 13 << 13 << true << QStringLiteral("one");
    // With nothing selected the cut changes nothing; checkClipboard is false, so the clipboard is
    // not compared.
    QTest::newRow("cut without selection")
        << true << Steps { caret(2), trigger("N4") } << threeShown << 2 << 2 << false << QString();

    QTest::newRow("paste at caret")
        << true << Steps { clip(QStringLiteral("X")), caret(4), trigger("N7") }
        << QStringLiteral("one\nXtwo\nthree\n") << 5 << 5 << true << QStringLiteral("X");
    QTest::newRow("paste over selection")
        << true << Steps { clip(QStringLiteral("X")), select(4, 7), trigger("N7") }
        << QStringLiteral("one\nX\nthree\n") << 5 << 5 << true << QStringLiteral("X");
    // Pasting "a\nb" at 0 inserts three characters and leaves the caret at 3.
    QTest::newRow("paste several lines")
        << true << Steps { clip(QStringLiteral("a\nb")), caret(0), trigger("N7") }
        << QStringLiteral("a\nbone\ntwo\nthree\n") << 3 << 3 << true << QStringLiteral("a\nb");
    QTest::newRow("paste into empty window")
        << false << Steps { clip(QStringLiteral("new")), trigger("N7") } << QStringLiteral("new")
        << 3 << 3 << true << QStringLiteral("new");
    // After clear the clipboard reads as empty text, and the paste inserts nothing.
    QTest::newRow("paste with empty clipboard")
        << true << Steps { clearClip(), caret(2), trigger("N7") } << threeShown << 2 << 2 << true
        << QString();

    QTest::newRow("delete selection keeps clipboard")
        << true << Steps { select(4, 7), trigger("N8") } << QStringLiteral("one\n\nthree\n") << 4
        << 4 << true << keep;
    // N10 selects everything first, so the delete empties the text.
    QTest::newRow("delete everything selected")
        << true << Steps { trigger("N10"), trigger("N8") } << QString() << 0 << 0 << true << keep;
    QTest::newRow("delete without selection")
        << true << Steps { caret(2), trigger("N8") } << threeShown << 2 << 2 << true << keep;

    QTest::newRow("select all") << true << Steps { caret(5), trigger("N10") } << threeShown << 0
                                << 14 << true << keep;
    // The typed text has no final line break, so select all ends at 7, not 8.
    QTest::newRow("select all, last line without line end")
        << false
        << Steps { type(QStringLiteral("abc")), key(Qt::Key_Return), type(QStringLiteral("def")),
                   caret(1), trigger("N10") }
        << QStringLiteral("abc\ndef") << 0 << 7 << true << keep;
    QTest::newRow("select all on empty text")
        << false << Steps { trigger("N10") } << QString() << 0 << 0 << true << keep;

    // Right after a load there is nothing to undo; the caret stays at the end, position 14.
    QTest::newRow("undo after load")
        << true << Steps { trigger("N3") } << threeShown << 14 << 14 << true << keep;
    QTest::newRow("undo on empty window")
        << false << Steps { trigger("N3") } << QString() << 0 << 0 << true << keep;
    QTest::newRow("undo typing") << true
                                 << Steps { caret(3), type(QStringLiteral(" 1")), trigger("N3") }
                                 << threeShown << 3 << 3 << true << keep;
    QTest::newRow("redo typing") << true
                                 << Steps { caret(3), type(QStringLiteral("!")), trigger("N3"),
                                            redo() }
                                 << QStringLiteral("one!\ntwo\nthree\n") << 4 << 4 << true << keep;
    // After an undo, the row leaves the caret's position to the text area; -1 skips the selection
    // check.
    QTest::newRow("undo cut") << true << Steps { select(4, 7), trigger("N4"), trigger("N3") }
                              << threeShown << -1 << -1 << true << QStringLiteral("two");
    QTest::newRow("redo cut") << true
                              << Steps { select(4, 7), trigger("N4"), trigger("N3"), redo() }
                              << QStringLiteral("one\n\nthree\n") << -1 << -1 << true
                              << QStringLiteral("two");
    QTest::newRow("undo delete") << true << Steps { select(4, 7), trigger("N8"), trigger("N3") }
                                 << threeShown << -1 << -1 << true << keep;
    QTest::newRow("undo paste") << true
                                << Steps { clip(QStringLiteral("X")), caret(0), trigger("N7"),
                                           trigger("N3") }
                                << threeShown << -1 << -1 << true << QStringLiteral("X");
    QTest::newRow("two undos take back two edits")
        << true << Steps { select(0, 3),  trigger("N8"), caret(4), type(QStringLiteral("Z")),
                           trigger("N3"), trigger("N3") }
        << threeShown << -1 << -1 << true << keep;
    // The load leaves no undo step, so the second undo has nothing to take back and the loaded
    // text remains.
    QTest::newRow("undo never reaches before the load")
        << true << Steps { caret(0), type(QStringLiteral("x")), trigger("N3"), trigger("N3") }
        << threeShown << -1 << -1 << true << keep;
}

void TestEditing::commands()
{
    QFETCH(bool, loaded);
    QFETCH(Steps, steps);
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    QFETCH(bool, checkClipboard);
    QFETCH(QString, clipboard);

    // An empty argument builds the window without loading a file.
    const QByteArray argument = loaded ? m_lyrics : QByteArray();
    TForm1 form(QStringLiteral("tunovo"), argument);
    QPlainTextEdit *memo = memoOf(form);
    QVERIFY(memo);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The text area needs focus for the key clicks of Type and Key steps to reach it.
    memo->setFocus();

    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Select:
        case Step::Caret: {
            // Uses a fresh cursor on the document: setPosition followed by KeepAnchor selects from
            // "from" to "to", or only moves the caret when they are equal.
            QTextCursor cursor(memo->document());
            cursor.setPosition(step.from);
            cursor.setPosition(step.to, QTextCursor::KeepAnchor);
            memo->setTextCursor(cursor);
            break;
        }
        case Step::Clip:
            QGuiApplication::clipboard()->setText(step.text);
            break;
        case Step::ClearClip:
            QGuiApplication::clipboard()->clear();
            break;
        case Step::Type:
            QTest::keyClicks(memo, step.text);
            break;
        case Step::Key:
            QTest::keyClick(memo, Qt::Key(step.from));
            break;
        case Step::Trigger: {
            auto *action = form.findChild<QAction *>(step.text);
            // A misspelt action name fails the row here, naming the action, instead of
            // dereferencing a null pointer.
            QVERIFY2(action, qPrintable(step.text));
            action->trigger();
            break;
        }
        case Step::Redo:
            // Redo is called on the text area directly, not through an action.
            memo->redo();
            break;
        }
    }

    QCOMPARE(memo->toPlainText(), text);
    // Rows with -1 skip both selection checks.
    if (selectionStart >= 0) {
        QCOMPARE(memo->textCursor().selectionStart(), selectionStart);
        QCOMPARE(memo->textCursor().selectionEnd(), selectionEnd);
    }
    if (checkClipboard)
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // The editing commands leave the file name alone.
    QCOMPARE(form.currentFileName(), argument);
}

void TestEditing::about_data()
{
    QTest::addColumn<bool>("loaded");
    // Stored as an int and cast back to Qt::Key inside the handler.
    QTest::addColumn<int>("closeKey");

    QTest::newRow("empty window, Esc") << false << int(Qt::Key_Escape);
    QTest::newRow("empty window, Return") << false << int(Qt::Key_Return);
    QTest::newRow("loaded, Esc") << true << int(Qt::Key_Escape);
    QTest::newRow("loaded, Return") << true << int(Qt::Key_Return);
    // The keypad Enter key is a separate key from Return, so both are tried.
    QTest::newRow("loaded, keypad Enter") << true << int(Qt::Key_Enter);
}

void TestEditing::about()
{
    QFETCH(bool, loaded);
    QFETCH(int, closeKey);

    TForm1 form(QStringLiteral("tunovo"), loaded ? m_lyrics : QByteArray());
    QPlainTextEdit *memo = memoOf(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    memo->setFocus();
    QTextCursor cursor(memo->document());
    // A loaded window gets the selection 1 to 6, which spans the first line break; an empty window
    // gets only a caret at 0.
    cursor.setPosition(loaded ? 1 : 0);
    cursor.setPosition(loaded ? 6 : 0, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    // Reset after the selection is set, so the final check shows that the About box left the
    // clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
    const QString textBefore = memo->toPlainText();

    auto *action = form.findChild<QAction *>(QStringLiteral("mnuAbout"));
    QVERIFY(action);
    AboutSeen first;
    AboutSeen second;
    // The box is opened twice, each time with a fresh ModalSteps and record, to check that a
    // second opening also works and shows the same text.
    for (AboutSeen *seen : { &first, &second }) {
        // The handler is added before the trigger, because the box is modal and the trigger
        // returns only once the box is closed.
        ModalSteps steps;
        // Reads the box, then closes it with the key as the user would press it.
        steps.add(isAboutBox, [seen, closeKey](QWidget *window) {
            // The cast relies on isAboutBox having matched this window.
            auto *box = static_cast<QMessageBox *>(window);
            seen->found = true;
            seen->objectName = box->objectName();
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            for (QAbstractButton *button : box->buttons())
                seen->buttons.append(box->standardButton(button));
            const QAbstractButton *ok = box->button(QMessageBox::Ok);
            seen->defaultIsOk = box->defaultButton() == ok && box->escapeButton() == ok;
            seen->parentless = box->parentWidget() == nullptr;
            seen->modality = box->windowModality();
            // Sends the key to the widget that has focus inside the box, or to the box itself when
            // none has.
            QWidget *target = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(target, Qt::Key(closeKey));
            seen->closedByKey = !box->isVisible();
            // Closing the box here keeps the trigger from blocking when the key did not close it;
            // closedByKey already records that failure.
            if (box->isVisible())
                box->done(QDialog::Rejected);
        });
        action->trigger();
        QVERIFY2(steps.allAnswered(), steps.report());
    }

    QVERIFY(first.found);
    QCOMPARE(first.objectName, QStringLiteral("aboutBox"));
    QCOMPARE(first.title, QStringLiteral("Information"));
    QCOMPARE(first.icon, QMessageBox::Information);
    QCOMPARE(first.buttons, QList<QMessageBox::StandardButton> { QMessageBox::Ok });
    QVERIFY(first.defaultIsOk);
    QVERIFY(first.parentless);
    QCOMPARE(first.modality, Qt::ApplicationModal);
    QVERIFY(first.closedByKey);

    // Four lines with one empty line between each two; nothing after the last.
    const QStringList lines = first.text.split(QLatin1Char('\n'));
    // Seven parts with the odd indices empty: four text lines at indices 0, 2, 4 and 6.
    QCOMPARE(lines.size(), 7);
    // TUNOVO_VERSION is joined to the literal at compile time, so it has to expand to a string
    // literal.
    QCOMPARE(lines.at(0), QStringLiteral("Tunovo " TUNOVO_VERSION));
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines.at(i).isEmpty() == (i % 2 == 1), qPrintable(first.text));
        // No line may have leading or trailing blanks.
        QCOMPARE(lines.at(i).trimmed(), lines.at(i));
    }

    QVERIFY(second.found);
    QVERIFY(second.closedByKey);
    QCOMPARE(second.text, first.text);
    QCOMPARE(second.title, first.title);

    // The About box must change none of these: the text, the selection, the clipboard or the
    // window title.
    QCOMPARE(memo->toPlainText(), textBefore);
    QCOMPARE(memo->textCursor().selectionStart(), loaded ? 1 : 0);
    QCOMPARE(memo->textCursor().selectionEnd(), loaded ? 6 : 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tunovo"));
}

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
