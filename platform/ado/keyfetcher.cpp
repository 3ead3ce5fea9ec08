#include "platform/ado/keyfetcher.h"

#include "platform/ado/connectiongate.h"
#include "platform/ado/error.h"

#include <algorithm>
#include <iterator>

namespace ado {

KeyFetcher::KeyFetcher(RowsetPtr rowset, std::shared_ptr<ConnectionGate> gate, std::size_t limit,
                       std::function<void()> ready)
    : m_rowset(std::move(rowset)), m_gate(std::move(gate)), m_limit(limit),
      m_ready(std::move(ready)) {
    m_gate->addFetcher();
    m_thread = std::thread([this] { run(); });
}

KeyFetcher::~KeyFetcher() {
    stop();
}

void KeyFetcher::stop() {
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_gate->wake();
    {
        std::lock_guard lock(m_mutex);
        m_taken.notify_all();
    }
    m_thread.join();
}

bool KeyFetcher::take(std::vector<KeyBatch> &into, std::exception_ptr &error) {
    std::lock_guard lock(m_mutex);
    if (into.empty())
        std::swap(into, m_waiting);
    else
        std::move(m_waiting.begin(), m_waiting.end(), std::back_inserter(into));
    m_waiting.clear();
    m_waitingKeys = 0;
    m_announced = false;
    m_taken.notify_all();
    error = m_error;
    return m_finished;
}

void KeyFetcher::giveBack(std::vector<KeyBatch> &spent) {
    for (KeyBatch &b : spent)
        b.clear();
    std::lock_guard lock(m_mutex);
    while (!spent.empty() && m_spare.size() < 4) {
        m_spare.push_back(std::move(spent.back()));
        spent.pop_back();
    }
    spent.clear();
}

void KeyFetcher::handOver(KeyBatch &batch, bool finished, bool ended, std::exception_ptr error) {
    bool announce = false;
    {
        std::unique_lock lock(m_mutex);
        if (!batch.empty()) {
            m_waitingKeys += batch.size();
            m_waiting.push_back(std::move(batch));
        }
        batch = KeyBatch();
        if (!m_spare.empty()) {
            batch = std::move(m_spare.back());
            m_spare.pop_back();
        }
        m_finished = finished;
        m_reachedEnd = ended;
        m_error = error;
        const auto now = std::chrono::steady_clock::now();
        if (!m_announced && (finished || m_waitingKeys >= MaxWaiting / 2 ||
                             (m_waitingKeys > 0 && now - m_lastReady >= ReadyInterval))) {
            m_announced = true;
            m_lastReady = now;
            announce = true;
        }
        // The taker is behind: wait for it, so that the keys not yet taken
        // stay a few megabytes. The gate may close meanwhile.
        while (!finished && m_waitingKeys >= MaxWaiting && !m_stop && !m_gate->closing())
            m_taken.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (announce && m_ready)
        m_ready();
}

void KeyFetcher::run() {
    KeyBatch batch;
    std::size_t read = 0;
    bool more = true;
    std::exception_ptr error;
    try {
        while (more && !m_stop) {
            if (!m_gate->enterFetch(m_stop)) {
                if (m_gate->closing())
                    raiseAdoError(adErrInvalidConnection);
                break;
            }
            if (m_rowset->keyKind() == KeyKind::Integer && batch.ids.capacity() < BatchKeys)
                batch.ids.reserve(BatchKeys);
            {
                struct Leave {
                    ConnectionGate &gate;
                    ~Leave() { gate.leaveFetch(); }
                } leave{*m_gate};
                while (more && batch.size() < BatchKeys && !m_stop && !m_gate->callerWaiting() &&
                       !m_gate->closing()) {
                    std::size_t n = std::min(StepKeys, BatchKeys - batch.size());
                    if (m_limit)
                        n = std::min(n, m_limit - read - batch.size());
                    more = n > 0 && m_rowset->nextKeys(n, batch);
                }
            }
            if (more && m_gate->closing())
                raiseAdoError(adErrInvalidConnection);
            read += batch.size();
            if (more)
                handOver(batch, false);
        }
    } catch (...) {
        error = std::current_exception();
    }
    handOver(batch, true, !more && !error, error);
    m_gate->removeFetcher();
}

} // namespace ado
