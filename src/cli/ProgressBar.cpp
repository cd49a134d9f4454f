/*
 * Draws a progress line on standard error: a 20-cell bar, the done/total count, and as much of the
 * current file's name as fits the terminal width. Redraws come at most once every 100 ms, except
 * the last one. clear() erases the line so that other output starts at column one.
 */
#include "ProgressBar.h"

#include "text/TextSaving.h"

#include <QtGlobal>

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
{ }

void ProgressBar::clear()
{
    // The line is erased only if one was drawn, so a hidden bar writes nothing.
    if (m_shown && m_drawn)
        writeToTerminal("\r\033[K");
    m_drawn = false;
}

void ProgressBar::show(std::size_t done, const QByteArray &current)
{
    if (!m_shown)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The final count (done == total) skips the throttle, so the bar always ends full.
    if (done != m_total && m_drawn && now - m_lastDrawn < std::chrono::milliseconds(100))
        return;
    m_lastDrawn = now;
    winsize size {};
    // Falls back to 80 columns when standard error reports no width.
    const int columns =
        ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    constexpr int barWidth = 20;
    // Multiplying before dividing keeps partial progress visible: 3 of 8 fills 20*3/8 = 7 cells. A
    // zero total shows a full bar.
    const int filled = m_total == 0 ? barWidth : int(barWidth * done / m_total);
    QByteArray line = "\r\033[K[" + QByteArray(filled, '#') + QByteArray(barWidth - filled, ' ') +
        "] " + QByteArray::number(qulonglong(done)) + '/' +
        QByteArray::number(qulonglong(m_total)) + ' ';
    // For 3 of 8 on 80 columns, the line is 31 bytes, so room is 80-1-31+4 = 52. A 60-byte name
    // then shows as "..." followed by its last 49 bytes.
    const qsizetype room = columns - 1 - line.size() + 4; // "\r\033[K" takes no columns
    line += room > 3 && current.size() > room ? "..." + current.right(room - 3)
                                              : current.left(qMax<qsizetype>(room, 0));
    writeToTerminal(line);
    m_drawn = true;
}

} // namespace tunovo::cli
