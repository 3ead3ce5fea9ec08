#include "platform/ado/rowstore.h"

#include "platform/ado/connectiongate.h"
#include "platform/ado/error.h"
#include "platform/ado/keyfetcher.h"
#include "platform/ado/rowwindow.h"

#include <algorithm>

namespace ado {

RowStore::RowStore(RowsetPtr rowset, Mode mode, std::size_t maxRecords,
                   std::shared_ptr<ConnectionGate> gate)
    : m_rowset(std::move(rowset)), m_gate(std::move(gate)), m_mode(mode), m_maxRecords(maxRecords),
      m_keys(m_rowset->keyKind() == KeyKind::Values ? KeyKind::Values : KeyKind::Integer) {}

RowStore::~RowStore() {
    m_fetcher.reset();
    // The rowset's statements go with it: that uses the connection too, and
    // waits for no work that holds the connection now.
    const auto close = [rowset = std::move(m_rowset)] { rowset->close(); };
    if (m_gate)
        m_gate->whenFree(close);
    else
        close();
}

void RowStore::closeRowset() {
    const auto close = [rowset = m_rowset] { rowset->close(); };
    if (m_gate)
        m_gate->whenFree(close);
    else
        close();
}

bool RowStore::fetch(std::size_t n) {
    if (m_complete)
        return false;
    requireEngine();
    // The keys are read here from where the fetch thread got to: a long
    // step it is in (the engine sorting every row) is ended, not begun again.
    if (m_fetcher)
        stopFetcher(true);
    if (m_complete)
        return false;
    if (m_maxRecords)
        n = std::min(n, m_maxRecords - m_size);
    const std::size_t before = m_size;
    bool more = true;
    ConnectionGate::Use use(m_gate.get());
    try {
        if (m_mode == Mode::Keyset) {
            m_batch.clear();
            struct Keep {
                RowStore &store;
                ~Keep() {
                    // Keys read before a failure are rows all the same.
                    if (!store.m_earlyKeys.empty())
                        store.dropEarlyKeys(store.m_batch);
                    store.m_keys.append(store.m_batch);
                    store.m_size = store.m_keys.size();
                }
            } keep{*this};
            more = m_rowset->nextKeys(n, m_batch);
        } else {
            Row row;
            RowKey key;
            const bool withKeys = keyed() && m_mode == Mode::Static;
            for (std::size_t i = 0; i < n; ++i) {
                if (!m_rowset->nextRow(row, withKeys ? &key : nullptr)) {
                    more = false;
                    break;
                }
                if (withKeys && !m_earlyKeys.empty() && isEarly(key))
                    continue;
                if (withKeys)
                    m_keys.append(key);
                if (m_mode == Mode::ForwardOnly) {
                    m_rows.assign(1, std::move(row));
                    row = Row();
                } else {
                    m_rows.push_back(std::move(row));
                    row = Row();
                }
                ++m_size;
            }
        }
    } catch (...) {
        m_complete = true;
        if (m_size > before)
            appended(std::uint32_t(before), std::uint32_t(m_size - 1));
        throw;
    }
    if (!more || (m_maxRecords && m_size >= m_maxRecords))
        completed();
    if (m_size > before)
        appended(std::uint32_t(before), std::uint32_t(m_size - 1));
    return !m_complete;
}

void RowStore::completed() {
    m_complete = true;
    m_earlyKeys.clear();
    if (m_mode != Mode::ForwardOnly)
        closeRowset();
    // However it ended (also by a clone that wanted the end), whoever waits
    // for the fetch thread's keys learns it.
    if (std::function<void()> ready = std::exchange(m_ready, nullptr))
        ready();
}

void RowStore::keyArrivedEarly(const RowKey &key) {
    if (!m_complete && keyed() && m_mode != Mode::ForwardOnly)
        m_earlyKeys.push_back(key);
}

bool RowStore::isEarly(const RowKey &key) const {
    return std::find(m_earlyKeys.begin(), m_earlyKeys.end(), key) != m_earlyKeys.end();
}

void RowStore::dropEarlyKeys(std::size_t from) {
    // Rare (rows added while the fetch runs): the keys from there on are
    // added again without them.
    std::vector<RowKey> kept;
    bool dropped = false;
    for (std::size_t i = from; i < m_keys.size(); ++i) {
        RowKey key = m_keys.at(i);
        if (isEarly(key))
            dropped = true;
        else
            kept.push_back(std::move(key));
    }
    if (!dropped)
        return;
    m_keys.truncate(from);
    for (const RowKey &key : kept)
        m_keys.append(key);
}

void RowStore::dropEarlyKeys(KeyBatch &batch) const {
    std::erase_if(batch.ids, [&](std::int64_t id) { return isEarly(RowKey{id, {}}); });
    std::erase_if(batch.values, [&](const std::vector<vb::Variant> &v) {
        return isEarly(RowKey{0, v});
    });
}

bool RowStore::startFetcher(std::function<void()> ready) {
    if (!m_gate || m_mode != Mode::Keyset || m_complete || m_fetcher)
        return false;
    if (m_maxRecords && m_size >= m_maxRecords)
        return false;
    m_ready = std::move(ready);
    m_fetcher = std::make_unique<KeyFetcher>(m_rowset, m_gate, m_size,
                                             m_maxRecords ? m_maxRecords - m_size : 0, m_ready);
    return true;
}

bool RowStore::waitForFetcher(std::chrono::nanoseconds timeout) {
    return m_fetcher && m_fetcher->waitFinished(timeout);
}

bool RowStore::takeFetched(std::chrono::nanoseconds budget) {
    if (!m_fetcher)
        return false;
    const auto start = std::chrono::steady_clock::now();
    const std::size_t before = m_size;
    bool outOfTime = false;
    // Without a budget, what was taken before and then what waits now.
    for (int round = 0; round < 2 && !outOfTime; ++round) {
        if (m_takenAt == m_taken.size() && !m_takenLast) {
            m_fetcher->giveBack(m_taken);
            m_takenAt = 0;
            m_takenLast = m_fetcher->take(m_taken, m_takenError);
        }
        while (m_takenAt < m_taken.size() && !outOfTime) {
            KeyBatch &batch = m_taken[m_takenAt++];
            const std::size_t from = m_keys.size();
            m_keys.append(batch);
            if (!m_earlyKeys.empty())
                dropEarlyKeys(from);
            outOfTime = budget.count() > 0 && std::chrono::steady_clock::now() - start >= budget;
        }
        if (budget.count() > 0)
            break;
    }
    m_size = m_keys.size();
    const bool atMax = m_maxRecords && m_size >= m_maxRecords;
    const bool last = m_takenLast && m_takenAt == m_taken.size();
    const std::exception_ptr error = last ? std::exchange(m_takenError, nullptr) : nullptr;
    const bool ended = last && !error && m_fetcher->reachedEnd();
    if (last || atMax)
        dropFetcher();
    // The rest in a later turn of the event loop (the fetch thread wakes
    // nobody while its keys have not been taken).
    const bool rest = m_fetcher && m_takenAt < m_taken.size();
    if (ended || error || atMax)
        completed();
    if (m_size > before)
        appended(std::uint32_t(before), std::uint32_t(m_size - 1));
    if (rest && m_ready)
        m_ready();
    if (error)
        std::rethrow_exception(error);
    return m_size > before || m_complete;
}

void RowStore::stopFetcher(bool finishStep) {
    if (!m_fetcher)
        return;
    m_fetcher->stop(finishStep);
    takeFetched();
    dropFetcher();
}

void RowStore::dropFetcher() {
    m_fetcher.reset();
    m_taken.clear();
    m_takenAt = 0;
    m_takenLast = false;
    m_takenError = nullptr;
}

void RowStore::fetchAll() {
    while (fetch(65536)) {
    }
}

void RowStore::requireEngine() const {
    ConnectionGate *const gate = m_gate.get();
    if (!gate || m_complete)
        return;
    const bool longStep = m_fetcher && gate->inLongStep() && !gate->usedByThisThread();
    if (longStep)
        vb::raiseError(adErrStillExecuting, adoErrorText(adErrStillExecuting),
                       QStringLiteral("ADODB.Recordset"));
    // As a use of the handle says it: the cause of a given-up connection, or
    // that a job holds it.
    if (gate->forsaken() || gate->refuses())
        ConnectionGate::Use use(gate);
}

void RowStore::requireUsable() const {
    if (m_gate && m_gate->forsaken())
        ConnectionGate::Use use(m_gate.get());
}

bool RowStore::givenUp() const {
    return m_gate && m_gate->forsaken();
}

void RowStore::ensure(std::size_t count) {
    if (m_size >= count || m_complete)
        return;
    // Keys the fetch thread read may be enough; else the rest up to the row
    // asked for is read here, and the thread goes on beyond it.
    if (m_fetcher && (takeFetched(), m_size >= count || m_complete))
        return;
    requireEngine();
    const bool resume = m_fetcher != nullptr;
    stopFetcher(true);
    // A forward-only store keeps one row: it reads exactly up to the one asked for.
    while (m_size < count && !m_complete)
        fetch(m_mode == Mode::ForwardOnly ? count - m_size
                                          : std::max<std::size_t>(count - m_size, m_window));
    if (resume)
        startFetcher(m_ready);
}

void RowStore::stopFetching() {
    dropFetcher();
    if (!m_complete) {
        m_complete = true;
        m_earlyKeys.clear();
        closeRowset();
    }
}

void RowStore::appended(std::uint32_t first, std::uint32_t last) {
    const auto observers = m_observers;
    for (RowStoreObserver *o : observers)
        o->rowsAppended(first, last);
}

RowKey RowStore::key(std::uint32_t slot) const {
    if (slot >= m_keys.size())
        raiseProviderError(hr::E_FAIL, QStringLiteral("The row has no key."));
    return m_keys.at(slot);
}

void RowStore::prefetch(const std::vector<std::uint32_t> &slotList) {
    if (m_mode != Mode::Keyset || slotList.empty())
        return;
    // A window whose first row is there was read before, from that row or
    // earlier: going on through it needs nothing read. Its rows still
    // missing are read with the next window that starts at one of them.
    if (slotList.size() <= m_window && m_cache.contains(slotList.front()))
        return;
    const std::shared_ptr<TakenRead> read = takeRead(slotList);
    if (!read)
        return;
    {
        ConnectionGate::Use use(m_gate.get());
        readTaken(*m_rowset, *read);
    }
    putRead(*read);
}

std::shared_ptr<RowStore::TakenRead>
RowStore::takeRead(const std::vector<std::uint32_t> &slotList) const {
    if (m_mode != Mode::Keyset)
        return nullptr;
    auto read = std::make_shared<TakenRead>();
    for (std::uint32_t slot : slotList) {
        if (slot >= m_size || m_cache.contains(slot) || m_removed.contains(slot))
            continue;
        read->wanted.push_back(slot);
        read->keys.push_back(m_keys.at(slot));
    }
    return read->wanted.empty() ? nullptr : read;
}

bool RowStore::readRunsQuery(const TakenRead &read) const {
    ConnectionGate::Use use(m_gate.get());
    return m_rowset->readRunsQuery(read.keys);
}

void RowStore::readTaken(Rowset &rowset, TakenRead &read) {
    try {
        readRows(rowset, read.keys, read.rows, read.found);
    } catch (const vb::VbError &) {
        if (read.keys.size() < 2)
            throw;
        // A window the engine cannot read whole (a damaged page under one
        // of its rows): each row on its own, so that the others are read
        // and only those that cannot be say so.
        read.rows.assign(read.keys.size(), Row());
        read.found.assign(read.keys.size(), false);
        read.unreadable.assign(read.keys.size(), false);
        for (std::size_t i = 0; i < read.keys.size(); ++i)
            try {
                read.found[i] = rowset.readRow(read.keys[i], read.rows[i]);
            } catch (const vb::VbError &) {
                read.unreadable[i] = true;
            }
        if (std::all_of(read.unreadable.begin(), read.unreadable.end(), [](bool u) { return u; }))
            throw;
    }
}

void RowStore::putRead(TakenRead &read) {
    if (m_cache.size() > qsizetype(m_window * 8))
        m_cache.clear();
    for (std::size_t i = 0; i < read.wanted.size() && i < read.found.size(); ++i) {
        const std::uint32_t slot = read.wanted[i];
        if ((!read.unreadable.empty() && read.unreadable[i]) || slot >= m_size ||
            m_removed.contains(slot))
            continue;
        if (read.found[i]) {
            m_cache.insert(slot, std::move(read.rows[i]));
        } else {
            // Gone from the table since the keys were read.
            m_cache.insert(slot, Row(columns().size(), vb::Variant(vb::Null)));
            m_status.insert(slot, adRecDBDeleted);
        }
    }
}

const Row *RowStore::cachedRow(std::uint32_t slot) const {
    if (m_mode != Mode::Keyset)
        return nullptr;
    const auto it = m_cache.constFind(slot);
    return it == m_cache.constEnd() ? nullptr : &*it;
}

const Row &RowStore::row(std::uint32_t slot) {
    switch (m_mode) {
    case Mode::Static:
        return m_rows[slot];
    case Mode::ForwardOnly:
        if (slot + 1 != m_size || m_rows.empty())
            raiseProviderError(std::int32_t(0x80040E24u),
                               QStringLiteral("Rowset does not support fetching backward."));
        return m_rows.front();
    case Mode::Keyset:
        break;
    }
    auto it = m_cache.constFind(slot);
    if (it == m_cache.constEnd()) {
        // A missing row is read with the rows after it, a window at a time.
        std::vector<std::uint32_t> window;
        for (std::uint32_t s = slot; s < m_size && window.size() < m_window; ++s)
            window.push_back(s);
        prefetch(window);
        it = m_cache.constFind(slot);
        if (it == m_cache.constEnd() && slot < m_size && !m_removed.contains(slot)) {
            // Not read with its window: read alone, so that what keeps it
            // from being read is raised rather than shown as an empty row.
            Row row;
            bool there = false;
            {
                ConnectionGate::Use use(m_gate.get());
                there = m_rowset->readRow(m_keys.at(slot), row);
            }
            if (!there) {
                row.assign(columns().size(), vb::Variant(vb::Null));
                m_status.insert(slot, adRecDBDeleted);
            }
            it = m_cache.insert(slot, std::move(row));
        }
        if (it == m_cache.constEnd()) {
            m_scratch.assign(columns().size(), vb::Variant(vb::Null));
            return m_scratch;
        }
    }
    return *it;
}

int RowStore::status(std::uint32_t slot) const {
    if (m_removed.contains(slot))
        return adRecDeleted;
    return m_status.value(slot, adRecUnmodified);
}

void RowStore::setStatus(std::uint32_t slot, int status) {
    if (status == adRecUnmodified)
        m_status.remove(slot);
    else
        m_status.insert(slot, status);
}

std::uint32_t RowStore::appendRow(const RowKey &key, Row row) {
    const auto slot = std::uint32_t(m_size);
    if (!(key == RowKey{})) // a row being added gets its key when it is saved
        keyArrivedEarly(key);
    if (keyed())
        m_keys.append(key);
    if (m_mode == Mode::Keyset)
        m_cache.insert(slot, std::move(row));
    else if (m_mode == Mode::Static)
        m_rows.push_back(std::move(row));
    else
        m_rows.assign(1, std::move(row));
    ++m_size;
    appended(slot, slot);
    return slot;
}

void RowStore::setRow(std::uint32_t slot, Row row) {
    if (m_mode == Mode::Keyset)
        m_cache.insert(slot, std::move(row));
    else if (m_mode == Mode::Static)
        m_rows[slot] = std::move(row);
    else
        m_rows.assign(1, std::move(row));
}

void RowStore::setKey(std::uint32_t slot, const RowKey &key) {
    if (!keyed())
        return;
    if (!(m_keys.at(slot) == key))
        keyArrivedEarly(key);
    m_keys.set(slot, key);
}

void RowStore::removeRow(std::uint32_t slot) {
    m_removed.insert(slot);
    m_cache.remove(slot);
    const auto observers = m_observers;
    for (RowStoreObserver *o : observers)
        o->rowRemoved(slot);
}

void RowStore::addObserver(RowStoreObserver *observer) {
    m_observers.push_back(observer);
}

void RowStore::removeObserver(RowStoreObserver *observer) {
    std::erase(m_observers, observer);
}

} // namespace ado
