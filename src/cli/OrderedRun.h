#pragma once

#include <QString>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace tunovo::cli {

// The notice when fewer workers than wanted could start: none (started 0) or only some.
QString fewerWorkers(std::size_t started, std::size_t wanted, int error);

// Items are done by a pool of threads, but reported strictly in their order. At most `window`
// results wait to be reported, so memory stays the same however many items there are.
template<typename Item, typename Result> class OrderedRun final
{
public:
    // One task for every worker: called from many threads at once, so it must not change what it
    // shares.
    using Task = std::function<Result(const Item &)>;
    using Report = std::function<void(const Item &, Result &)>;
    // A line for the user, said at most once, before the first report.
    using Notice = std::function<void(const QString &)>;

    OrderedRun(int jobs, const std::vector<Item> &items)
        : m_jobs(std::size_t(std::max(jobs, 1)))
        , m_items(items)
        , m_window(m_jobs * 4)
        , m_slots(m_window)
    { }

    // Report runs on the calling thread, once per item, in order. False when stopped. Workers
    // that cannot start (`ulimit -u`, `ulimit -v`) leave the items to those that did, down to the
    // calling thread alone, and a notice says so.
    bool run(const Task &task, const Notice &notice, const Report &report)
    {
        std::vector<std::thread> workers;
        const std::size_t wanted = std::min(m_jobs, m_items.size());
        int startError = 0;
        for (std::size_t index = 0; index < wanted && startError == 0; ++index) {
            try {
                workers.emplace_back([this, &task] { work(task); });
            } catch (const std::system_error &error) {
                startError = error.code().value();
            } catch (const std::bad_alloc &) {
                startError = ENOMEM;
            }
        }
        if (startError != 0)
            notice(fewerWorkers(workers.size(), wanted, startError));
        if (workers.empty()) {
            for (const Item &item : m_items) {
                if (stopped())
                    return false;
                Result result = task(item);
                report(item, result);
            }
            return !stopped();
        }
        for (std::size_t index = 0; index < m_items.size(); ++index) {
            std::optional<Result> result;
            {
                std::unique_lock lock(m_mutex);
                m_done.wait(lock,
                            [&] { return m_stopped || m_slots[index % m_window].has_value(); });
                if (m_stopped)
                    break;
                result.swap(m_slots[index % m_window]);
                ++m_reported;
            }
            m_room.notify_all();
            report(m_items[index], *result);
        }
        for (std::thread &worker : workers)
            worker.join();
        std::lock_guard lock(m_mutex);
        for (std::optional<Result> &slot : m_slots)
            slot.reset();
        return !m_stopped;
    }

    // From any thread, the report included: no new item is taken and none is reported any more;
    // the results in flight are dropped once their workers are done.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_done.notify_all();
        m_room.notify_all();
    }

private:
    void work(const Task &task)
    {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(m_mutex);
                m_room.wait(lock, [&] {
                    return m_stopped || m_next >= m_items.size() || m_next < m_reported + m_window;
                });
                if (m_stopped || m_next >= m_items.size())
                    return;
                index = m_next++;
            }
            Result result = task(m_items[index]);
            {
                std::lock_guard lock(m_mutex);
                m_slots[index % m_window] = std::move(result);
            }
            m_done.notify_one();
        }
    }

    bool stopped()
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

    const std::size_t m_jobs;
    const std::vector<Item> &m_items;
    const std::size_t m_window;
    std::mutex m_mutex;
    std::condition_variable m_done; // a result is ready
    std::condition_variable m_room; // a result was reported
    std::vector<std::optional<Result>> m_slots;
    std::size_t m_next = 0;
    std::size_t m_reported = 0;
    bool m_stopped = false;
};

} // namespace tunovo::cli
