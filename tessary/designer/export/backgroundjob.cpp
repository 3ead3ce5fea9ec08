/*
 * Passes jobs to a worker thread that is created at the first start and then reused. The mutex
 * guards the job, its error and the flags, and one condition variable wakes both the worker and
 * those waiting.
 */
#include "tessary/designer/export/backgroundjob.h"

namespace tessary {

BackgroundJob::~BackgroundJob() {
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock lock(m_mutex);
        // The worker checks m_quit first, so quitting before the job ended could drop one not yet
        // picked up.
        m_changed.wait(lock, [this] { return !m_busy; });
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackgroundJob::start(std::function<void()> job) {
    // Discards the previous job's error; call wait() first to see it.
    wait();
    {
        std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        m_error = nullptr;
        m_busy = true;
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_changed.notify_all();
}

std::exception_ptr BackgroundJob::wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
    return std::exchange(m_error, nullptr);
}

void BackgroundJob::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || (m_busy && m_job); });
        if (m_quit)
            return;
        std::function<void()> job = std::exchange(m_job, nullptr);
        // Unlocked while the job runs, so that others can enter wait().
        lock.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        m_error = error;
        m_busy = false;
        m_changed.notify_all();
    }
}

} // namespace tessary
