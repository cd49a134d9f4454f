/*
 * Checks the two script-conversion commands, mnuBig and mnuGB, on a TForm1 built either with no
 * file or with a lyrics file. Each case puts text in the text area, fires the command by its
 * object name and compares the whole resulting text. The rows require several things of the
 * conversion. It works on whole logical lines. It ends a non-empty text with a line break. It
 * leaves characters other than Chinese as they are. It clears the undo history and keeps the
 * current file name.
 */
#include "script/ScriptConversion.h"
#include "ui/Unit_Main.h"

#include "WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

const QString title = QStringLiteral("tunovo");

} // namespace

class TestConvertCommand final : public QObject
{
    Q_OBJECT

private slots:
    void convertsWholeLines_data();
    void convertsWholeLines();
    void longWrappedLineStaysOneLine();
    void leavesNoUndoAndCaretAtEnd_data();
    void leavesNoUndoAndCaretAtEnd();
};

void TestConvertCommand::convertsWholeLines_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString big = QStringLiteral("mnuBig");
    const QString gb = QStringLiteral("mnuGB");
    // The first two rows differ only in the final line break: a missing one is added and one
    // already there is not doubled. An empty text gets none.
    QTest::newRow("final break added") << big << u("abc") << u("abc\n");
    QTest::newRow("final break kept") << gb << u("abc\n") << u("abc\n");
    QTest::newRow("empty last line kept") << big << u("abc\n\n") << u("abc\n\n");
    QTest::newRow("empty text stays empty") << gb << QString() << QString();
    QTest::newRow("one empty line") << big << u("\n") << u("\n");
    QTest::newRow("empty lines inside kept") << gb << u("\na\n\n\nb") << u("\na\n\n\nb\n");
    QTest::newRow("no Chinese") << big << u("Hello, world! 123\n\tsecond\u00A0line  ")
                                << u("Hello, world! 123\n\tsecond\u00A0line  \n");
    // Only the Chinese characters change; Latin letters, blanks and parentheses pass through
    // untouched.
    QTest::newRow("mixed line") << big << u("Love 头发 (OK) 歌") << u("Love 頭髮 (OK) 歌\n");
    QTest::newRow("to Traditional") << big << u("头发\n里面\n看着") << u("頭髮\n裡面\n看著\n");
    // 著 becomes 着 in 看著 but stays as it is in 著名, so the expected output depends on the word
    // around a character, not on the character alone.
    QTest::newRow("to Simplified")
        << gb << u("頭髮\n裡面\n看著 著名\n") << u("头发\n里面\n看着 著名\n");
    QTest::newRow("already Traditional") << big << u("頭髮 著名\n") << u("頭髮 著名\n");
    QTest::newRow("already Simplified") << gb << u("头发 里面\n") << u("头发 里面\n");
}

void TestConvertCommand::convertsWholeLines()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    TForm1 form(title, QByteArray());
    memoOf(form)->setPlainText(text);
    triggerAction(form, command);
    QCOMPARE(memoText(form), expected);
}

void TestConvertCommand::longWrappedLineStaysOneLine()
{
    TForm1 form(title, QByteArray());
    // A narrow window makes the 2000-character line wrap onto many visual rows.
    form.resize(160, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QPlainTextEdit *memo = memoOf(form);
    const QString line = u("头发里面 ").repeated(400);
    QCOMPARE(line.size(), 2000);
    memo->setPlainText(line);
    // Shown over many rows, so a conversion that went by rows would break it up.
    const QTextLayout *layout = memo->document()->firstBlock().layout();
    QVERIFY2(layout->lineCount() > 20, qPrintable(QString::number(layout->lineCount())));

    triggerAction(form, QStringLiteral("mnuBig"));
    // 400 repeats of five characters give 2000. After conversion it is still one block plus the
    // added line break, hence blockCount 2: the text block and the empty block after the break.
    QCOMPARE(memoText(form), u("頭髮裡面 ").repeated(400) + QLatin1Char('\n'));
    QCOMPARE(memo->document()->blockCount(), 2);
}

void TestConvertCommand::leavesNoUndoAndCaretAtEnd_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("lyrics");
    QTest::addColumn<QString>("expected");

    QTest::newRow("mnuBig") << QStringLiteral("mnuBig") << QByteArray("[00:01]头发\n[00:02]里面\n")
                            << u("頭髮\n裡面\nx\n");
    QTest::newRow("mnuGB") << QStringLiteral("mnuGB") << QByteArray("[00:01]頭髮\n[00:02]裡面\n")
                           << u("头发\n里面\nx\n");
}

void TestConvertCommand::leavesNoUndoAndCaretAtEnd()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, lyrics);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("song.lrc"));
    QVERIFY(writeBytes(path, lyrics));
    const QByteArray fileName = QFile::encodeName(path);
    TForm1 form(title, fileName);
    QPlainTextEdit *memo = memoOf(form);
    // The keystroke leaves an undo step, so the later check shows that the conversion removed it.
    QTest::keyClick(memo, Qt::Key_X);
    QVERIFY(memo->document()->isUndoAvailable());
    // The second line selected: the command still converts everything.
    QTextCursor cursor = memo->textCursor();
    // Positions 3 to 5 cover the two characters of the second shown line, after the first line and
    // its break.
    cursor.setPosition(3);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    QVERIFY(memo->textCursor().hasSelection());

    triggerAction(form, command);

    QCOMPARE(memoText(form), expected);
    QVERIFY(!memo->document()->isUndoAvailable());
    QVERIFY(!memo->textCursor().hasSelection());
    // characterCount includes the closing paragraph separator, so minus one is the last position:
    // the caret sits after the final line break.
    QCOMPARE(memo->textCursor().position(), memo->document()->characterCount() - 1);
    QCOMPARE(form.currentFileName(), fileName);
    // Ctrl+Z after the conversion must leave the converted text as it is.
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memoText(form), expected);
}

QTEST_MAIN(TestConvertCommand)
#include "tst_convertcommand.moc"
