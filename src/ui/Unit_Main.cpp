#include "Unit_Main.h"

#include "Messages.h"
#include "lyrics/LyricsFile.h"
#include "script/ScriptConversion.h"
#include "text/FilePaths.h"
#include "text/TextSaving.h"

#include <QAbstractButton>
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString textFilesFilter = QStringLiteral("文本文件 (*.txt)");
const QString allFilesFilter = QStringLiteral("所有文件 (*.*)");

// A dropped file's path as the system's bytes: QUrl keeps percent-encoded bytes that are not UTF-8,
// which toLocalFile() would turn into U+FFFD.
QByteArray localPathBytes(const QUrl &url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

// The program's message boxes keep the English "OK" of the original whatever language Qt's own
// texts are in.
void keepEnglishOk(QMessageBox &box)
{
    if (QAbstractButton *ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("OK"));
}

QList<QByteArray> droppedPaths(const QMimeData *mimeData)
{
    QList<QByteArray> paths;
    if (!mimeData || !mimeData->hasUrls())
        return paths;
    for (const QUrl &url : mimeData->urls()) {
        if (url.isLocalFile())
            paths.append(localPathBytes(url));
    }
    return paths;
}

} // namespace

TForm1::TForm1(const QString &applicationTitle, const QByteArray &firstArgument, QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint)
    , m_applicationTitle(applicationTitle)
    , m_saveFilter(textFilesFilter)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tunovo"));
    resize(318, 372);
    move(365, 175);

    buildMemo();
    buildMenu();
    buildSaveDialog();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);

    FormCreate(firstArgument);
}

void TForm1::buildMemo()
{
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);

    // A Song-style face for Chinese; Latin letters come from a clean sans first, since UMing's
    // Latin glyphs are poor.
    QFont font;
    font.setFamilies({ QStringLiteral("DejaVu Sans"), QStringLiteral("SimSun"),
                       QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN") });
    font.setPixelSize(12);
    Memo1->setFont(font);

    // The selection is hidden while the text area has no focus.
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Inactive, QPalette::Text));
    Memo1->setPalette(palette);

    // Files dropped on the text area belong to the window.
    Memo1->setAcceptDrops(false);
    Memo1->viewport()->setAcceptDrops(false);
    setAcceptDrops(true);

    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        Memo1->setFocus(Qt::PopupFocusReason);
        PopMnu->exec(Memo1->viewport()->mapToGlobal(position));
    });
}

QAction *TForm1::addMenuItem(QMenu *menu, const char *objectName, const QString &caption)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(objectName));
    menu->addAction(action);
    return action;
}

QAction *TForm1::addSeparator(QMenu *menu, const char *objectName)
{
    auto *separator = new QAction(this);
    separator->setObjectName(QLatin1String(objectName));
    separator->setSeparator(true);
    menu->addAction(separator);
    return separator;
}

void TForm1::buildMenu()
{
    PopMnu = new QMenu(this);
    PopMnu->setObjectName(QStringLiteral("PopMnu"));

    N1 = addMenuItem(PopMnu, "N1", QStringLiteral("另存为"));
    N12 = addMenuItem(PopMnu, "N12", QStringLiteral("编码转换"));
    auto *conversionMenu = new QMenu(PopMnu);
    conversionMenu->setObjectName(QStringLiteral("N12Menu"));
    N12->setMenu(conversionMenu);
    mnuGB = addMenuItem(conversionMenu, "mnuGB", QStringLiteral("转为简体"));
    mnuBig = addMenuItem(conversionMenu, "mnuBig", QStringLiteral("转为繁体"));
    N2 = addSeparator(PopMnu, "N2");
    N3 = addMenuItem(PopMnu, "N3", QStringLiteral("撤销"));
    N5 = addSeparator(PopMnu, "N5");
    N4 = addMenuItem(PopMnu, "N4", QStringLiteral("剪切"));
    N6 = addMenuItem(PopMnu, "N6", QStringLiteral("复制"));
    N7 = addMenuItem(PopMnu, "N7", QStringLiteral("粘贴"));
    N8 = addMenuItem(PopMnu, "N8", QStringLiteral("删除"));
    N9 = addSeparator(PopMnu, "N9");
    N10 = addMenuItem(PopMnu, "N10", QStringLiteral("全选"));
    N11 = addSeparator(PopMnu, "N11");
    mnuAbout = addMenuItem(PopMnu, "mnuAbout", QStringLiteral("关于"));

    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    connect(mnuGB, &QAction::triggered, this, &TForm1::mnuGBClick);
    connect(mnuBig, &QAction::triggered, this, &TForm1::mnuBigClick);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(N6, &QAction::triggered, this, &TForm1::N6Click);
    connect(N7, &QAction::triggered, this, &TForm1::N7Click);
    connect(N8, &QAction::triggered, this, &TForm1::N8Click);
    connect(N10, &QAction::triggered, this, &TForm1::N10Click);
    connect(mnuAbout, &QAction::triggered, this, &TForm1::mnuAboutClick);
}

void TForm1::buildSaveDialog()
{
    dlgSave = new QFileDialog(this);
    dlgSave->setObjectName(QStringLiteral("dlgSave"));
    dlgSave->setOption(QFileDialog::DontUseNativeDialog);
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave->setFileMode(QFileDialog::AnyFile);
    dlgSave->setDefaultSuffix(QStringLiteral("txt"));
    dlgSave->setNameFilters({ textFilesFilter, allFilesFilter });
    dlgSave->setSizeGripEnabled(true);
    // "*.*" means every file to the user, but Qt would list only names with a dot in them.
    connect(dlgSave, &QFileDialog::filterSelected, this, [this](const QString &filter) {
        if (filter != allFilesFilter)
            return;
        if (auto *model = dlgSave->findChild<QFileSystemModel *>())
            model->setNameFilters({ QStringLiteral("*") });
    });
}

void TForm1::FormCreate(const QByteArray &firstArgument)
{
    if (firstArgument.isEmpty())
        return;
    FileName = firstArgument;
    LoadLyrics();
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QList<QByteArray> paths = droppedPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // Loaded once the drag has ended: an error box inside the drop would keep the drag source
    // waiting for its answer.
    QMetaObject::invokeMethod(
        this, [this, paths] { WMDropFiles(paths); }, Qt::QueuedConnection);
}

void TForm1::WMDropFiles(const QList<QByteArray> &paths)
{
    for (const QByteArray &path : paths) {
        FileName = path;
        if (!LoadLyrics())
            break;
    }
}

bool TForm1::LoadLyrics()
{
    tunovo::LyricsRead read = tunovo::readLyricsFile(FileName);
    if (!read.error.isEmpty()) {
        showErrorMessage(read.error);
        return false;
    }
    tunovo::removeTimeTags(read.lines, RegExp1);
    replaceText(read.lines);
    return true;
}

// The whole text with "\n" between lines. toPlainText() would turn no-break spaces into blanks.
QString TForm1::memoText() const
{
    QString text = Memo1->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// A text that ends with a line break has no empty line after it, and an empty text has no lines.
QStringList TForm1::memoLines() const
{
    QString text = memoText();
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// Every line followed by a line break, the caret at the end, nothing to undo.
void TForm1::replaceText(const QStringList &lines)
{
    QString text;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 1;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    Memo1->setPlainText(text);
    Memo1->moveCursor(QTextCursor::End);
    Memo1->ensureCursorVisible();
}

void TForm1::convertText(tunovo::ChineseScript target)
{
    const QString error = tunovo::prepareScriptConverter(target);
    if (!error.isEmpty()) {
        showErrorMessage(error);
        return;
    }
    replaceText(tunovo::convertLines(memoLines(), target));
}

void TForm1::mnuGBClick()
{
    convertText(tunovo::ChineseScript::Simplified);
}

void TForm1::mnuBigClick()
{
    convertText(tunovo::ChineseScript::Traditional);
}

void TForm1::N1Click()
{
    dlgSave->selectNameFilter(m_saveFilter);
    const QString proposal = tunovo::proposedSaveName(FileName);
    if (!proposal.isEmpty()) {
        dlgSave->selectFile(proposal);
    } else if (auto *nameBox = dlgSave->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
        // selectFile() ignores an empty name, which would leave the previous save's name there.
        nameBox->clear();
    }
    if (dlgSave->exec() != QDialog::Accepted)
        return;
    m_saveFilter = dlgSave->selectedNameFilter();
    const QStringList chosen = dlgSave->selectedFiles();
    if (chosen.isEmpty())
        return;
    const QString error =
        tunovo::saveTextFile(chosen.constFirst(), memoText(), tunovo::systemEncodingName());
    if (!error.isEmpty())
        showErrorMessage(error);
}

void TForm1::N3Click()
{
    Memo1->undo();
}

void TForm1::N4Click()
{
    Memo1->cut();
}

void TForm1::N6Click()
{
    Memo1->copy();
}

void TForm1::N7Click()
{
    Memo1->paste();
}

void TForm1::N8Click()
{
    // Removes the selection as an undoable edit and leaves the clipboard alone.
    QTextCursor cursor = Memo1->textCursor();
    cursor.removeSelectedText();
    Memo1->setTextCursor(cursor);
}

void TForm1::N10Click()
{
    Memo1->selectAll();
}

void TForm1::mnuAboutClick()
{
    // Without a parent the box is centred on the screen rather than on the window.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), tunovo::aboutText(),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("aboutBox"));
    keepEnglishOk(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

void TForm1::showErrorMessage(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, m_applicationTitle, tunovo::withFullStop(message),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("errorBox"));
    keepEnglishOk(box);
    box.exec();
}
