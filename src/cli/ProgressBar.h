#pragma once

#include <QByteArray>

#include <chrono>
#include <cstddef>

namespace tunovo::cli {

// done/total and the current file on one line of the terminal, redrawn in place.
class ProgressBar final
{
public:
    ProgressBar(bool shown, std::size_t total);

    // Before anything else is written to the terminal.
    void clear();
    void show(std::size_t done, const QByteArray &current);

private:
    bool m_shown;
    std::size_t m_total;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_lastDrawn;
};

} // namespace tunovo::cli
