#include "platform/ado/connectiongate.h"

namespace ado {

std::uint32_t ConnectionGate::threadId() {
    static std::atomic<std::uint32_t> next{0};
    thread_local const std::uint32_t id = ++next;
    return id;
}

bool ConnectionGate::enter(bool fetch, const std::atomic<bool> *stop) {
    const std::uint32_t me = threadId();
    std::atomic<int> &waiting = fetch ? m_fetchersWaiting : m_callersWaiting;
    for (;;) {
        std::uint64_t s = m_state.load();
        const auto owner = std::uint32_t(s >> 32);
        const auto depth = std::uint32_t(s);
        // A fetch thread does not take the handle from under a waiting caller.
        const bool mayTake = depth == 0 && !(fetch && m_callersWaiting.load() > 0);
        if (owner == me && depth > 0) {
            if (m_state.compare_exchange_weak(s, s + 1))
                return true;
            continue;
        }
        if (mayTake) {
            if (m_state.compare_exchange_weak(s, state(me, 1)))
                return true;
            continue;
        }
        std::unique_lock lock(m_mutex);
        ++waiting;
        m_changed.wait(lock, [&] {
            if (fetch && (stop->load() || m_closing.load()))
                return true;
            const std::uint64_t now = m_state.load();
            return std::uint32_t(now) == 0 && !(fetch && m_callersWaiting.load() > 0);
        });
        --waiting;
        if (fetch && (stop->load() || m_closing.load()))
            return false;
    }
}

void ConnectionGate::leave() {
    const std::uint64_t s = m_state.fetch_sub(1) - 1;
    if (std::uint32_t(s) == 0 && (m_callersWaiting.load() > 0 || m_fetchersWaiting.load() > 0)) {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
}

void ConnectionGate::addFetcher() {
    ++m_fetchers;
}

void ConnectionGate::removeFetcher() {
    std::lock_guard lock(m_mutex);
    --m_fetchers;
    m_changed.notify_all();
}

bool ConnectionGate::enterFetch(const std::atomic<bool> &stop) {
    if (stop.load() || m_closing.load())
        return false;
    return enter(true, &stop);
}

void ConnectionGate::wake() {
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void ConnectionGate::closeFetchers() {
    std::unique_lock lock(m_mutex);
    m_closing = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_fetchers.load() == 0; });
}

void ConnectionGate::reserve() {
    std::lock_guard lock(m_mutex);
    m_worker = 0;
    m_reserved = true;
}

void ConnectionGate::workStarts() {
    m_worker = threadId();
}

void ConnectionGate::workEnds() {
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(m_mutex);
        waiting.swap(m_afterWork);
        m_reserved = false;
        m_worker = 0;
        m_changed.notify_all();
    }
    // Still on the work's thread, with the handle in use: no other caller
    // comes between the work and what waited for it.
    for (std::function<void()> &f : waiting) {
        f();
        f = nullptr;
    }
}

bool ConnectionGate::refuses() const {
    return m_reserved.load() && m_worker.load() != threadId();
}

void ConnectionGate::whenFree(std::function<void()> f) {
    {
        std::lock_guard lock(m_mutex);
        if (m_reserved.load() && m_worker.load() != threadId()) {
            m_afterWork.push_back(std::move(f));
            return;
        }
    }
    Use use(this);
    f();
    // What f held goes too while the handle is in use.
    f = nullptr;
}

bool ConnectionGate::heldByCaller() const {
    if (m_fetchers.load() == 0)
        return true;
    const std::uint64_t s = m_state.load();
    return std::uint32_t(s >> 32) == threadId() && std::uint32_t(s) > 0;
}

bool ConnectionGate::usedByThisThread() const {
    const std::uint64_t s = m_state.load();
    return std::uint32_t(s >> 32) == threadId() && std::uint32_t(s) > 0;
}

} // namespace ado
