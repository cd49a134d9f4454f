#pragma once

#include <QByteArray>

#include <chrono>
#include <cstddef>
#include <optional>

namespace tunovo::cli {

// done/total and the current file (its path's bytes, shown escaped) on one line of the terminal,
// redrawn in place at most ten times a second, however often lines are written above it.
class ProgressBar final
{
public:
    ProgressBar(bool shown, std::size_t total);

    // Before anything else is written to the terminal.
    void clear();
    // Before a line goes to fd: clears the bar when that line would land on it.
    void makeRoomFor(int fd);
    void show(std::size_t done, const QByteArray &current);

private:
    bool m_shown;
    std::size_t m_total;
    bool m_sharesStandardOutput;
    bool m_drawn = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastDrawn;
};

} // namespace tunovo::cli
