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
#include <QTimer>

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
    QTimer::singleShot(0, &form, [&] {
        auto *dialog = form.findChild<QFileDialog *>(QStringLiteral("dlgSave"));
        if (!dialog)
            return;
        if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
            if (QAbstractButton *save = buttons->button(QDialogButtonBox::Save))
                acceptText = save->text();
        dialog->reject();
    });
    form.findChild<QAction *>(QStringLiteral("N1"))->trigger();
    QVERIFY2(acceptText.contains(u("保存")), qPrintable(acceptText));
}

void TestTranslations::messageBoxesKeepTheirEnglishOk()
{
    TForm1 form(QStringLiteral("tunovo"), QByteArray());
    QString title;
    QString okText;
    QTimer::singleShot(0, &form, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                okText = ok->text();
            box->accept();
        }
    });
    form.findChild<QAction *>(QStringLiteral("mnuAbout"))->trigger();
    QCOMPARE(title, u("Information"));
    QCOMPARE(okText, u("OK"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
