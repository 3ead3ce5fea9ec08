#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace ado {
class Connection;
}

namespace CorvaneVm2 {

// The descriptions of a recordset's base columns, read with one columns
// schema rowset per base table instead of one per column: a data table
// asks for every column's description when it attaches a recordset, and
// each schema rowset costs the provider a look at the table's layout.
class ColumnDescriptions {
public:
    explicit ColumnDescriptions(std::shared_ptr<ado::Connection> connection);

    // The description of a base column (catalog, schema, table, column) when
    // its table's rowset could be read: the text, or an empty optional inside
    // when the column has none. Nothing when the rowset could not be read.
    std::optional<std::optional<QString>> description(const QString names[4]);
    // Reads the descriptions of a table's columns now (off the window's
    // thread, in a job's work), so that asking for them later reads nothing.
    void read(const QString &catalog, const QString &schema, const QString &name) {
        (void)table(catalog, schema, name);
    }
    // From now on only the tables read so far are known: another one gives
    // no description rather than a read.
    void stopReading() { m_connection.reset(); }

private:
    struct Table {
        bool read = false;
        QHash<QString, std::optional<QString>> byColumn;       // exact names
        QHash<QString, std::optional<QString>> byFoldedColumn; // names in lower case
    };
    const Table &table(const QString &catalog, const QString &schema, const QString &name);

    std::shared_ptr<ado::Connection> m_connection;
    QHash<QString, Table> m_tables;
};

} // namespace CorvaneVm2
