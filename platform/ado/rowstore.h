#pragma once

#include "platform/ado/provider.h"

#include <QHash>
#include <QSet>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace ado {

class ConnectionGate;
class KeyFetcher;

// Told by the row store when rows come or go, so that every recordset
// sharing it (a recordset and its clones) keeps its own order in step.
class RowStoreObserver {
public:
    virtual ~RowStoreObserver() = default;
    virtual void rowsAppended(std::uint32_t first, std::uint32_t last) = 0;
    virtual void rowRemoved(std::uint32_t slot) = 0;
};

// The rows of an open recordset, shared with its clones. Each row has a
// slot, numbered from 0 in fetch order and never reused; a slot is what a
// bookmark names.
//  - Keyset: only the keys are held (a bit or a few a row for integer keys
//    that mostly rise, see IdList); rows are read by key in windows and
//    kept in a small cache.
//  - Static: the rows are held (with their keys when the rowset is keyed).
//  - ForwardOnly: only the latest row is held.
// A keyset's keys may be read on a thread of their own (startFetcher); they
// join the store only when its owner takes them (takeFetched), so that the
// store changes on its owner's thread alone. Every use of the rowset goes
// through the connection's gate, when there is one.
class RowStore {
public:
    enum class Mode { Keyset, Static, ForwardOnly };

    RowStore(RowsetPtr rowset, Mode mode, std::size_t maxRecords,
             std::shared_ptr<ConnectionGate> gate = nullptr);
    ~RowStore();

    Mode mode() const { return m_mode; }
    const std::vector<ColumnInfo> &columns() const { return m_rowset->columns(); }
    Rowset &rowset() const { return *m_rowset; }
    bool keyed() const { return m_rowset->keyKind() != KeyKind::None; }

    std::size_t size() const { return m_size; }
    bool complete() const { return m_complete; }
    // Reads up to n more keys or rows; false once everything is there.
    bool fetch(std::size_t n);
    void fetchAll();
    // Fetches until at least count slotList exist or the rows are exhausted.
    void ensure(std::size_t count);
    // Raises adErrStillExecuting when reading on would wait for the engine
    // behind work of another thread (a job that holds the connection, a long
    // step of a fetch thread), and the cause of a given-up connection; so
    // that nothing of the fetch changes before it is refused.
    void requireEngine() const;
    // Raises the cause when the connection the rowset was read on was given
    // up (ConnectionGate::forsake): the engine's handle it would use may be
    // held by a thread inside a server that does not answer.
    void requireUsable() const;
    // Whether the connection the rowset was read on has been given up since.
    bool givenUp() const;
    // Stops fetching where it is (the rows so far stay).
    void stopFetching();

    // Reads the rest of a keyset's keys on a thread of its own; `ready` is
    // called from that thread when keys wait to be taken (KeyFetcher).
    // False when the keys cannot be read that way (no gate, not a keyset).
    bool startFetcher(std::function<void()> ready);
    bool fetcherRunning() const { return m_fetcher != nullptr; }
    // Whether startFetcher can read the rest.
    bool mayFetchOnThread() const { return m_gate && m_mode == Mode::Keyset; }
    // Waits at most `timeout` for the fetch thread to read its last key;
    // true when it did (its keys still wait to be taken).
    bool waitForFetcher(std::chrono::nanoseconds timeout);
    // Adds the keys the fetch thread read so far; true when the store grew
    // or completed. Raises what the fetch thread met. With a budget, stops
    // adding once that much time went by and asks (through `ready`) to be
    // called again for the rest, so that one turn of the event loop never
    // codes more than a few batches.
    bool takeFetched(std::chrono::nanoseconds budget = std::chrono::nanoseconds::zero());
    // Stops the fetch thread, keeping what it read; the store stays
    // incomplete, and goes on reading where it was when asked for more.
    // finishStep: a long step the thread is in (the engine sorting) is
    // ended first, for the keys are wanted at once (KeyFetcher::stop).
    void stopFetcher(bool finishStep = false);

    bool isRemoved(std::uint32_t slot) const { return m_removed.contains(slot); }
    bool hasRemoved() const { return !m_removed.isEmpty(); }
    // The values of a slot; in keyset mode read by key when not cached.
    const Row &row(std::uint32_t slot);
    // Reads the rows of the given slotList that are not cached (keyset mode).
    void prefetch(const std::vector<std::uint32_t> &slotList);
    // A read of rows by key made apart from the store, for a thread that may
    // wait on the engine while the store's own thread goes on: taken there
    // (the slots not cached and their keys), run on the other thread
    // (readTaken, through the connection as any call of that thread), and
    // its rows put into the cache on the store's thread again (putRead).
    struct TakenRead {
        std::vector<std::uint32_t> wanted;
        std::vector<RowKey> keys;
        std::vector<Row> rows;
        std::vector<bool> found;
        // Rows the engine could not read: left out of the cache, so that
        // reading them again raises what keeps them from being read.
        std::vector<bool> unreadable;
    };
    // Null when every row of the list is at hand (keyset mode: cached,
    // removed or past the keys read).
    std::shared_ptr<TakenRead> takeRead(const std::vector<std::uint32_t> &slotList) const;
    // Whether the rowset reads the rows of a taken read by running its query
    // (again) a long way, rather than by key (Rowset::readRunsQuery).
    // Raises, as a use of the connection does, when another thread's work
    // holds it.
    bool readRunsQuery(const TakenRead &read) const;
    // Reads the rows of a taken read from the rowset; safe on another thread
    // while the store's thread does not use the rowset.
    static void readTaken(Rowset &rowset, TakenRead &read);
    void putRead(TakenRead &read);
    // The row of a slot when it is at hand without a read (keyset mode: in
    // the cache), else null.
    const Row *cachedRow(std::uint32_t slot) const;
    RowKey key(std::uint32_t slot) const;
    int status(std::uint32_t slot) const;
    void setStatus(std::uint32_t slot, int status);

    std::uint32_t appendRow(const RowKey &key, Row row);
    void setRow(std::uint32_t slot, Row row);
    void setKey(std::uint32_t slot, const RowKey &key);
    void removeRow(std::uint32_t slot);
    // Keyset: forgets the rows read so far, so that they are read again.
    void dropCache() { m_cache.clear(); }

    void addObserver(RowStoreObserver *observer);
    void removeObserver(RowStoreObserver *observer);

    std::size_t keyBytes() const { return m_keys.bytesUsed(); }
    std::size_t windowSize() const { return m_window; }
    void setWindowSize(std::size_t rows) { m_window = std::max<std::size_t>(rows, 1); }

private:
    void appended(std::uint32_t first, std::uint32_t last);
    void keyArrivedEarly(const RowKey &key);
    // Takes out of a batch, of rows read with their keys, or of the keys
    // added from `from` on, those already there under a key given while
    // fetching.
    bool isEarly(const RowKey &key) const;
    void dropEarlyKeys(KeyBatch &batch) const;
    void dropEarlyKeys(std::size_t from);
    // Ends the fetch thread and forgets the keys it read that were not added.
    void dropFetcher();
    // Ends the fetch at the rowset's end (or at maxRecords).
    void completed();
    // Ends the rowset's sequential read, once no work holds the connection.
    void closeRowset();

    RowsetPtr m_rowset;
    std::shared_ptr<ConnectionGate> m_gate;
    std::unique_ptr<KeyFetcher> m_fetcher;
    std::function<void()> m_ready;
    KeyBatch m_batch;
    std::vector<KeyBatch> m_taken;   // batches of the fetch thread, being added
    std::size_t m_takenAt = 0;       // of which the first so many are added
    bool m_takenLast = false;        // m_taken holds the fetch thread's last keys
    std::exception_ptr m_takenError; // what the fetch thread met, once added
    Mode m_mode;
    std::size_t m_maxRecords;
    std::size_t m_size = 0;
    bool m_complete = false;
    KeyList m_keys;
    std::vector<Row> m_rows;           // static: every row; forward-only: the latest
    QHash<std::uint32_t, Row> m_cache; // keyset
    QSet<std::uint32_t> m_removed;
    QHash<std::uint32_t, int> m_status;
    std::vector<RowStoreObserver *> m_observers;
    // Keys given to rows added or changed while the fetch still runs; the
    // fetch may meet them again and must not add their rows a second time.
    std::vector<RowKey> m_earlyKeys;
    std::size_t m_window = 50;
    Row m_scratch;
};

} // namespace ado
