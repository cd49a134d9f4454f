#pragma once

#include "TestSupport.h"
#include "ui/Unit_Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <utility>

inline QPlainTextEdit *memoOf(const TForm1 &form)
{
    return form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
}

// The whole text with "\n" between lines, as the window itself reads it: toPlainText() would turn
// no-break spaces into blanks.
inline QString memoText(const TForm1 &form)
{
    QString text = memoOf(form)->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

inline void triggerAction(const TForm1 &form, const QString &name)
{
    form.findChild<QAction *>(name)->trigger();
}

// What a modal window or popup showed when it came up.
struct SeenWindow
{
    QString className;
    QString objectName;
    QString title;
    QString text; // a message box's text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
};

// Answers the modal windows and popup menus a command opens, one step for each, in the order they
// come: every one of them runs its own event loop inside the command, so they are watched from a
// timer. A window that no step expects is recorded and rejected, so a wrong turn fails the test
// instead of hanging it. Create it before the command (or the window whose start-up shows a box).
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
    // Every window met, expected or not, in order.
    const QList<SeenWindow> &seen() const { return m_seen; }
    // For QVERIFY2: what went wrong, if anything.
    QByteArray report() const
    {
        QStringList problems = m_unexpected;
        if (!m_steps.isEmpty())
            problems.append(QStringLiteral("%1 step(s) never reached").arg(m_steps.size()));
        return problems.join(QStringLiteral("; ")).toUtf8();
    }
    bool allAnswered() const { return m_unexpected.isEmpty() && m_steps.isEmpty(); }

private:
    struct Step
    {
        Match match;
        Act act;
    };

    static SeenWindow describe(QWidget *window)
    {
        SeenWindow seen;
        seen.className = QString::fromLatin1(window->metaObject()->className());
        seen.objectName = window->objectName();
        seen.title = window->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(window)) {
            seen.text = box->text();
            seen.icon = box->icon();
            for (QAbstractButton *button : box->buttons())
                seen.buttons.append(box->standardButton(button));
        }
        return seen;
    }

    void poll()
    {
        QWidget *window = QApplication::activePopupWidget();
        if (!window)
            window = QApplication::activeModalWidget();
        if (!window || m_busy.contains(window))
            return;
        const SeenWindow seen = describe(window);
        m_seen.append(seen);
        if (m_steps.isEmpty() || !m_steps.constFirst().match(window)) {
            QString what = seen.className + QLatin1Char(' ') + seen.objectName;
            if (!seen.text.isEmpty())
                what += QLatin1String(": ") + seen.text;
            m_unexpected.append(what);
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialog->reject();
            else
                window->close();
            return;
        }
        // Run outside the timer's slot: a timer does not fire again while its slot runs, and the
        // step may open the next window.
        const Step step = m_steps.takeFirst();
        m_busy.append(window);
        QMetaObject::invokeMethod(
            this,
            [this, step, window] {
                step.act(window);
                m_busy.removeOne(window);
            },
            Qt::QueuedConnection);
    }

    QTimer m_timer;
    QList<Step> m_steps;
    QList<QWidget *> m_busy;
    QStringList m_unexpected;
    QList<SeenWindow> m_seen;
};

inline bool isSaveDialog(QWidget *widget)
{
    return qobject_cast<QFileDialog *>(widget) && widget->objectName() == QLatin1String("dlgSave");
}

inline bool isErrorBox(QWidget *widget)
{
    return qobject_cast<QMessageBox *>(widget) && widget->objectName() == QLatin1String("errorBox");
}

inline bool isAboutBox(QWidget *widget)
{
    return qobject_cast<QMessageBox *>(widget) && widget->objectName() == QLatin1String("aboutBox");
}

// The file dialog's own "replace it?" question.
inline bool isQuestion(QWidget *widget)
{
    return qobject_cast<QMessageBox *>(widget) && !isErrorBox(widget) && !isAboutBox(widget);
}

inline QLineEdit *nameEdit(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// The name is set whole: typed key by key, the box's completer could pop up and take the Return.
inline void typeNameAndReturn(QWidget *dialog, const QString &name)
{
    QLineEdit *edit = nameEdit(dialog);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

inline void cancel(QWidget *dialog)
{
    QTest::keyClick(nameEdit(dialog), Qt::Key_Escape);
}

// A box without that button is closed all the same, so a wrong box cannot hang the test.
inline void press(QWidget *box, QMessageBox::StandardButton which)
{
    if (QAbstractButton *button = static_cast<QMessageBox *>(box)->button(which))
        QTest::mouseClick(button, Qt::LeftButton);
    else
        static_cast<QMessageBox *>(box)->reject();
}

// Drags local files over the text area and drops them there, as a file manager does: the paths
// travel as a percent-encoded uri-list, which keeps bytes that are not UTF-8. Returns whether the
// window took the drag; the queued loads have run when it returns. No paths: a drag of plain text.
inline bool dropOnTextArea(TForm1 &form, const QList<QByteArray> &paths)
{
    QMimeData mime;
    if (paths.isEmpty()) {
        mime.setText(QStringLiteral("some words, no file"));
    } else {
        QByteArray uriList;
        for (const QByteArray &path : paths)
            uriList += "file://" + path.toPercentEncoding("/") + "\r\n";
        mime.setData(QStringLiteral("text/uri-list"), uriList);
    }
    QWindow *window = form.windowHandle();
    const QPlainTextEdit *memo = memoOf(form);
    const QPoint at = memo->viewport()->mapTo(&form, QPoint(20, 20));
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    const bool accepted = enter.isAccepted();
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);

    // Posted after the loads, so it runs once they (and any error box they showed) are done.
    bool settled = false;
    QMetaObject::invokeMethod(
        &form, [&settled] { settled = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&settled] { return settled; }) && accepted;
}

inline bool showAndWait(TForm1 &form)
{
    form.show();
    return QTest::qWaitForWindowExposed(&form);
}

inline void pressOk(QWidget *box)
{
    press(box, QMessageBox::Ok);
}
