/*
 * Picks the bulk path by the type of the connection's current session: an OdbcSession leads to an
 * array insert over its link, any other session gives null and callers need another way.
 */
#include "platform/ado/bulkinsert.h"

#include "platform/ado/connection.h"
#include "platform/ado/odbcbulkinsert.h"
#include "platform/ado/odbcsession.h"

namespace ado {

BulkInsert::~BulkInsert() = default;

std::unique_ptr<BulkInsert> prepareBulkInsert(Connection &connection, const QString &table,
                                              const QStringList &columns) {
    if (auto *odbc = dynamic_cast<odbc::OdbcSession *>(&connection.session()))
        return odbc::prepareArrayInsert(odbc->link(), odbc->completedConnectionString(), table,
                                        columns);
    return nullptr;
}

} // namespace ado
