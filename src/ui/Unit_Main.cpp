#include "Unit_Main.h"

#include "Messages.h"
#include "lyrics/LyricsCleaning.h"
#include "lyrics/LyricsFile.h"
#include "lyrics/LyricsText.h"
#include "lyrics/WindowTagPasses.h"
#include "script/ScriptConversion.h"
#include "text/FilePaths.h"
#include "text/TextSaving.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <new>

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

QString outOfMemory()
{
    return QStringLiteral("There is not enough memory for this text");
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

    // The text area's own menu never shows; ours opens at the pointer, or at the text's top-left
    // corner when the keyboard asks for it.
    Memo1->installEventFilter(this);
    Memo1->viewport()->installEventFilter(this);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    const auto popUpAt = [this](const QPoint &where) {
        Memo1->setFocus(Qt::PopupFocusReason);
        PopMnu->exec(where);
    };
    if (event->type() == QEvent::ContextMenu &&
        (watched == Memo1 || watched == Memo1->viewport())) {
        const auto *request = static_cast<QContextMenuEvent *>(event);
        popUpAt(request->reason() == QContextMenuEvent::Keyboard
                    ? Memo1->viewport()->mapToGlobal(QPoint(0, 0))
                    : request->globalPos());
        return true;
    }
    // Shift+F10 asks for the menu as the menu key does, but Qt makes no request of it on Linux.
    if (event->type() == QEvent::KeyPress && watched == Memo1) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            popUpAt(Memo1->viewport()->mapToGlobal(QPoint(0, 0)));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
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

// Built on first use: it is a third of what starting the window would otherwise cost.
void TForm1::buildSaveDialog()
{
    if (dlgSave)
        return;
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
    try {
        tunovo::Result<tunovo::LyricsRead> read = tunovo::readLyrics({ FileName });
        if (!read.ok()) {
            showErrorMessage(read.error().message());
            return false;
        }
        // The component is set up for the two passes as the window's always was; the passes
        // themselves run on the core's matcher made for exactly these two patterns.
        RegExp1.setGlobal(true);
        RegExp1.setPattern(tunovo::shortTimeTagPattern);
        RegExp1.setIgnoreCase(true);
        RegExp1.setPattern(tunovo::longTimeTagPattern);
        // The default options are the two passes alone.
        tunovo::Result<QStringList> cleaned =
            tunovo::cleanLines(std::move(read.value().lines), tunovo::CleanOptions());
        if (!cleaned.ok()) {
            showErrorMessage(cleaned.error().message());
            return false;
        }
        if (const tunovo::Result<void> shown = tunovo::checkShownLines(FileName, cleaned.value());
            !shown.ok()) {
            showErrorMessage(shown.error().message());
            return false;
        }
        replaceText(std::move(cleaned.value()));
    } catch (const std::bad_alloc &) {
        showErrorMessage(outOfMemory());
        return false;
    }
    m_shownFileName = FileName;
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

// Every line followed by a line break, the caret at the end, nothing to undo.
void TForm1::replaceText(QStringList lines)
{
    // The lines go before the text area takes its own copy of the text.
    const QString text = tunovo::textFromLines(lines);
    lines = QStringList();
    Memo1->setPlainText(text);
    Memo1->moveCursor(QTextCursor::End);
    Memo1->ensureCursorVisible();
}

void TForm1::convertText(tunovo::ChineseScript target)
{
    const auto converter = tunovo::ScriptConverter::open(target);
    if (!converter.ok()) {
        showErrorMessage(converter.error().message());
        return;
    }
    try {
        // One statement each, so that the text area's text, its lines and the converted lines are
        // not all held at once.
        QStringList lines = tunovo::linesFromText(memoText());
        lines = converter->convertLines(std::move(lines));
        replaceText(std::move(lines));
    } catch (const std::bad_alloc &) {
        showErrorMessage(outOfMemory());
    }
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
    buildSaveDialog();
    dlgSave->selectNameFilter(m_saveFilter);
    // The name of the file whose text is shown: after a failed load FileName names a file that
    // is not.
    const QString proposal = tunovo::proposedSaveName(m_shownFileName);
    if (!proposal.isEmpty()) {
        // The dialog knows folders only by their UTF-8 spelling: one named in another encoding
        // (GBK) goes into the name box, below the nearest folder the dialog can open, and is
        // found again by its displayed name once the dialog returns.
        const auto parentOf = [](const QString &path) {
            return path.left(qMax<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
        };
        QString folder = parentOf(proposal);
        while (folder.size() > 1 && !QFileInfo(folder).isDir())
            folder = parentOf(folder);
        dlgSave->setDirectory(folder);
        dlgSave->selectFile(proposal.mid(folder.size() == 1 ? 1 : folder.size() + 1));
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
    // The dialog speaks in displayed names; a folder whose name is GBK bytes is found again.
    const QByteArray path = tunovo::pathForDisplayed(chosen.constFirst());
    try {
        const tunovo::Result<void> saved = tunovo::saveTextFile(path, memoText());
        if (!saved.ok())
            showErrorMessage(saved.error().message());
    } catch (const std::bad_alloc &) {
        showErrorMessage(outOfMemory());
    }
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
