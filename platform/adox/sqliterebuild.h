#pragma once

#include "platform/ado/connection.h"
#include "platform/adox/column.h"
#include "platform/adox/key.h"

#include <QString>

#include <vector>

namespace adox {

class DdlWriter;
class SqliteTableText;

// Changes a table of the file database that the engine cannot alter in
// place: the table steps aside under another name, the new one is made with
// the wanted columns and keys, the rows are copied with their row ids, and
// the old one is dropped; its indexes and triggers are made again, and the
// views of the database are checked still to read. The new table's
// statement is the old one's with only what changed written anew: every
// other column keeps its definition as declared (its type, or none, and its
// constraints), every other constraint its text. All in one transaction: on
// any failure nothing has changed.
class SqliteRebuild {
public:
    struct NewColumn {
        ColumnPtr column;
        QString from; // the old column whose values it takes; "" for a new column
        // The old column as it was, where column is a changed copy of it.
        ColumnPtr original;
    };
    SqliteRebuild(ado::Connection &connection, QString table)
        : m_connection(connection), m_table(std::move(table)) {}
    void run(const std::vector<NewColumn> &columns, const std::vector<KeyPtr> &keys);

private:
    std::vector<ado::Row> query(const QString &sql,
                                const std::vector<vb::Variant> &parameters = {});
    void execute(const QString &sql);
    // The old statement with the changes made; keys: every key the new
    // table has.
    static QString changedStatement(const SqliteTableText &was,
                                    const std::vector<NewColumn> &columns,
                                    const std::vector<KeyPtr> &keys, const DdlWriter &writer);

    ado::Connection &m_connection;
    QString m_table;
};

} // namespace adox
