#pragma once

#include "platform/ado/connection.h"
#include "platform/vb/variant.h"

#include <QStringList>

#include <vector>

namespace tessary {

// Adds records to one table of a connection inside one transaction: an
// INSERT with the values bound, the table's and the columns' names in the
// provider's quote characters. The records go in under savepoints of a
// bounded number of records, so that a record the database refuses leaves
// nothing of itself behind and the transaction usable, also on engines that
// give up a transaction at its first failed statement.
class RecordWriter {
public:
    // schema may be empty; names are taken as they stand, never as SQL.
    RecordWriter(ado::ConnectionPtr connection, QString schema, QString table);
    ~RecordWriter();
    RecordWriter(const RecordWriter &) = delete;
    RecordWriter &operator=(const RecordWriter &) = delete;

    // The table's name as SQL: schema and table each quoted, a closing
    // quote inside a name doubled.
    QString qualifiedName() const;
    QString decorate(const QString &name) const;

    // Reads the table's columns; raises the provider's error when the table
    // cannot be read.
    void open();
    const QStringList &columns() const { return m_columns; }
    // The position of a column by name (exact first, then without regard to
    // case); -1 when there is none.
    int columnIndex(const QString &name) const;
    // The columns the values of add() go to, in order.
    void setTargets(const std::vector<int> &columns);

    // Begins the copy's transaction; false when the provider has none.
    bool begin();
    // Adds one record. A refusal is raised as the provider's error, and the
    // destination is as before the call.
    void add(const std::vector<vb::Variant> &values);
    // Ends the transaction. rollback() is false when the records could not be
    // taken back (the provider has no transactions).
    void commit();
    bool rollback();
    bool inTransaction() const { return m_base > 0; }

    // The records that make one savepoint.
    static constexpr std::size_t SavepointRecords = 201;

private:
    void insert(const std::vector<vb::Variant> &values);
    void closeSavepoint();
    void openSavepoint();

    ado::ConnectionPtr m_connection;
    QString m_schema;
    QString m_table;
    QString m_quote;
    QString m_quoteSuffix;
    QStringList m_columns;
    QString m_insert;
    int m_base = 0; // the level of the copy's own transaction, 0 when none
    bool m_savepoint = false;
    // The records added under the open savepoint, put in again when a
    // refused record takes the savepoint back.
    std::vector<std::vector<vb::Variant>> m_pending;
};

} // namespace tessary
