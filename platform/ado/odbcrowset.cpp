/*
 * Reads a query's result forward from an open statement and writes changes back through statements
 * of their own. With a KeyedSource, nextRow hands out each row's key values, and the other methods
 * build their SQL from the table, the names and that key; without one they fall back to Rowset.
 * Column numbers count from 0 and index names, columns and row values alike. The changes need the
 * link but not the reading statement, so close does not end them.
 */
#include "platform/ado/odbcrowset.h"

#include "platform/ado/odbcdialect.h"
#include "platform/ado/odbcvalues.h"
#include "platform/vb/conversions.h"

#include <QStringList>

namespace ado::odbc {

// Gives an empty list for a statement without a result set. ODBC counts columns from 1, the list
// from 0.
std::vector<ColumnInfo> describeResult(const Statement &statement) {
    SQLSMALLINT count = 0;
    statement.check(SQLNumResultCols(statement.handle(), &count),
                    QStringLiteral("Could not count the result columns."));
    std::vector<ColumnInfo> columns;
    for (SQLSMALLINT i = 1; i <= count; ++i)
        columns.push_back(describeColumn(statement.handle(), SQLUSMALLINT(i)));
    return columns;
}

OdbcRowset::OdbcRowset(std::unique_ptr<Statement> statement, std::vector<ColumnInfo> columns,
                       std::optional<KeyedSource> keyed)
    : m_statement(std::move(statement)), m_link(m_statement->link()), m_columns(std::move(columns)),
      m_keyed(std::move(keyed)) {
    // The mark lets updateRowIfUnchanged leave out columns that the WHERE clause already compares.
    if (m_keyed)
        for (int k : m_keyed->keys)
            m_columns[std::size_t(k)].keyColumn = true;
}

int OdbcRowset::updatability() const {
    return m_keyed ? (DBPROPVAL_UP_CHANGE | DBPROPVAL_UP_DELETE | DBPROPVAL_UP_INSERT) : 0;
}

QString OdbcRowset::baseTable() const {
    return m_keyed ? m_keyed->table : QString();
}

bool OdbcRowset::nextRow(Row &row, RowKey *key) {
    if (m_done || !m_statement)
        return false;
    m_link->ensureAlive();
    const SQLRETURN rc = SQLFetch(m_statement->handle());
    if (rc == SQL_NO_DATA) {
        // Keeps later calls from fetching on the cursor closed next, which the driver would report
        // as an error.
        m_done = true;
        SQLCloseCursor(m_statement->handle());
        return false;
    }
    m_statement->check(rc, QStringLiteral("Could not fetch the next row."));
    row.resize(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        row[i] = readValue(m_statement->handle(), SQLUSMALLINT(i + 1), m_columns[i]);
    if (key) {
        // Rows are known by their key values here, not by id. The values follow the order of
        // m_keyed->keys, the same order in which whereKey sets its markers.
        key->id = 0;
        key->values.clear();
        if (m_keyed)
            for (int k : m_keyed->keys)
                key->values.push_back(row[std::size_t(k)]);
    }
    return true;
}

void OdbcRowset::close() {
    m_done = true;
    m_statement.reset();
}

// Needs m_keyed. Keys a and b give " WHERE a = ? AND b = ?", so the caller must add the key values
// in that order, after the parameters of whatever precedes the clause.
QString OdbcRowset::whereKey() const {
    QStringList parts;
    for (int k : m_keyed->keys)
        parts << m_keyed->names[std::size_t(k)] + QStringLiteral(" = ?");
    return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// Runs one statement with its values and returns the number of rows changed. With firstRow it
// returns 1 and fills it from the first row of the result, or returns 0 and leaves it alone when
// there is none.
std::int64_t OdbcRowset::run(const QString &sql, const std::vector<vb::Variant> &values,
                             Row *firstRow) {
    Statement statement(m_link);
    ParameterBinder binder(*m_link);
    binder.bindAll(statement.handle(), values);
    SQLRETURN rc;
    {
        // A save waiting for a row another session holds is what Cancel stops.
        Link::Executing executing(*m_link, statement.handle());
        rc = SQLExecDirectW(statement.handle(), wide(sql), SQL_NTS);
    }
    if (rc == SQL_NO_DATA)
        return 0;
    statement.check(rc, QStringLiteral("Could not run the statement."));
    if (firstRow) {
        const std::vector<ColumnInfo> columns = describeResult(statement);
        const SQLRETURN f = SQLFetch(statement.handle());
        if (f == SQL_NO_DATA)
            return 0;
        statement.check(f, QStringLiteral("Could not fetch the row."));
        firstRow->resize(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            (*firstRow)[i] = readValue(statement.handle(), SQLUSMALLINT(i + 1), columns[i]);
        return 1;
    }
    SQLLEN count = 0;
    statement.check(SQLRowCount(statement.handle(), &count),
                    QStringLiteral("Could not count the changed rows."));
    return count;
}

bool OdbcRowset::readRow(const RowKey &key, Row &row) {
    if (!m_keyed)
        return Rowset::readRow(key, row);
    const QString sql = QStringLiteral("SELECT ") + m_keyed->names.join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM ") + m_keyed->table + whereKey();
    // Read into a row of its own, so the caller's row is unchanged when the key finds nothing or
    // the read raises.
    Row fetched;
    if (run(sql, key.values, &fetched) == 0)
        return false;
    row = std::move(fetched);
    return true;
}

void OdbcRowset::updateRow(const RowKey &key, const std::vector<int> &columns, const Row &values) {
    if (!m_keyed)
        return Rowset::updateRow(key, columns, values);
    // An UPDATE with an empty SET list is not valid SQL.
    if (columns.empty())
        return;
    QStringList sets;
    std::vector<vb::Variant> parameters;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sets << m_keyed->names[std::size_t(columns[i])] + QStringLiteral(" = ?");
        parameters.push_back(values[std::size_t(columns[i])]);
    }
    // Markers are filled by position: for SET b = ?, a = ? WHERE id = ? the values go in as b, a,
    // id.
    parameters.insert(parameters.end(), key.values.begin(), key.values.end());
    const QString sql = QStringLiteral("UPDATE ") + m_keyed->table + QStringLiteral(" SET ") +
                        sets.join(QStringLiteral(", ")) + whereKey();
    if (run(sql, parameters) == 0) {
        // Some engines count only rows whose values really changed.
        Row current;
        // A row still found under its key means that there was nothing to change; the error is for
        // a row that is gone.
        if (!readRow(key, current))
            raiseProviderError(hr::DB_E_CONCURRENCYVIOLATION,
                               QStringLiteral("The row was not found for updating; it was "
                                              "changed or deleted since it was read."),
                               QStringLiteral("ODBC"));
    }
}

// Compares only the columns being written, so a change made elsewhere to another column does not
// stop the update. With a read as 5 and b as Null the text ends in SET a = ?, b = ? WHERE id = ?
// AND a = ? AND b IS NULL, and the parameters are new a, new b, id, 5.
void OdbcRowset::updateRowIfUnchanged(const RowKey &key, const std::vector<int> &columns,
                                      const Row &values, const Row &original) {
    if (!m_keyed || columns.empty())
        return updateRow(key, columns, values);
    const Dialect *dialect = m_link->dialect;
    QStringList sets, unchanged;
    std::vector<vb::Variant> parameters, compared;
    for (int c : columns) {
        const QString &name = m_keyed->names[std::size_t(c)];
        sets << name + QStringLiteral(" = ?");
        parameters.push_back(values[std::size_t(c)]);
        const ColumnInfo &column = m_columns[std::size_t(c)];
        const vb::Variant &read = original[std::size_t(c)];
        if (column.keyColumn)
            continue; // the key compares it already
        // In SQL a comparison with Null by = is not true even for Null, so the test is IS NULL,
        // which takes no parameter.
        if (read.isNull()) {
            unchanged << name + QStringLiteral(" IS NULL");
            continue;
        }
        // The blanks around the type make whole names match: " int " is not found in " bigint ". A
        // column of a listed type is written without being compared.
        if (dialect && dialect->incomparableTypes &&
            QLatin1String(dialect->incomparableTypes)
                .contains(u' ' + column.declaredType.toLower() + u' '))
            continue;
        // Either form has to hold exactly one marker, since one value is added to compared for it.
        unchanged << (read.isString() && dialect && dialect->sameText
                          ? QString::fromLatin1(dialect->sameText).arg(name)
                          : name + QStringLiteral(" = ?"));
        compared.push_back(read);
    }
    parameters.insert(parameters.end(), key.values.begin(), key.values.end());
    parameters.insert(parameters.end(), compared.begin(), compared.end());
    QString sql = QStringLiteral("UPDATE ") + m_keyed->table + QStringLiteral(" SET ") +
                  sets.join(QStringLiteral(", ")) + whereKey();
    if (!unchanged.isEmpty())
        sql += QStringLiteral(" AND ") + unchanged.join(QStringLiteral(" AND "));
    // No match is not yet a conflict, as an engine may count only real changes, so the new and the
    // read values are both handed on to settle it.
    if (run(sql, parameters) == 0)
        settleUnmatchedUpdate(*this, key, columns, values, original, QStringLiteral("ODBC"));
}

RowKey OdbcRowset::insertRow(const std::vector<int> &columns, const Row &values) {
    if (!m_keyed)
        return Rowset::insertRow(columns, values);
    QStringList names, marks;
    std::vector<vb::Variant> parameters;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names << m_keyed->names[std::size_t(columns[i])];
        marks << QStringLiteral("?");
        parameters.push_back(values[std::size_t(columns[i])]);
    }
    QString sql = QStringLiteral("INSERT INTO ") + m_keyed->table;
    // Without columns the text is INSERT INTO t DEFAULT VALUES, otherwise INSERT INTO t (a, b)
    // VALUES (?, ?).
    sql += names.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                           : QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                                 QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                                 QStringLiteral(")");
    RowKey key;
    // The key values given with the row, where they all are.
    bool complete = true;
    // A key value counts as given only if its column is among those sent and it is neither Null
    // nor Empty. One that is not makes the whole key incomplete, and the parts gathered so far are
    // not returned.
    for (int k : m_keyed->keys) {
        const auto it = std::find(columns.begin(), columns.end(), k);
        if (it == columns.end() || values[std::size_t(k)].isNull() ||
            values[std::size_t(k)].isEmpty()) {
            complete = false;
            break;
        }
        key.values.push_back(values[std::size_t(k)]);
    }
    const Dialect *dialect = m_link->dialect;
    if (!complete && dialect && dialect->insertReturning) {
        QStringList keyNames;
        // Asked for in the order of m_keyed->keys, so that the returned row can serve as the key
        // values as it stands.
        for (int k : m_keyed->keys)
            keyNames << m_keyed->names[std::size_t(k)];
        Row returned;
        run(sql + QStringLiteral(" RETURNING ") + keyNames.join(QStringLiteral(", ")), parameters,
            &returned);
        key.values = returned;
        return key;
    }
    run(sql, parameters);
    // The insert has already run at this point, so a caller that simply tries again may add a
    // second row.
    if (!complete)
        raiseProviderError(hr::E_FAIL,
                           QStringLiteral("The row was added, but the engine does not tell the "
                                          "key it was given."),
                           QStringLiteral("ODBC"));
    return key;
}

void OdbcRowset::deleteRow(const RowKey &key) {
    if (!m_keyed)
        return Rowset::deleteRow(key);
    // Unlike an update, a delete has no unchanged rows to leave out of its count, so 0 is taken as
    // a missing row without reading again.
    if (run(QStringLiteral("DELETE FROM ") + m_keyed->table + whereKey(), key.values) == 0)
        raiseProviderError(hr::DB_E_DELETEDROW,
                           QStringLiteral("The row was not found for deleting; it was deleted "
                                          "since it was read."),
                           QStringLiteral("ODBC"));
}

} // namespace ado::odbc
