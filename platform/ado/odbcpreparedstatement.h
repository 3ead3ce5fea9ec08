#pragma once

#include "platform/ado/odbchandle.h"
#include "platform/ado/preparedstatement.h"

namespace ado::odbc {

// A statement the driver prepared once (SQLPrepare); each run binds the new
// values and executes it (SQLExecute), one round trip to the server.
class OdbcPreparedStatement : public PreparedStatement {
public:
    OdbcPreparedStatement(const LinkPtr &link, const QString &sql);
    std::int64_t execute(std::span<const vb::Variant> values) override;

private:
    Statement m_statement;
    QString m_sql;
};

} // namespace ado::odbc
