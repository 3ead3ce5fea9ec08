#include "platform/ado/connectiongate.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"

namespace ado {

namespace {
std::uint32_t ownerOf(std::uint64_t s) {
    return std::uint32_t(s >> 32);
}
std::uint32_t depthOf(std::uint64_t s) {
    return std::uint32_t(s);
}
} // namespace

std::uint32_t ConnectionGate::threadId() {
    static std::atomic<std::uint32_t> next{0};
    thread_local const std::uint32_t id = ++next;
    return id;
}

void ConnectionGate::refuseCaller(std::uint32_t me, std::uint64_t s) const {
    if (m_forsaken.load()) {
        ErrorRecord r{hr::E_FAIL, m_forsakenCause,         QStringLiteral("ADODB.Connection"),
                      0,          QStringLiteral("08S01"), {},
                      0};
        throw ProviderError(std::move(r));
    }
    const bool worker = m_reserved.load() && m_worker.load() == me;
    // Work of another thread has the handle for its whole length; a long
    // step of a fetch thread may hold it for seconds. Neither is waited for.
    if ((m_reserved.load() && !worker) ||
        (m_longStep.load() && !worker && ownerOf(s) != me && depthOf(s) > 0))
        vb::raiseError(adErrStillExecuting, adoErrorText(adErrStillExecuting),
                       QStringLiteral("ADODB.Connection"));
}

bool ConnectionGate::enter(bool fetch, const std::atomic<bool> *stop) {
    const std::uint32_t me = threadId();
    std::atomic<int> &waiting = fetch ? m_fetchersWaiting : m_callersWaiting;
    for (;;) {
        std::uint64_t s = m_state.load();
        const auto owner = ownerOf(s);
        const auto depth = depthOf(s);
        if (fetch && m_forsaken.load())
            return false;
        if (m_forsaken.load())
            refuseCaller(me, s);
        if (owner == me && depth > 0) {
            if (m_state.compare_exchange_weak(s, s + 1))
                return true;
            continue;
        }
        if (!fetch)
            refuseCaller(me, s);
        // A fetch thread does not take the handle from under a waiting caller.
        const bool mayTake = depth == 0 && !(fetch && m_callersWaiting.load() > 0);
        if (mayTake) {
            if (m_state.compare_exchange_weak(s, state(me, 1)))
                return true;
            continue;
        }
        std::unique_lock lock(m_mutex);
        ++waiting;
        m_changed.wait(lock, [&] {
            if (m_forsaken.load())
                return true;
            if (fetch && (stop->load() || m_closing.load()))
                return true;
            // A caller that may no longer wait learns it at once.
            if (!fetch && ((m_reserved.load() && m_worker.load() != me) || m_longStep.load()))
                return true;
            const std::uint64_t now = m_state.load();
            return depthOf(now) == 0 && !(fetch && m_callersWaiting.load() > 0);
        });
        --waiting;
        if (fetch && (stop->load() || m_closing.load() || m_forsaken.load()))
            return false;
        if (!fetch && m_longStep.load() && !m_forsaken.load()) {
            // Refused below only while the long step still holds the handle.
            lock.unlock();
            refuseCaller(me, m_state.load());
        }
    }
}

bool ConnectionGate::tryEnter() {
    const std::uint32_t me = threadId();
    std::uint64_t s = m_state.load();
    while (depthOf(s) == 0)
        if (m_state.compare_exchange_weak(s, state(me, 1)))
            return true;
    return false;
}

void ConnectionGate::leave() {
    // A call that outlived the forsaking of the handle (its server answered
    // after the connection was given up) sees from here on what was changed
    // before the handle was forsaken; what it reads next (the transaction's
    // level, why it ended) is that.
    (void)m_forsaken.load(std::memory_order_acquire);
    const std::uint64_t s = m_state.fetch_sub(1) - 1;
    if (depthOf(s) != 0)
        return;
    if (m_callersWaiting.load() > 0 || m_fetchersWaiting.load() > 0) {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
    if (m_afterUseCount.load() > 0)
        runWhenFree();
}

void ConnectionGate::runWhenFree() {
    while (m_afterUseCount.load() > 0) {
        if (m_cancels.load() > 0)
            return; // the cancel's thread runs them as it ends
        if (usedByThisThread())
            m_state.fetch_add(1);
        else if (!tryEnter())
            return; // whoever has the handle runs them as it lets go
        std::vector<std::function<void()>> waiting;
        {
            std::lock_guard lock(m_mutex);
            waiting.swap(m_afterUse);
            m_afterUseCount = 0;
        }
        for (std::function<void()> &f : waiting) {
            f();
            f = nullptr;
        }
        const std::uint64_t s = m_state.fetch_sub(1) - 1;
        if (depthOf(s) == 0 && (m_callersWaiting.load() > 0 || m_fetchersWaiting.load() > 0)) {
            std::lock_guard lock(m_mutex);
            m_changed.notify_all();
        }
    }
}

void ConnectionGate::cancelEnds() {
    if (--m_cancels == 0 && m_afterUseCount.load() > 0)
        runWhenFree();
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
    if (stop.load() || m_closing.load() || m_forsaken.load())
        return false;
    return enter(true, &stop);
}

void ConnectionGate::wake() {
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void ConnectionGate::closeFetchers() {
    std::lock_guard lock(m_mutex);
    m_closing = true;
    m_changed.notify_all();
}

void ConnectionGate::setLongStep(bool on) {
    if (m_longStep.exchange(on) == on || !on)
        return;
    // Callers waiting for the step are refused now rather than at its end.
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void ConnectionGate::forsake(const QString &cause) {
    std::lock_guard lock(m_mutex);
    if (m_forsaken.load())
        return;
    m_forsakenCause = cause;
    m_forsaken = true;
    m_closing = true;
    m_changed.notify_all();
}

void ConnectionGate::reserve() {
    std::lock_guard lock(m_mutex);
    m_worker = 0;
    m_reserved = true;
    // A caller of another thread waiting for a fetch thread's step is
    // refused now: the work has the handle next.
    m_changed.notify_all();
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
        m_afterUse.push_back(std::move(f));
        ++m_afterUseCount;
    }
    // Now, when the handle is free or this thread's; else by the thread that
    // uses it, as it lets go (a fetch thread inside an engine that does not
    // answer is not waited for).
    runWhenFree();
}

bool ConnectionGate::heldByCaller() const {
    if (m_fetchers.load() == 0)
        return true;
    const std::uint64_t s = m_state.load();
    return ownerOf(s) == threadId() && depthOf(s) > 0;
}

bool ConnectionGate::usedByThisThread() const {
    const std::uint64_t s = m_state.load();
    return ownerOf(s) == threadId() && depthOf(s) > 0;
}

} // namespace ado
