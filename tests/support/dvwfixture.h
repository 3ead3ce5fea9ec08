#pragma once

// Set-up shared by the data table's tests: a table bound to a table of a
// SQLite file that the test made.

#include "platform/ado/connection.h"
#include "rok2/datatable/data/dvw.h"

#include <QString>

namespace testsupport {

// Binds the data table to a table of the connection with all its columns
// shown, and opens it.
inline void openTable(CorvaneVm2::dvw &table, const ado::ConnectionPtr &con, const QString &from,
                      const QString &orderBy = QStringLiteral("Id"),
                      const QString &select = QString()) {
    table.setDisplayAll(true);
    table.setConnection(con);
    if (!select.isEmpty())
        table.setSqlSelect(select);
    table.setSqlFrom(from);
    if (!orderBy.isEmpty())
        table.setSqlOrderBy(orderBy);
    table.Refresh();
}

} // namespace testsupport
