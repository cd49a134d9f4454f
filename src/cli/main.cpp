#include "BatchRun.h"
#include "CliOptions.h"
#include "TerminalText.h"

#include "text/SystemText.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// A closed 0, 1 or 2 would be handed to the next file opened, and messages would then be
// written into an output. Each one is held open on /dev/null instead; false when even that fails.
bool openStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free descriptor, which is this one.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!openStandardDescriptors())
        return 2;
    // Past `ulimit -f` a write then fails with EFBIG and its file is reported and cleaned up,
    // instead of the process being killed with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);

    // Qt takes the arguments it knows (-qmljsdebugger=...) out of the argv it is given, even
    // after "--"; every argument is ours, so it gets a copy of its own.
    std::vector<char *> qtArguments(argv, argv + argc + 1);
    int qtArgumentCount = argc;
    QCoreApplication application(qtArgumentCount, qtArguments.data());
    QCoreApplication::setApplicationName(QStringLiteral("tunovo-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TUNOVO_VERSION));

    const auto parsed = tunovo::cli::parseArguments(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(
            stderr, "tunovo-cli: %s\nTry 'tunovo-cli --help' for more information.\n",
            tunovo::cli::terminalText(tunovo::encodeSystemText(parsed.error().reason)).constData());
        return 2;
    }
    if (!parsed->earlyOutput.isEmpty()) {
        std::fputs(tunovo::encodeSystemText(parsed->earlyOutput).constData(), stdout);
        return 0;
    }
    return tunovo::cli::runBatch(parsed->options);
}
