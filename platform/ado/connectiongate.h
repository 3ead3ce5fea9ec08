#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace ado {

// Who may use a connection's engine handle now: one thread at a time. The
// callers of the data layer (the user-interface thread, or a job thread a
// window waits for) take it for each call (Use); fetch threads (KeyFetcher)
// take it for a batch of keys and give way to a caller that waits.
//
// The thread that used the handle last keeps it between its calls, so that
// taking it again costs one atomic exchange; another thread takes it over
// only between two of its calls, never during one. A caller never waits
// longer than a fetch thread needs to leave a step of its batch, and never
// for work that holds the handle for long: while the handle is reserved for
// a job (reserve) or a fetch thread is in a long step that no longer gives
// way (a sort), a caller is refused at once with adErrStillExecuting.
class ConnectionGate {
public:
    ConnectionGate() = default;
    ConnectionGate(const ConnectionGate &) = delete;
    ConnectionGate &operator=(const ConnectionGate &) = delete;

    // A caller's use of the handle, for the length of a scope; nests.
    // Raises adErrStillExecuting instead of waiting while the handle is
    // reserved for another thread's work or held by a long step, and the
    // cause of a given-up connection once the gate was forsaken.
    class Use {
    public:
        explicit Use(ConnectionGate *gate) : m_gate(gate) {
            if (m_gate)
                m_gate->enter(false, nullptr);
        }
        ~Use() {
            if (m_gate)
                m_gate->leave();
        }
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        ConnectionGate *m_gate;
    };

    // For fetch threads. enterFetch waits while a caller uses the handle or
    // waits for it; false (not entered) once stop is set or the gate closes.
    void addFetcher();
    void removeFetcher();
    bool enterFetch(const std::atomic<bool> &stop);
    void leaveFetch() { leave(); }
    // A caller waits for the handle: the fetch thread leaves its batch.
    bool callerWaiting() const { return m_callersWaiting.load(std::memory_order_relaxed) > 0; }
    // How many fetch threads wait for the handle now.
    int fetchersWaiting() const { return m_fetchersWaiting.load(); }
    // Wakes fetch threads that wait, so that they see their stop flag.
    void wake();

    // Tells every fetch thread to end its use, without waiting for them:
    // one that is inside the engine (a server that does not answer) ends
    // by itself, and what the engine's connection lets go of meanwhile
    // waits for it (whenFree). open() lets fetch threads in again.
    void closeFetchers();
    void open() { m_closing = false; }
    bool closing() const { return m_closing.load(std::memory_order_relaxed); }
    // How many fetch threads have not ended yet.
    int fetchers() const { return m_fetchers.load(); }

    // A fetch thread is in a step that holds the handle long and no longer
    // gives way to callers (KeyFetcher::MaxGiveWays): callers are refused
    // at once until it ends.
    void setLongStep(bool on);
    bool inLongStep() const { return m_longStep.load(); }

    // The connection was given up while a thread still uses its engine
    // handle (a server that does not answer): from now on every use of the
    // handle, by any thread, raises the cause at once (fetch threads are
    // told to end), and what waits for the handle waits for that thread.
    void forsake(const QString &cause);
    bool forsaken() const { return m_forsaken.load(); }

    // Work that runs on a thread of its own (Connection::runInBackground)
    // has the handle to itself for its whole length: reserve() before the
    // work's thread starts, workStarts() on that thread as it begins, and
    // workEnds() on that thread as it ends (with the handle in use), which
    // runs what was left for then and ends the reservation. Meanwhile fetch
    // threads wait, and every other thread is refused (refuses()), so that
    // no caller waits for the work behind the gate.
    void reserve();
    void workStarts();
    void workEnds();
    bool reserved() const { return m_reserved.load(); }
    // The handle is reserved for work of another thread than this one.
    bool refuses() const;
    // Runs f, which lets go of something the engine holds (a statement, a
    // cursor, the connection itself), with the handle in use: now, or, while
    // the handle is reserved for another thread or in use by one, on that
    // thread once it lets go of the handle, so that letting go never waits
    // for the work. f must not throw.
    void whenFree(std::function<void()> f);

    // A cancel asked of the engine from a thread of its own runs beside the
    // handle's user, as drivers allow; some hold their connection's own lock
    // for as long as the cancel waits on the network (a server that does
    // not answer). Between cancelStarts() and cancelEnds(), what lets go of
    // something the engine holds (whenFree) waits for the cancel's end and
    // runs on its thread, so that letting go never waits for it.
    void cancelStarts() { ++m_cancels; }
    void cancelEnds();

    // The calling thread is inside a use of the handle, or no fetch thread
    // could be using it.
    bool heldByCaller() const;
    // The calling thread is inside a use of the handle.
    bool usedByThisThread() const;

private:
    static std::uint32_t threadId();
    static std::uint64_t state(std::uint32_t owner, std::uint32_t depth) {
        return (std::uint64_t(owner) << 32) | depth;
    }
    // Takes the handle (a fetch thread gives way to waiting callers);
    // false only for a fetch thread told to stop.
    bool enter(bool fetch, const std::atomic<bool> *stop);
    void leave();
    // Raises why a caller of this thread may not wait for the handle now,
    // if it may not.
    void refuseCaller(std::uint32_t me, std::uint64_t state) const;
    // Takes the handle if no thread uses it now, without waiting.
    bool tryEnter();
    // Runs what waited for the handle to be free, if this thread can take
    // it now; else whoever holds it runs them as it lets go.
    void runWhenFree();

    // The thread holding the handle (0 none) and how deep its uses nest;
    // at depth 0 the last user keeps it until another takes it.
    std::atomic<std::uint64_t> m_state{0};
    std::atomic<int> m_callersWaiting{0};
    std::atomic<int> m_fetchersWaiting{0};
    std::atomic<int> m_fetchers{0};
    std::atomic<bool> m_closing{false};
    // The reservation: whether one holds, and for which thread (0 until the
    // work's thread has started); what waits for its end.
    std::atomic<bool> m_reserved{false};
    std::atomic<std::uint32_t> m_worker{0};
    std::vector<std::function<void()>> m_afterWork;
    // What waits for another thread's use of the handle to end (whenFree).
    std::vector<std::function<void()>> m_afterUse;
    std::atomic<int> m_afterUseCount{0};
    std::atomic<bool> m_longStep{false};
    std::atomic<int> m_cancels{0};
    std::atomic<bool> m_forsaken{false};
    QString m_forsakenCause; // set once, before m_forsaken
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace ado
