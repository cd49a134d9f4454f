/*
 * Writes each input's bytes to standard output and settles the input as written. On the first
 * failed write, the stream is marked broken and the failure is reported.
 */
#include "StandardOutput.h"

#include "text/StagedFile.h"
#include "text/SystemText.h"

#include <cerrno>
#include <unistd.h>

namespace tunovo::cli {

Settlements StandardOutput::write(const QByteArray &input, const QByteArray &bytes)
{
    if (m_broken || writeAll(STDOUT_FILENO, bytes))
        return { Written { input } };
    m_broken = true;
    const int error = errno;
    // A closed pipe leaves the run's failure without words.
    m_readerLeft = error == EPIPE;
    return { Failed { { input, {} } },
             RunFailed {
                 { "standard output", error == EPIPE ? QString() : systemErrorText(error) } } };
}

} // namespace tunovo::cli
