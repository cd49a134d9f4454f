#include "OrderedRun.h"

#include "text/SystemText.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <thread>

namespace tunovo::cli {

OrderedRun::OrderedRun(int jobs, const std::vector<InputFile> &inputs)
    : m_jobs(std::size_t(std::max(jobs, 1)))
    , m_inputs(inputs)
    , m_window(m_jobs * 4)
    , m_slots(m_window)
{ }

namespace {

Outcome doTask(const OrderedRun::Task &task, const InputFile &input)
{
    try {
        return task(input);
    } catch (const std::bad_alloc &) {
        Outcome outcome;
        outcome.verdict = Verdict::Fail;
        outcome.reason = QStringLiteral("Not enough memory");
        return outcome;
    }
}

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

} // namespace

void OrderedRun::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_done.notify_all();
    m_room.notify_all();
}

bool OrderedRun::run(const TaskMaker &makeTask, const Notice &notice, const Report &report)
{
    std::vector<std::thread> workers;
    const std::size_t wanted = std::min(m_jobs, m_inputs.size());
    int startError = 0;
    for (std::size_t index = 0; index < wanted && startError == 0; ++index) {
        try {
            workers.emplace_back([this, &makeTask] { work(makeTask); });
        } catch (const std::system_error &error) {
            startError = error.code().value();
        } catch (const std::bad_alloc &) {
            startError = ENOMEM;
        }
    }
    if (startError != 0)
        notice(fewerWorkers(workers.size(), wanted, startError));
    if (workers.empty()) {
        const Task task = makeTask();
        for (const InputFile &input : m_inputs) {
            if (stopped())
                return false;
            Outcome outcome = doTask(task, input);
            report(input, outcome);
        }
        return !stopped();
    }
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

bool OrderedRun::stopped()
{
    std::lock_guard lock(m_mutex);
    return m_stopped;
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
        Outcome outcome = doTask(task, m_inputs[index]);
        {
            std::lock_guard lock(m_mutex);
            m_slots[index % m_window] = std::move(outcome);
        }
        m_done.notify_one();
    }
}

} // namespace tunovo::cli
