/*
 * Words the notice that OrderedRun::run gives when fewer worker threads start than wanted, with
 * the system's text for the error that stopped them.
 */
#include "OrderedRun.h"

#include "text/SystemText.h"

namespace tunovo::cli {

QString fewerWorkers(std::size_t started, std::size_t wanted, int error)
{
    if (started == 0)
        return QStringLiteral("No worker thread could start (%1); going on in the main thread")
            .arg(systemErrorText(error));
    return QStringLiteral("Only %1 of %2 worker threads could start (%3); going on with %1")
        .arg(started)
        .arg(wanted)
        .arg(systemErrorText(error));
}

} // namespace tunovo::cli
