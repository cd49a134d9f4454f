#include "BatchRun.h"
#include "CliOptions.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tunovo-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TUNOVO_VERSION));

    const tunovo::cli::ParsedArguments parsed = tunovo::cli::parseArguments(argc, argv);
    if (!parsed.usageError.isEmpty()) {
        std::fprintf(stderr, "tunovo-cli: %s\nTry 'tunovo-cli --help' for more information.\n",
                     parsed.usageError.toLocal8Bit().constData());
        return 2;
    }
    if (!parsed.earlyOutput.isEmpty()) {
        std::fputs(parsed.earlyOutput.toLocal8Bit().constData(), stdout);
        return 0;
    }
    return tunovo::cli::runBatch(parsed.options);
}
