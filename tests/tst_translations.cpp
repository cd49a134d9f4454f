/*
 * Checks that, once Qt's Chinese translations are installed, the form's save dialog shows a
 * translated Save button while its about box keeps an English title and OK. Each test queues a
 * ModalSteps handler that records texts from the matching modal and closes it, triggers a menu
 * action, then checks that every step ran before comparing the texts.
 */
#include "WindowTestSupport.h"

#include "ui/Translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// A process of its own: an installed translator changes every text Qt shows afterwards.
class TestTranslations final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saveDialogSpeaksTheUsersLanguage();
    void messageBoxesKeepTheirEnglishOk();
};

void TestTranslations::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QVERIFY2(tunovo::installQtTranslations(*qApp),
             "Qt's Chinese catalogue (Debian package qt6-translations-l10n) is needed");
}

void TestTranslations::saveDialogSpeaksTheUsersLanguage()
{
    TForm1 form(QStringLiteral("tunovo"), QByteArray());
    QString acceptText;
    ModalSteps steps;
    steps.add(isSaveDialog, [&](QWidget *dialog) {
        // The text stays empty when there is no button box or no Save button, so the final check
        // then fails with an empty message.
        if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
            if (QAbstractButton *save = buttons->button(QDialogButtonBox::Save))
                acceptText = save->text();
        cancel(dialog);
    });
    triggerAction(form, QStringLiteral("N1"));
    // Checked first, so a modal that never appeared is reported instead of showing up as an
    // empty-text mismatch.
    QVERIFY2(steps.allAnswered(), steps.report());
    QVERIFY2(acceptText.contains(u("保存")), qPrintable(acceptText));
}

void TestTranslations::messageBoxesKeepTheirEnglishOk()
{
    TForm1 form(QStringLiteral("tunovo"), QByteArray());
    QString title;
    QString okText;
    ModalSteps steps;
    steps.add(isAboutBox, [&](QWidget *box) {
        title = box->windowTitle();
        if (QAbstractButton *ok = static_cast<QMessageBox *>(box)->button(QMessageBox::Ok))
            okText = ok->text();
        pressOk(box);
    });
    triggerAction(form, QStringLiteral("mnuAbout"));
    QVERIFY2(steps.allAnswered(), steps.report());
    // The expected texts stay English even though the Chinese translations are installed.
    QCOMPARE(title, u("Information"));
    QCOMPARE(okText, u("OK"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
