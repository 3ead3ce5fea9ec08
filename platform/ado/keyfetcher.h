#pragma once

#include "platform/ado/provider.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ado {

class ConnectionGate;

// Reads the keys of a keyset on a thread of its own, so that the engine's
// reading of a large table never holds up the user interface. The keys
// read wait in a queue until the thread that owns the recordset takes
// them: the keys the recordsets count and show only change there. The
// engine's handle is taken through the connection's gate one batch at a
// time, and given back at once to a caller that waits for it.
//
// `ready` is called on the fetch thread when keys wait to be taken (not
// more often than every few milliseconds, so that the taker wakes up for
// many at once) and once more when the reading ends; it must only post
// something to the owning thread.
class KeyFetcher {
public:
    // limit: the keys to read at most, 0 for all.
    KeyFetcher(RowsetPtr rowset, std::shared_ptr<ConnectionGate> gate, std::size_t limit,
               std::function<void()> ready);
    ~KeyFetcher(); // stops the thread and waits for it
    KeyFetcher(const KeyFetcher &) = delete;
    KeyFetcher &operator=(const KeyFetcher &) = delete;

    // Moves the batches of keys read so far to the end of `into`, in the
    // order read. True once the last key was read, or the reading failed
    // (error set) or was stopped, and every key read has been taken.
    bool take(std::vector<KeyBatch> &into, std::exception_ptr &error);
    // Batches taken and emptied, for the thread to fill again.
    void giveBack(std::vector<KeyBatch> &spent);
    // The reading ended at the rowset's end or at the limit (not stopped,
    // not failed); known once take has answered true.
    bool reachedEnd() {
        std::lock_guard lock(m_mutex);
        return m_reachedEnd;
    }
    // Stops the thread between two steps and waits for it; the keys it read
    // stay to be taken.
    void stop();

    // The keys read in one batch of the engine's handle, and in one call of
    // the rowset between two looks at a waiting caller.
    static constexpr std::size_t BatchKeys = 65536;
    static constexpr std::size_t StepKeys = 256;
    // Keys waiting beyond this make the thread wait for the taker.
    static constexpr std::size_t MaxWaiting = std::size_t(1) << 19;
    static constexpr std::chrono::milliseconds ReadyInterval{8};

private:
    void run();
    // Queues the keys of a batch; `finished` the last time, with `ended`
    // and `error` telling how the reading ended.
    void handOver(KeyBatch &batch, bool finished, bool ended = false,
                  std::exception_ptr error = nullptr);

    RowsetPtr m_rowset;
    std::shared_ptr<ConnectionGate> m_gate;
    std::size_t m_limit;
    std::function<void()> m_ready;

    // Held only to move whole batches in and out: the taker never waits for
    // keys being copied.
    std::mutex m_mutex;
    std::condition_variable m_taken;
    std::vector<KeyBatch> m_waiting;
    std::size_t m_waitingKeys = 0;
    std::vector<KeyBatch> m_spare;
    bool m_finished = false;
    bool m_reachedEnd = false;
    bool m_announced = false;
    std::exception_ptr m_error;
    std::chrono::steady_clock::time_point m_lastReady;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace ado
