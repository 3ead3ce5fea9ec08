#include "platform/ado/odbcplacedrowset.h"

#include "platform/ado/odbcdialect.h"
#include "platform/ado/odbcvalues.h"

#include <algorithm>
#include <atomic>

namespace ado::odbc {

namespace {
std::atomic<std::uint64_t> placedRowsetsMade{0};
// As many keys as a count step moves over at most: a held cursor moves over
// its rows without sending them.
constexpr std::int64_t CountStep = 50000;
} // namespace

OdbcPlacedRowset::OdbcPlacedRowset(LinkPtr link, const PlacesQueries &places, const QString &sql,
                                   std::vector<ColumnInfo> columns)
    : m_link(std::move(link)), m_places(places), m_columns(std::move(columns)) {
    m_name = m_link->quote(QStringLiteral("tessary_places_%1").arg(++placedRowsetsMade));
    Statement statement(m_link);
    const QString text = QString::fromLatin1(m_places.open).arg(m_name, sql);
    SQLRETURN rc;
    {
        // The query runs whole here: Escape stops it.
        Link::Executing executing(*m_link, statement.handle());
        rc = SQLExecDirectW(statement.handle(), wide(text), SQL_NTS);
    }
    if (rc != SQL_NO_DATA)
        statement.check(rc, QStringLiteral("Could not run the query."));
    m_open = true;
    if (!m_places.count) {
        SQLLEN count = -1;
        if (SQL_SUCCEEDED(SQLRowCount(statement.handle(), &count)) && count >= 0)
            m_total = count;
    }
}

OdbcPlacedRowset::~OdbcPlacedRowset() {
    // Run by the connection's next user: this may be any thread, while
    // another holds the connection.
    if (m_open)
        m_link->leave(QString::fromLatin1(m_places.close).replace(QLatin1String("%1"), m_name));
}

void OdbcPlacedRowset::close() {
    // The end of the counting: the rows stay to be read by their places
    // until the rowset goes.
}

std::unique_ptr<Statement> OdbcPlacedRowset::run(const char *pattern, std::int64_t first,
                                                 std::int64_t last) {
    if (!m_open)
        raiseProviderError(hr::E_FAIL, QStringLiteral("The rows were closed."),
                           QStringLiteral("ODBC"));
    m_link->ensureAlive();
    auto statement = std::make_unique<Statement>(m_link);
    // Each mark on its own: a pattern uses some of them only.
    QString text = QString::fromLatin1(pattern);
    text.replace(QLatin1String("%2"), QString::number(first))
        .replace(QLatin1String("%3"), QString::number(last))
        .replace(QLatin1String("%4"), QString::number(last - first + 1))
        .replace(QLatin1String("%1"), m_name);
    SQLRETURN rc;
    {
        Link::Executing executing(*m_link, statement->handle());
        rc = SQLExecDirectW(statement->handle(), wide(text), SQL_NTS);
    }
    if (rc != SQL_NO_DATA)
        statement->check(rc, QStringLiteral("Could not read the rows."));
    return statement;
}

bool OdbcPlacedRowset::nextKeys(std::size_t max, KeyBatch &keys) {
    std::int64_t wanted = std::int64_t(max);
    if (m_total < 0) {
        // Counted in steps, each a short statement: the connection's other
        // users take their turns between them.
        wanted = std::min(wanted, CountStep);
        // From the last place counted: reading a window moved the cursor.
        if (m_places.seek)
            run(m_places.seek, m_counted);
        const std::unique_ptr<Statement> moved = run(m_places.count, wanted);
        SQLLEN count = 0;
        moved->check(SQLRowCount(moved->handle(), &count),
                     QStringLiteral("Could not count the rows."));
        for (SQLLEN i = 0; i < count; ++i)
            keys.ids.push_back(++m_counted);
        if (count < wanted) {
            m_total = m_counted;
            return false;
        }
        return true;
    }
    for (; wanted > 0 && m_counted < m_total; --wanted)
        keys.ids.push_back(++m_counted);
    return m_counted < m_total;
}

std::vector<Row> OdbcPlacedRowset::readRange(std::int64_t first, std::int64_t last) {
    if (m_places.seek)
        run(m_places.seek, first - 1);
    const std::unique_ptr<Statement> read = run(m_places.read, first, last);
    std::vector<Row> rows;
    for (;;) {
        const SQLRETURN rc = SQLFetch(read->handle());
        if (rc == SQL_NO_DATA)
            break;
        read->check(rc, QStringLiteral("Could not fetch the next row."));
        Row row(m_columns.size());
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            row[i] = readValue(read->handle(),
                               SQLUSMALLINT(i + 1 + std::size_t(m_places.readSkips)), m_columns[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

void OdbcPlacedRowset::readRows(const std::vector<RowKey> &keys, std::vector<Row> &rows,
                                std::vector<bool> &found) {
    rows.assign(keys.size(), Row());
    found.assign(keys.size(), false);
    // In the query's order, each run of neighbouring places read at once.
    std::vector<std::pair<std::int64_t, std::size_t>> places;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].id > 0)
            places.emplace_back(keys[i].id, i);
    std::sort(places.begin(), places.end());
    for (std::size_t from = 0; from < places.size();) {
        std::size_t to = from;
        while (to + 1 < places.size() && places[to + 1].first <= places[to].first + 1)
            ++to;
        const std::int64_t first = places[from].first;
        std::vector<Row> read = readRange(first, places[to].first);
        for (std::size_t k = from; k <= to; ++k) {
            const std::size_t at = std::size_t(places[k].first - first);
            if (at < read.size()) {
                rows[places[k].second] = read[at];
                found[places[k].second] = true;
            }
        }
        from = to + 1;
    }
}

bool OdbcPlacedRowset::readRow(const RowKey &key, Row &row) {
    std::vector<Row> rows;
    std::vector<bool> found;
    readRows({key}, rows, found);
    if (!found.front())
        return false;
    row = std::move(rows.front());
    return true;
}

bool OdbcPlacedRowset::nextRow(Row &row, RowKey *key) {
    const std::int64_t place = m_next + 1;
    if (!readRow(RowKey{place, {}}, row))
        return false;
    m_next = place;
    m_counted = std::max(m_counted, place);
    if (key)
        *key = RowKey{place, {}};
    return true;
}

} // namespace ado::odbc
