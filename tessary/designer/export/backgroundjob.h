#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace tessary {

// Runs one job at a time on a thread of its own, kept for the next job, so
// that the record copy's destination takes one step's records while the
// next step's are read from the source. Whoever starts a job waits for it
// before touching anything the job uses.
class BackgroundJob {
public:
    BackgroundJob() = default;
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob &) = delete;
    BackgroundJob &operator=(const BackgroundJob &) = delete;

    // Starts job; a job still running is waited for first.
    void start(std::function<void()> job);
    // Waits for the job started last, and returns what it threw (null when
    // it ended normally, or when none was started).
    std::exception_ptr wait();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    std::exception_ptr m_error;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace tessary
