// Reading the rows of many integer keys with one statement, so that going
// through a keyset costs the engine one statement a window of rows, not one
// a row.
#include "platform/ado/sqliterowset.h"

#include "platform/ado/rowbuffer.h"
#include "platform/ado/sqlitesession.h"

#include <QStringList>

#include <algorithm>

namespace ado::sqlite {

namespace {

// The keys one statement reads; fewer are filled up with the last key again.
constexpr std::size_t ReadWindow = 64;

} // namespace

template <class F>
void SqliteRowset::readWindows(const std::vector<RowKey> &keys, std::vector<bool> &found,
                               F &&each) {
    followReopenedFile();
    if (!m_readWindow) {
        QStringList cols{SqliteSession::quote(m_integerKey)};
        for (const ColumnInfo &c : m_columns)
            cols << SqliteSession::quote(c.baseColumn);
        QStringList marks;
        for (std::size_t i = 1; i <= ReadWindow; ++i)
            marks << QStringLiteral("?%1").arg(i);
        const QString select =
            QStringLiteral("SELECT %1 FROM %2 WHERE ")
                .arg(cols.join(QStringLiteral(", ")), SqliteSession::quote(m_table));
        const QString key = SqliteSession::quote(m_integerKey);
        m_readWindow = prepare(select + QStringLiteral("%1 IN (%2)").arg(key, marks.join(u", ")));
        m_readRange = prepare(select + QStringLiteral("%1 BETWEEN ?1 AND ?2").arg(key));
    }
    db();
    found.assign(keys.size(), false);
    // The keys of one window with their places, sorted for finding a row's.
    std::vector<std::pair<std::int64_t, std::size_t>> places;
    for (std::size_t first = 0; first < keys.size(); first += ReadWindow) {
        const std::size_t n = std::min(ReadWindow, keys.size() - first);
        places.clear();
        for (std::size_t i = 0; i < n; ++i)
            places.emplace_back(keys[first + i].id, first + i);
        std::sort(places.begin(), places.end());
        // Keys close together, as a table's own order gives them, are read
        // as one range of the table; rows of the range not asked for are
        // passed by.
        const std::int64_t low = places.front().first, high = places.back().first;
        const bool dense = high - low < std::int64_t(n) * 2;
        sqlite3_stmt *s = dense ? m_readRange.get() : m_readWindow.get();
        sqlite3_reset(s);
        if (dense) {
            sqlite3_bind_int64(s, 1, low);
            sqlite3_bind_int64(s, 2, high);
        } else {
            for (std::size_t i = 0; i < ReadWindow; ++i)
                sqlite3_bind_int64(s, int(i + 1), keys[first + std::min(i, n - 1)].id);
        }
        int rc;
        // The rows come in the order of their keys, as a rule: the place
        // after the last one found is tried first.
        auto next = places.begin();
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const std::int64_t id = sqlite3_column_int64(s, 0);
            auto it = next != places.end() && next->first == id
                          ? next
                          : std::lower_bound(places.begin(), places.end(),
                                             std::pair<std::int64_t, std::size_t>(id, 0));
            // A key asked for twice gets the row at each place.
            for (; it != places.end() && it->first == id; ++it) {
                each(s, it->second);
                found[it->second] = true;
            }
            next = it;
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            fail(rc);
    }
}

void SqliteRowset::readRows(const std::vector<RowKey> &keys, std::vector<Row> &rows,
                            std::vector<bool> &found) {
    if (m_positional) {
        readPlaces(keys, rows, found);
        return;
    }
    if (m_keyKind != KeyKind::Integer || keys.size() < 2) {
        readRowsOneByOne(*this, keys, rows, found);
        return;
    }
    // Rows given are reused: their values are overwritten.
    rows.resize(keys.size());
    readWindows(keys, found, [&](sqlite3_stmt *s, std::size_t place) {
        Row &row = rows[place];
        row.resize(m_columns.size());
        for (std::size_t c = 0; c < m_columns.size(); ++c)
            row[c] = columnValue(s, int(c) + 1, m_columns[c].type);
    });
}

void SqliteRowset::readStoredRows(const std::vector<RowKey> &keys, RowBuffer &rows,
                                  std::vector<bool> &found) {
    rows.clear(m_columns.size());
    rows.resize(keys.size());
    if (m_keyKind != KeyKind::Integer || m_positional) {
        std::vector<Row> read;
        readRowsOneByOne(*this, keys, read, found);
        for (std::size_t r = 0; r < read.size(); ++r)
            if (found[r])
                rows.setRow(r, read[r]);
        return;
    }
    readWindows(keys, found, [&](sqlite3_stmt *s, std::size_t place) {
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            // The column's value itself: connections are opened without
            // the engine's mutex, so that reading it is as safe as through
            // the column functions, each of which would look it up again.
            sqlite3_value *v = sqlite3_column_value(s, int(c) + 1);
            switch (sqlite3_value_type(v)) {
            case SQLITE_NULL:
                rows.setNull(place, c);
                break;
            case SQLITE_INTEGER:
                rows.setInteger(place, c, sqlite3_value_int64(v));
                break;
            case SQLITE_FLOAT:
                rows.setReal(place, c, sqlite3_value_double(v));
                break;
            case SQLITE_TEXT: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
                rows.setText(place, c, text, std::size_t(sqlite3_value_bytes(v)));
                break;
            }
            default:
                rows.setBytes(place, c, sqlite3_value_blob(v), std::size_t(sqlite3_value_bytes(v)));
                break;
            }
        }
    });
}

} // namespace ado::sqlite
