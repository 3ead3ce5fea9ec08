#include "platform/ado/keyfetcher.h"

#include "platform/ado/connectiongate.h"
#include "platform/ado/error.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace ado {

struct KeyFetcher::State {
    RowsetPtr rowset;
    std::shared_ptr<ConnectionGate> gate;
    std::size_t at;
    std::size_t limit;
    std::function<void()> ready;

    // Held only to move whole batches in and out: the taker never waits for
    // keys being read or coded.
    std::mutex mutex;
    std::condition_variable taken;
    std::condition_variable done;
    std::vector<KeyBatch> waiting;
    std::size_t waitingKeys = 0;
    std::vector<KeyBatch> spare;
    bool finished = false;
    bool reachedEnd = false;
    bool announced = false;
    std::exception_ptr error;
    std::chrono::steady_clock::time_point lastReady;
    std::atomic<bool> stop{false};
    std::atomic<bool> finishStep{false}; // stopped, but the long step it is in ended first

    // Queues the keys of a batch; `last` the last time, with `ended` and
    // `failure` telling how the reading ended.
    void handOver(KeyBatch &batch, bool last, bool ended = false,
                  std::exception_ptr failure = nullptr);
    // Codes the whole blocks of a batch's integer keys (counted from `at`,
    // the keys before them) and keeps back in `carry` the keys after the
    // last whole block.
    static void code(KeyBatch &batch, std::size_t at, std::vector<std::int64_t> &carry);
};

KeyFetcher::KeyFetcher(RowsetPtr rowset, std::shared_ptr<ConnectionGate> gate, std::size_t at,
                       std::size_t limit, std::function<void()> ready)
    : m_state(std::make_shared<State>()) {
    m_state->rowset = std::move(rowset);
    m_state->gate = std::move(gate);
    m_state->at = at;
    m_state->limit = limit;
    m_state->ready = std::move(ready);
    m_state->gate->addFetcher();
    m_thread = std::thread([state = m_state] { run(state); });
}

KeyFetcher::~KeyFetcher() {
    if (!m_thread.joinable())
        return;
    // The thread is told to stop and left to end by itself: it may be inside
    // an engine that does not answer (a stopped server), and joining it
    // could also wait for a thread the system keeps from running. What it
    // uses is its own (State); the rowset it reads goes once it has let go
    // of it, with the connection's handle in use (run).
    m_state->stop = true;
    m_state->gate->wake();
    {
        std::lock_guard lock(m_state->mutex);
        m_state->taken.notify_all();
    }
    m_thread.detach();
}

void KeyFetcher::stop(bool finishStep) {
    if (!m_thread.joinable())
        return;
    m_state->finishStep = finishStep;
    m_state->stop = true;
    m_state->gate->wake();
    {
        std::lock_guard lock(m_state->mutex);
        m_state->taken.notify_all();
    }
    m_thread.join();
}

bool KeyFetcher::reachedEnd() {
    std::lock_guard lock(m_state->mutex);
    return m_state->reachedEnd;
}

bool KeyFetcher::waitFinished(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(m_state->mutex);
    return m_state->done.wait_for(lock, timeout, [&] { return m_state->finished; });
}

bool KeyFetcher::take(std::vector<KeyBatch> &into, std::exception_ptr &error) {
    State &s = *m_state;
    std::lock_guard lock(s.mutex);
    if (into.empty())
        std::swap(into, s.waiting);
    else
        std::move(s.waiting.begin(), s.waiting.end(), std::back_inserter(into));
    s.waiting.clear();
    s.waitingKeys = 0;
    s.announced = false;
    s.taken.notify_all();
    error = s.error;
    return s.finished;
}

void KeyFetcher::giveBack(std::vector<KeyBatch> &spent) {
    for (KeyBatch &b : spent)
        b.clear();
    std::lock_guard lock(m_state->mutex);
    while (!spent.empty() && m_state->spare.size() < MaxSpare) {
        m_state->spare.push_back(std::move(spent.back()));
        spent.pop_back();
    }
    spent.clear();
}

void KeyFetcher::State::handOver(KeyBatch &batch, bool last, bool ended,
                                 std::exception_ptr failure) {
    bool announce = false;
    {
        std::unique_lock lock(mutex);
        if (!batch.empty()) {
            waitingKeys += batch.size();
            waiting.push_back(std::move(batch));
        }
        batch = KeyBatch();
        if (!spare.empty()) {
            batch = std::move(spare.back());
            spare.pop_back();
        }
        finished = last;
        if (last)
            done.notify_all();
        reachedEnd = ended;
        error = failure;
        const auto now = std::chrono::steady_clock::now();
        if (!announced && (last || waitingKeys >= MaxWaiting / 2 ||
                           (waitingKeys > 0 && now - lastReady >= ReadyInterval))) {
            announced = true;
            lastReady = now;
            announce = true;
        }
        // The taker is behind: wait for it, so that the keys not yet taken
        // stay a few megabytes. The gate may close meanwhile.
        while (!last && waitingKeys >= MaxWaiting && !stop && !gate->closing())
            taken.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (announce && ready)
        ready();
}

void KeyFetcher::State::code(KeyBatch &batch, std::size_t at, std::vector<std::int64_t> &carry) {
    std::vector<std::int64_t> &ids = batch.ids;
    // The keys up to the list's next block stay plain: the list codes them.
    const std::size_t head =
        std::min(ids.size(), (IdList::BlockSize - at % IdList::BlockSize) % IdList::BlockSize);
    std::size_t i = head;
    for (; i + IdList::BlockSize <= ids.size(); i += IdList::BlockSize)
        batch.coded.code(ids.data() + i);
    // The list adopts the coded blocks' memory as it is: made to measure
    // and touched here, not on the taker's thread.
    batch.coded.fit();
    carry.assign(ids.begin() + std::ptrdiff_t(i), ids.end());
    ids.resize(head);
}

void KeyFetcher::run(const std::shared_ptr<State> &state) {
    State &s = *state;
    KeyBatch batch;
    std::vector<std::int64_t> carry; // keys read after the last whole block handed over
    std::size_t read = 0;            // keys read, carried ones too
    std::size_t handed = 0;          // keys handed over
    bool more = true;
    int givenWay = 0;     // long steps left to a waiting caller
    bool gaveWay = false; // the last step was one of them
    std::exception_ptr error;
    const bool integer = s.rowset->keyKind() == KeyKind::Integer;
    try {
        while (more && !s.stop) {
            if (std::exchange(gaveWay, false)) {
                // The long step begins again a while after, not between two
                // calls of the same thing the user does.
                std::unique_lock lock(s.mutex);
                s.taken.wait_for(lock, QuietTime, [&] { return s.stop.load(); });
            }
            if (!s.gate->enterFetch(s.stop)) {
                if (s.gate->closing())
                    raiseAdoError(adErrInvalidConnection);
                break;
            }
            if (integer && batch.ids.capacity() < BatchKeys + IdList::BlockSize)
                batch.ids.reserve(BatchKeys + IdList::BlockSize);
            batch.ids.insert(batch.ids.end(), carry.begin(), carry.end());
            carry.clear();
            {
                struct Leave {
                    ConnectionGate &gate;
                    Rowset &rowset;
                    bool longStep = false;
                    ~Leave() {
                        rowset.setGiveWay(nullptr);
                        if (longStep)
                            gate.setLongStep(false);
                        gate.leaveFetch();
                    }
                } leave{*s.gate, *s.rowset};
                // A step that holds the engine long before its first key (a
                // sort) is begun again later rather than kept on while a
                // caller waits, a few times a fetch; and left when the fetch
                // is stopped or the connection closes.
                s.rowset->setGiveWay([&s, &givenWay, &gaveWay, &leave] {
                    if (s.gate->closing())
                        return true;
                    if (s.stop)
                        return !s.finishStep;
                    // Given way often enough: the step goes on to its end,
                    // and callers are refused meanwhile rather than waiting
                    // for all of it.
                    if (givenWay >= MaxGiveWays && !leave.longStep) {
                        leave.longStep = true;
                        s.gate->setLongStep(true);
                    }
                    if (!s.gate->callerWaiting() || givenWay >= MaxGiveWays)
                        return false;
                    ++givenWay;
                    gaveWay = true;
                    return true;
                });
                while (more && batch.size() < BatchKeys && !s.stop && !s.gate->callerWaiting() &&
                       !s.gate->closing()) {
                    std::size_t n = std::min(StepKeys, BatchKeys - batch.size());
                    if (s.limit)
                        n = std::min(n, s.limit - read);
                    const std::size_t before = batch.size();
                    more = n > 0 && s.rowset->nextKeys(n, batch);
                    read += batch.size() - before;
                }
            }
            if (more && s.gate->closing())
                raiseAdoError(adErrInvalidConnection);
            if (more) {
                if (integer)
                    State::code(batch, s.at + handed, carry);
                handed += batch.size();
                s.handOver(batch, false);
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    // The last keys plainly, after those handed over: the taker codes them.
    batch.ids.insert(batch.ids.end(), carry.begin(), carry.end());
    // The owner may be gone (it does not wait for this thread): the rowset
    // goes with the handle in use, as its statements use the connection.
    // From the last hand-over on the owner no longer waits for this thread.
    const std::shared_ptr<ConnectionGate> gate = s.gate;
    gate->whenFree([rowset = std::move(s.rowset)]() mutable { rowset.reset(); });
    s.handOver(batch, true, !more && !error, error);
    gate->removeFetcher();
}

} // namespace ado
