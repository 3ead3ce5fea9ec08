#pragma once

#include "platform/ado/odbchandle.h"
#include "platform/ado/provider.h"
#include "platform/ado/rowwindow.h"

namespace ado::odbc {

struct PlacesQueries;

// The rows of a query without a key of its own, kept on the server (a held
// cursor, a temporary table) and keyed by their places in the query's
// order: the keys are counted without reading values, and only the rows a
// window needs are fetched. So a result of any size is held in the program
// as a few rows, and the query runs once. Read-only.
class OdbcPlacedRowset : public Rowset, public RowWindowReader {
public:
    // Runs the query (sql, already in the driver's form) into the server's
    // keeping under a name of its own; columns are the query's, as its
    // prepared statement describes them. Raises what the engine says.
    OdbcPlacedRowset(LinkPtr link, const PlacesQueries &places, const QString &sql,
                     std::vector<ColumnInfo> columns);
    // Lets go of what the server keeps, with the connection's next statement.
    ~OdbcPlacedRowset() override;

    const std::vector<ColumnInfo> &columns() const override { return m_columns; }
    KeyKind keyKind() const override { return KeyKind::Integer; }

    bool nextRow(Row &row, RowKey *key) override;
    bool nextKeys(std::size_t max, KeyBatch &keys) override;
    void close() override;
    bool readRow(const RowKey &key, Row &row) override;
    void readRows(const std::vector<RowKey> &keys, std::vector<Row> &rows,
                  std::vector<bool> &found) override;

private:
    // Runs one statement of the places' queries; its handle, for reading.
    std::unique_ptr<Statement> run(const char *pattern, std::int64_t first = 0,
                                   std::int64_t last = 0);
    // The rows of places first..last that still exist, in order.
    std::vector<Row> readRange(std::int64_t first, std::int64_t last);

    LinkPtr m_link;
    const PlacesQueries &m_places;
    QString m_name;
    std::vector<ColumnInfo> m_columns;
    std::int64_t m_total = -1; // known once counted (or given by the open)
    std::int64_t m_counted = 0;
    std::int64_t m_next = 0; // nextRow's last place
    bool m_open = false;
};

} // namespace ado::odbc
