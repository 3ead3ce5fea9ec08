#pragma once

// For a test of a wait the window's thread must never make: should the code
// under test wait there all the same (for a row another session holds, for
// a server that was stopped), this ends the cause from a thread of its own
// after a while, so that the test fails on its stall watch instead of
// waiting for ever. Called off before it fires, it does nothing.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace testsupport {

class InCaseOfFreeze {
public:
    InCaseOfFreeze(std::chrono::milliseconds after, std::function<void()> end)
        : m_thread([this, after, end = std::move(end)] {
              std::unique_lock lock(m_mutex);
              if (!m_called.wait_for(lock, after, [this] { return m_off; })) {
                  m_fired = true;
                  end();
              }
          }) {}
    ~InCaseOfFreeze() { callOff(); }
    InCaseOfFreeze(const InCaseOfFreeze &) = delete;
    InCaseOfFreeze &operator=(const InCaseOfFreeze &) = delete;

    // Returns once it can no longer fire; true when it had fired.
    bool callOff() {
        {
            std::lock_guard lock(m_mutex);
            m_off = true;
        }
        m_called.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_called;
    bool m_off = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace testsupport
