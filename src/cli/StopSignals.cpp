/*
 * Blocks SIGINT, SIGTERM and SIGHUP and takes them on a thread of their own with sigwait(). That
 * thread records the signal and calls the callback outside any signal handler.
 */
#include "StopSignals.h"

#include <csignal>
#include <pthread.h>

namespace tunovo::cli {

namespace {

sigset_t stopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

StopSignals::StopSignals(std::function<void()> onSignal)
    : m_onSignal(std::move(onSignal))
{
    const sigset_t set = stopSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_thread = std::thread([this, set] {
        int signal = 0;
        // The loop retries until sigwait() succeeds; one signal ends the wait.
        while (::sigwait(&set, &signal) != 0) { }
        // The destructor sets this flag before sending its own wake-up SIGHUP, so that signal is
        // ignored.
        if (m_finished.load())
            return;
        m_received.store(signal);
        m_onSignal();
    });
}

StopSignals::~StopSignals()
{
    // Wakes the waiting thread with a signal of its own set, which it then ignores.
    m_finished.store(true);
    // A thread that already took a signal returns on its own and needs no wake-up.
    if (m_received.load() == 0)
        ::pthread_kill(m_thread.native_handle(), SIGHUP);
    m_thread.join();
    const sigset_t set = stopSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace tunovo::cli
