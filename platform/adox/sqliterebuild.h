#pragma once

#include "platform/ado/connection.h"
#include "platform/adox/column.h"
#include "platform/adox/key.h"

#include <QString>

#include <vector>

namespace adox {

// Changes a table of the file database that the engine cannot alter in
// place: a new table is made with the wanted columns and keys, the rows are
// copied, the old table is dropped and the new one takes its name; its
// indexes, triggers and the views of the database are made again. All in
// one transaction: on any failure nothing has changed.
class SqliteRebuild {
public:
    struct NewColumn {
        ColumnPtr column;
        QString from; // the old column whose values it takes; "" for a new column
    };
    SqliteRebuild(ado::Connection &connection, QString table)
        : m_connection(connection), m_table(std::move(table)) {}
    void run(const std::vector<NewColumn> &columns, const std::vector<KeyPtr> &keys);

private:
    std::vector<ado::Row> query(const QString &sql,
                                const std::vector<vb::Variant> &parameters = {});
    void execute(const QString &sql);

    ado::Connection &m_connection;
    QString m_table;
};

} // namespace adox
