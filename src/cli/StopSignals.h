#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace tunovo::cli {

// SIGINT, SIGTERM and SIGHUP while a run lasts: they are blocked in every thread and taken by one
// thread of their own with sigwait(), so that stopping the run needs nothing that is unsafe in a
// signal handler. Made before any other thread, which inherits the blocked set.
class StopSignals final
{
public:
    explicit StopSignals(std::function<void()> onSignal);
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // The signal taken, or 0.
    int received() const { return m_received.load(); }
    // The exit code a shell gives a process ended by that signal: 128 + its number.
    int exitCode() const { return 128 + m_received.load(); }

private:
    std::function<void()> m_onSignal;
    std::atomic<int> m_received { 0 };
    std::atomic<bool> m_finished { false };
    std::thread m_thread;
};

} // namespace tunovo::cli
