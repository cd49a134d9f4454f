#include "ProgressBar.h"

#include "TerminalText.h"
#include "text/TextSaving.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace tunovo::cli {

namespace {

// The terminal failing is no reason to stop the run.
void writeToTerminal(QByteArrayView bytes)
{
    [[maybe_unused]] const bool written = writeAll(STDERR_FILENO, bytes);
}

} // namespace

ProgressBar::ProgressBar(bool shown, std::size_t total)
    : m_shown(shown)
    , m_total(total)
    , m_sharesStandardOutput(::isatty(STDOUT_FILENO) == 1)
{ }

void ProgressBar::clear()
{
    if (m_shown && m_drawn)
        writeToTerminal("\r\033[K");
    m_drawn = false;
}

void ProgressBar::makeRoomFor(int fd)
{
    if (fd == STDERR_FILENO || m_sharesStandardOutput)
        clear();
}

void ProgressBar::show(std::size_t done, const QByteArray &current)
{
    if (!m_shown)
        return;
    // Cleared or not, the bar waits its tenth of a second: a dry run clears it for every line.
    const auto now = std::chrono::steady_clock::now();
    if (done != m_total && m_lastDrawn && now - *m_lastDrawn < std::chrono::milliseconds(100))
        return;
    m_lastDrawn = now;
    winsize size {};
    const int columns =
        ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    constexpr int barWidth = 20;
    const int filled = m_total == 0 ? barWidth : int(barWidth * done / m_total);
    const QByteArray bar = '[' + QByteArray(filled, '#') + QByteArray(barWidth - filled, ' ') +
        "] " + QByteArray::number(qulonglong(done)) + '/' +
        QByteArray::number(qulonglong(m_total)) + ' ';
    // The last column stays empty, so the cursor never wraps to a new line.
    const int room = columns - 1 - int(bar.size());
    writeToTerminal("\r\033[K" + bar + terminalTail(terminalText(current), room));
    m_drawn = true;
}

} // namespace tunovo::cli
