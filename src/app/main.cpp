#include "WindowIcon.h"
#include "ui/FirstPaintReport.h"
#include "ui/Messages.h"
#include "ui/Translations.h"
#include "ui/Unit_Main.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>

#include <csignal>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>

namespace {

QString describe(const std::exception &error)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), std::free);
    return QStringLiteral("%1: %2").arg(
        QString::fromLatin1(status == 0 ? name.get() : typeid(error).name()),
        QString::fromLocal8Bit(error.what()));
}

} // namespace

int main(int argc, char *argv[])
{
    // Past `ulimit -f` Save As then gets EFBIG and says "File too large"; the signal's default
    // would end the program and lose the unsaved text.
    std::signal(SIGXFSZ, SIG_IGN);
    // Taken before QApplication, which removes the arguments it knows from argv. The system hands
    // them over split and unquoted; an empty first one means no file.
    const QByteArray firstArgument = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const QString title = tunovo::applicationTitle(QFile::decodeName(argv[0]));

    QApplication application(argc, argv);
    tunovo::installQtTranslations(application);
    QIcon icon;
    for (int i = 0; i < tunovo::windowIconPixelsCount; ++i) {
        const tunovo::IconPixels &size = tunovo::windowIconPixels[i];
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar *>(size.pixels),
                                                 size.width, size.height, QImage::Format_ARGB32)));
    }
    QApplication::setWindowIcon(icon);

    std::unique_ptr<TForm1> Form1;
    try {
        Form1 = std::make_unique<TForm1>(title, firstArgument);
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, QStringLiteral("Application Error"), describe(error));
        return 1;
    }
    if (auto *memo = Form1->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")))
        tunovo::FirstPaintReport::installOn(memo->viewport());
    Form1->show();
    return QApplication::exec();
}
