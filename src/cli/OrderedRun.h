#pragma once

#include "FileList.h"
#include "Outcome.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tunovo::cli {

// Files are done by a pool of threads, but reported strictly in input order. At most `window`
// outcomes wait to be reported, so memory stays the same however many files there are.
class OrderedRun final
{
public:
    using Task = std::function<Outcome(const InputFile &)>;
    // Called once in each worker thread, so that each has its own state.
    using TaskMaker = std::function<Task()>;
    using Report = std::function<void(const InputFile &, Outcome &)>;

    OrderedRun(int jobs, const std::vector<InputFile> &inputs);

    // Report runs on the calling thread, once per input, in input order. False when stopped.
    bool run(const TaskMaker &makeTask, const Report &report);
    // From any thread, the report included: no new file is taken and none is reported any more;
    // the outcomes in flight are dropped once their workers are done.
    void stop();

private:
    void work(const TaskMaker &makeTask);

    const std::size_t m_jobs;
    const std::vector<InputFile> &m_inputs;
    const std::size_t m_window;
    std::mutex m_mutex;
    std::condition_variable m_done; // an outcome is ready
    std::condition_variable m_room; // an outcome was reported
    std::vector<std::optional<Outcome>> m_slots;
    std::size_t m_next = 0;
    std::size_t m_reported = 0;
    bool m_stopped = false;
};

} // namespace tunovo::cli
