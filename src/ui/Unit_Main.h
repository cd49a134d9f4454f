#pragma once

#include "lyrics/TRegExp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QFileDialog;
class QMenu;
class QPlainTextEdit;

namespace tunovo {
enum class ChineseScript;
}

// The program's one window: the lyric text area, its context menu and every command.
class TForm1 final : public QWidget
{
    Q_OBJECT

public:
    // Builds the window, then runs FormCreate: firstArgument, when not empty, is loaded before the
    // window is first shown. applicationTitle is the caption of the error boxes.
    TForm1(const QString &applicationTitle, const QByteArray &firstArgument,
           QWidget *parent = nullptr);

    const QByteArray &currentFileName() const { return FileName; }
    const TRegExp &regularExpression() const { return RegExp1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void N1Click();
    void N3Click();
    void N4Click();
    void N6Click();
    void N7Click();
    void N8Click();
    void N10Click();
    void mnuAboutClick();
    void mnuGBClick();
    void mnuBigClick();

private:
    // The window's components, in the order the original declared them.
    QPlainTextEdit *Memo1 = nullptr;
    QMenu *PopMnu = nullptr;
    QAction *N1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
    QAction *N4 = nullptr;
    QAction *N5 = nullptr;
    QAction *N6 = nullptr;
    QAction *N7 = nullptr;
    QAction *N8 = nullptr;
    QAction *N9 = nullptr;
    QAction *N10 = nullptr;
    QFileDialog *dlgSave = nullptr;
    TRegExp RegExp1;
    QAction *N11 = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *N12 = nullptr;
    QAction *mnuGB = nullptr;
    QAction *mnuBig = nullptr;
    QByteArray FileName; // the system's bytes, so names that are not UTF-8 still open

    void FormCreate(const QByteArray &firstArgument);
    void WMDropFiles(const QList<QByteArray> &paths);
    bool LoadLyrics();

    void buildMemo();
    void buildMenu();
    void buildSaveDialog();
    QAction *addMenuItem(QMenu *menu, const char *objectName, const QString &caption);
    QAction *addSeparator(QMenu *menu, const char *objectName);

    QString memoText() const;
    void replaceText(QStringList lines);
    void convertText(tunovo::ChineseScript target);
    void showErrorMessage(const QString &message);

    QString m_applicationTitle;
    QByteArray m_shownFileName; // the file whose text was last loaded
    QString m_saveFilter;
};
