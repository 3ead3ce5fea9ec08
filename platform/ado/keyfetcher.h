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
// time, and given back at once to a caller that waits for it; a step that
// would hold it long before its first key (the engine sorting every row)
// is left for the caller and begun again after it (Rowset::setGiveWay), and
// left for good when the fetch is stopped. Integer keys
// are coded into whole blocks on the reading thread (IdList::Coded), so
// that the taker only adopts them, copying nothing.
//
// `ready` is called on the fetch thread when keys wait to be taken (not
// more often than every few milliseconds, so that the taker wakes up for
// many at once) and once more when the reading ends; it must only post
// something to the owning thread, and may be called once the KeyFetcher is
// gone.
class KeyFetcher {
public:
    // at: the keys the list they join holds already; limit: the keys to
    // read at most, 0 for all.
    KeyFetcher(RowsetPtr rowset, std::shared_ptr<ConnectionGate> gate, std::size_t at,
               std::size_t limit, std::function<void()> ready);
    // Tells the thread to stop and does not wait for it: it ends by itself
    // (it may be inside an engine that does not answer), and the rowset it
    // reads goes once it has let go of it.
    ~KeyFetcher();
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
    bool reachedEnd();
    // Waits at most `timeout` for the reading to end; true when it ended.
    bool waitFinished(std::chrono::nanoseconds timeout);
    // Stops the thread and waits for it; the keys it read stay to be taken.
    // A long step (see Rowset::setGiveWay) is left unfinished, unless
    // `finishStep`: then the thread ends the step it is in, so that the
    // caller reads on from there instead of beginning it again.
    void stop(bool finishStep = false);

    // The keys read in one batch of the engine's handle, and in one call of
    // the rowset between two looks at a waiting caller.
    static constexpr std::size_t BatchKeys = 65536;
    static constexpr std::size_t StepKeys = 256;
    // Keys waiting beyond this make the thread wait for the taker.
    static constexpr std::size_t MaxWaiting = std::size_t(1) << 19;
    static constexpr std::chrono::milliseconds ReadyInterval{8};
    // Emptied batches kept for the thread: as many as may wait, so that it
    // seldom asks the system for memory (and faults it in) anew. The coded
    // blocks' memory is not among it: the list adopts it.
    static constexpr std::size_t MaxSpare = MaxWaiting / BatchKeys + 2;
    // How often a fetch leaves a long step (a sort before its first key)
    // unfinished for a caller that waits, to begin it again QuietTime after
    // (the calls of one thing the user does come together); later callers
    // are refused while the step runs (ConnectionGate::setLongStep).
    static constexpr int MaxGiveWays = 8;
    static constexpr std::chrono::milliseconds QuietTime{50};

private:
    // What the thread uses: it lives as long as the thread or the owner.
    struct State;
    static void run(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace ado
