#include "OrderedRun.h"

#include <algorithm>
#include <new>
#include <thread>

namespace tunovo::cli {

OrderedRun::OrderedRun(int jobs, const std::vector<InputFile> &inputs)
    : m_jobs(std::size_t(std::max(jobs, 1)))
    , m_inputs(inputs)
    , m_window(m_jobs * 4)
    , m_slots(m_window)
{ }

void OrderedRun::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_done.notify_all();
    m_room.notify_all();
}

bool OrderedRun::run(const TaskMaker &makeTask, const Report &report)
{
    std::vector<std::thread> workers;
    const std::size_t threadCount = std::min(m_jobs, m_inputs.size());
    for (std::size_t index = 0; index < threadCount; ++index)
        workers.emplace_back([this, &makeTask] { work(makeTask); });
    for (std::size_t index = 0; index < m_inputs.size(); ++index) {
        Outcome outcome;
        {
            std::unique_lock lock(m_mutex);
            m_done.wait(lock, [&] { return m_stopped || m_slots[index % m_window].has_value(); });
            if (m_stopped)
                break;
            outcome = std::move(*m_slots[index % m_window]);
            m_slots[index % m_window].reset();
            ++m_reported;
        }
        m_room.notify_all();
        report(m_inputs[index], outcome);
    }
    for (std::thread &worker : workers)
        worker.join();
    std::lock_guard lock(m_mutex);
    for (std::optional<Outcome> &slot : m_slots)
        slot.reset();
    return !m_stopped;
}

void OrderedRun::work(const TaskMaker &makeTask)
{
    const Task task = makeTask();
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [&] {
                return m_stopped || m_next >= m_inputs.size() || m_next < m_reported + m_window;
            });
            if (m_stopped || m_next >= m_inputs.size())
                return;
            index = m_next++;
        }
        Outcome outcome;
        try {
            outcome = task(m_inputs[index]);
        } catch (const std::bad_alloc &) {
            outcome = {};
            outcome.verdict = Verdict::Fail;
            outcome.reason = QStringLiteral("Not enough memory");
        }
        {
            std::lock_guard lock(m_mutex);
            m_slots[index % m_window] = std::move(outcome);
        }
        m_done.notify_one();
    }
}

} // namespace tunovo::cli
