#include "platform/ado/recordsetrows.h"

#include "platform/ado/rowwindow.h"
#include "platform/ado/storedrowreader.h"
#include "platform/vb/err.h"

#include <algorithm>
#include <cmath>

namespace ado {

namespace {

// Moves past the records up to max, telling for each (not deleted) its slot
// and whether its values are the table's own (unchanged since read).
template <class F>
void walkRecords(Recordset &recordset, std::size_t max, std::size_t &count, F &&each) {
    count = 0;
    while (count < max && !recordset.EOF_()) {
        const int status = recordset.Status();
        // A record deleted here or behind the recordset's back is none to read.
        if (!(status & (adRecDeleted | adRecDBDeleted))) {
            each(status);
            ++count;
        }
        recordset.MoveNext();
    }
}

// Runs a read of the recordset's rowset, its errors kept in the
// connection's Errors.
template <class F> void onConnection(Recordset &recordset, F &&read) {
    if (const ConnectionPtr connection = recordset.activeConnection())
        connection->call(read);
    else
        read();
}

// The plain way: every value through the recordset, as a field shows it.
std::size_t readByFields(Recordset &recordset, std::size_t max, std::vector<Row> &rows,
                         std::vector<vb::Variant> *bookmarks) {
    const auto width = std::size_t(recordset.Fields()->Count());
    std::size_t count = 0;
    walkRecords(recordset, max, count, [&](int) {
        // A record that cannot be read leaves nothing of itself in rows.
        Row row(width);
        for (std::size_t i = 0; i < width; ++i)
            row[i] = recordset.fieldValue(int(i));
        rows.push_back(std::move(row));
        if (bookmarks)
            bookmarks->push_back(recordset.Bookmark());
    });
    return count;
}

// A keyset: the records' rows read by their keys straight into rows, a
// window of keys a statement, past the recordset's own cache of rows, which
// would only copy them once more. A record changed here and not yet sent is
// read through the recordset, which holds its values.
std::size_t readByKeys(Recordset &recordset, const RowStore &store, std::size_t max,
                       std::vector<Row> &rows, std::vector<vb::Variant> *bookmarks,
                       std::vector<Row> &spare) {
    const auto width = std::size_t(recordset.Fields()->Count());
    std::vector<RowKey> keys;
    vb::Variant first;               // the first record of the pass
    std::vector<std::size_t> places; // the place in rows of each key's row
    const std::size_t before = rows.size();
    std::size_t count = 0;
    walkRecords(recordset, max, count, [&](int status) {
        const vb::Variant bookmark = recordset.Bookmark();
        if (first.isEmpty())
            first = bookmark;
        const std::size_t place = before + count;
        // Rows of an earlier step are reused, their values overwritten.
        if (spare.empty()) {
            rows.emplace_back();
        } else {
            rows.push_back(std::move(spare.back()));
            spare.pop_back();
        }
        if (status == adRecUnmodified) {
            keys.push_back(store.key(std::uint32_t(bookmark.numericValue()) - 1));
            places.push_back(place);
        } else {
            Row &row = rows[place];
            row.resize(width);
            for (std::size_t i = 0; i < width; ++i)
                row[i] = recordset.fieldValue(int(i));
        }
        if (bookmarks)
            bookmarks->push_back(bookmark);
    });
    if (keys.empty())
        return count;
    std::vector<Row> read(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        read[i].swap(rows[places[i]]);
    std::vector<bool> found;
    try {
        onConnection(recordset, [&] { readRows(store.rowset(), keys, read, found); });
    } catch (const vb::VbError &) {
        // Nothing of the pass is given: back on its first record, for the
        // caller to read field by field up to the one that cannot be read.
        rows.resize(before);
        if (bookmarks)
            bookmarks->resize(before);
        recordset.setBookmark(first);
        throw;
    }
    // A row gone from the table since its key was read is passed by, as the
    // recordset passes it by.
    std::vector<bool> gone(count, false);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        read[i].swap(rows[places[i]]);
        if (!found[i])
            gone[places[i] - before] = true;
    }
    std::size_t kept = before;
    for (std::size_t i = before; i < rows.size(); ++i) {
        if (gone[i - before])
            continue;
        if (kept != i) {
            rows[kept].swap(rows[i]);
            if (bookmarks)
                (*bookmarks)[kept] = (*bookmarks)[i];
        }
        ++kept;
    }
    for (std::size_t i = kept; i < rows.size(); ++i)
        spare.push_back(std::move(rows[i]));
    rows.resize(kept);
    if (bookmarks)
        bookmarks->resize(kept);
    return kept - before;
}

// The recordset keeps "no filter" as adFilterNone, however it was cleared.
bool unfiltered(const vb::Variant &filter) {
    return filter.isNumeric() && int(filter.numericValue()) == adFilterNone;
}

// Passes the records from the current one on straight from the row store,
// while the recordset's order is the store's own (every slot, no filter, no
// sort): each unchanged record given by its slot, deleted ones passed by,
// and the recordset moved past them at once rather than record by record.
// Stops before a changed record, which is read through the recordset.
template <class F>
void walkUnchanged(Recordset &recordset, const RowStore &store, std::size_t max, std::size_t &count,
                   F &&each) {
    count = 0;
    if (recordset.BOF() || recordset.EOF_() ||
        (recordset.Status() & (adRecDeleted | adRecDBDeleted)) || !recordset.Sort().isEmpty() ||
        !unfiltered(recordset.Filter()) || std::size_t(recordset.RecordCount()) != store.size())
        return;
    const auto from = std::uint32_t(recordset.Bookmark().numericValue() - 1);
    if (std::size_t(recordset.AbsolutePosition()) != std::size_t(from) + 1)
        return;
    std::uint32_t slot = from;
    for (; count < max && slot < store.size(); ++slot) {
        const int status = store.status(slot);
        if (status & (adRecDeleted | adRecDBDeleted))
            continue;
        if (status != adRecUnmodified)
            break;
        each(slot);
        ++count;
    }
    if (slot != from)
        recordset.Move(std::int32_t(slot - from));
}

// A keyset whose rowset reads stored values: as readByKeys, the unchanged
// records' rows read together by key straight into the buffer.
std::size_t readStoredByKeys(Recordset &recordset, const RowStore &store, StoredRowReader &reader,
                             std::size_t max, RowBuffer &rows,
                             std::vector<vb::Variant> *bookmarks) {
    const auto width = std::size_t(recordset.Fields()->Count());
    std::vector<RowKey> keys;
    std::vector<std::size_t> places;                  // the place in rows of each key's row
    std::vector<std::pair<std::size_t, Row>> changed; // places and values
    vb::Variant first;
    const std::size_t before = rows.rows();
    std::size_t fast = 0;
    walkUnchanged(recordset, store, max, fast, [&](std::uint32_t slot) {
        const vb::Variant bookmark(double(slot) + 1);
        if (first.isEmpty())
            first = bookmark;
        keys.push_back(store.key(slot));
        places.push_back(before + fast);
        if (bookmarks)
            bookmarks->push_back(bookmark);
    });
    std::size_t slow = 0;
    if (fast < max)
        walkRecords(recordset, max - fast, slow, [&](int status) {
            const vb::Variant bookmark = recordset.Bookmark();
            if (first.isEmpty())
                first = bookmark;
            const std::size_t place = before + fast + slow;
            if (status == adRecUnmodified) {
                keys.push_back(store.key(std::uint32_t(bookmark.numericValue()) - 1));
                places.push_back(place);
            } else {
                Row row(width);
                for (std::size_t i = 0; i < width; ++i)
                    row[i] = recordset.fieldValue(int(i));
                changed.emplace_back(place, std::move(row));
            }
            if (bookmarks)
                bookmarks->push_back(bookmark);
        });
    const std::size_t count = fast + slow;
    RowBuffer read;
    std::vector<bool> found;
    if (!keys.empty()) {
        try {
            onConnection(recordset, [&] { reader.readStoredRows(keys, read, found); });
        } catch (const vb::VbError &) {
            if (bookmarks)
                bookmarks->resize(before);
            recordset.setBookmark(first);
            throw;
        }
    }
    // The common case: every record unchanged and still there.
    if (before == 0 && changed.empty() && read.width() == width &&
        std::find(found.begin(), found.end(), false) == found.end()) {
        rows.swap(read);
        return count;
    }
    rows.resize(before + count);
    std::vector<bool> gone(count, false);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (found[i])
            rows.copyRow(read, i, places[i]);
        else
            gone[places[i] - before] = true;
    }
    for (const auto &[place, values] : changed)
        rows.setRow(place, values);
    // A row gone from the table since its key was read is passed by, as the
    // recordset passes it by.
    std::size_t kept = before;
    for (std::size_t i = before; i < before + count; ++i) {
        if (gone[i - before])
            continue;
        if (kept != i) {
            rows.copyRow(i, kept);
            if (bookmarks)
                (*bookmarks)[kept] = (*bookmarks)[i];
        }
        ++kept;
    }
    rows.resize(kept);
    if (bookmarks)
        bookmarks->resize(kept);
    return kept - before;
}

// Records read as Variants into the buffer, after those in it.
void appendRows(std::vector<Row> &read, RowBuffer &rows) {
    const std::size_t before = rows.rows();
    rows.resize(before + read.size());
    for (std::size_t r = 0; r < read.size(); ++r)
        for (std::size_t c = 0; c < rows.width(); ++c)
            rows.setVariant(before + r, c, std::move(read[r][c]));
}

} // namespace

std::size_t readRecords(Recordset &recordset, std::size_t max, RowBuffer &rows,
                        std::vector<vb::Variant> *bookmarks, bool stored) {
    const auto width = std::size_t(recordset.Fields()->Count());
    const RowStore *store = recordset.store();
    StoredRowReader *reader =
        stored && store ? dynamic_cast<StoredRowReader *>(&store->rowset()) : nullptr;
    if (!reader || store->mode() != RowStore::Mode::Keyset || !store->keyed() ||
        recordset.editModeUnchecked() != adEditNone) {
        std::vector<Row> read;
        rows.clear(width);
        try {
            readRecords(recordset, max, read, bookmarks);
        } catch (const vb::VbError &) {
            appendRows(read, rows);
            throw;
        }
        appendRows(read, rows);
        return rows.rows();
    }
    rows.clear(width);
    if (bookmarks)
        bookmarks->clear();
    if (recordset.BOF() && !recordset.EOF_())
        recordset.MoveFirst();
    try {
        // Rows found gone leave room for more records.
        while (rows.rows() < max && !recordset.EOF_())
            readStoredByKeys(recordset, *store, *reader, max - rows.rows(), rows, bookmarks);
    } catch (const vb::VbError &) {
        // The rows read so far, and the rest one record at a time, which
        // stops at the one that fails with the recordset standing on it.
        std::vector<Row> read;
        try {
            readByFields(recordset, max - rows.rows(), read, bookmarks);
        } catch (const vb::VbError &) {
            appendRows(read, rows);
            throw;
        }
        appendRows(read, rows);
    }
    return rows.rows();
}

std::size_t readRecords(Recordset &recordset, std::size_t max, std::vector<Row> &rows,
                        std::vector<vb::Variant> *bookmarks) {
    // The rows of the last call are kept for their room (their vectors and
    // strings' blocks come back to the allocator in the same sizes).
    std::vector<Row> spare;
    spare.reserve(rows.size());
    for (Row &row : rows)
        spare.push_back(std::move(row));
    rows.clear();
    if (bookmarks)
        bookmarks->clear();
    if (recordset.BOF() && !recordset.EOF_())
        recordset.MoveFirst();
    const RowStore *store = recordset.store();
    if (store && store->mode() == RowStore::Mode::Keyset && store->keyed() &&
        recordset.editModeUnchecked() == adEditNone) {
        try {
            // Rows found gone leave room for more records.
            while (rows.size() < max && !recordset.EOF_())
                readByKeys(recordset, *store, max - rows.size(), rows, bookmarks, spare);
            return rows.size();
        } catch (const vb::VbError &) {
            // The rows read so far, and the rest one record at a time, which
            // stops at the one that fails with the recordset standing on it.
            readByFields(recordset, max - rows.size(), rows, bookmarks);
            return rows.size();
        }
    }
    return readByFields(recordset, max, rows, bookmarks);
}

bool recordAtHand(const Recordset &recordset, const vb::Variant &bookmark) {
    const RowStore *store = recordset.store();
    if (!store || !bookmark.isNumeric() || bookmark.varType() == vb::vbBoolean)
        return false;
    const double value = bookmark.numericValue();
    if (value < 1 || value != std::floor(value) || value > double(store->size()))
        return false;
    return store->mode() != RowStore::Mode::Keyset ||
           store->cachedRow(std::uint32_t(value - 1)) != nullptr;
}

} // namespace ado
