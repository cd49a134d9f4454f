// The reference for the window's start-up: a bare Qt program with one QPlainTextEdit that shows a
// UTF-8 file's text as it is, set up as the window's text area is (frame, wrapping, scroll bars,
// font, size, caret at the end). Built with the same flags as the program.
//   bare_window FILE
#include "ui/FirstPaintReport.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("Bare"));
    edit.resize(318, 372);
    edit.move(365, 175);
    edit.setFrameStyle(QFrame::Box | QFrame::Plain);
    edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font;
    font.setFamilies({ QStringLiteral("DejaVu Sans"), QStringLiteral("SimSun"),
                       QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN") });
    font.setPixelSize(12);
    edit.setFont(font);
    if (argc > 1) {
        QFile file(QFile::decodeName(argv[1]));
        if (file.open(QIODevice::ReadOnly))
            edit.setPlainText(QString::fromUtf8(file.readAll()));
    }
    edit.moveCursor(QTextCursor::End);
    edit.ensureCursorVisible();
    tunovo::FirstPaintReport::installOn(edit.viewport());
    edit.show();
    return QApplication::exec();
}
