#pragma once

#include "platform/ado/odbchandle.h"
#include "platform/ado/odbcvalues.h"
#include "platform/ado/preparedstatement.h"

#include <vector>

namespace ado::odbc {

// A statement the driver prepared once (SQLPrepare); each run puts the new
// values into the buffers bound to it and executes it (SQLExecute), one
// round trip to the server. A parameter is bound again only when its value
// needs another type or a larger buffer than the one bound.
class OdbcPreparedStatement : public PreparedStatement {
public:
    OdbcPreparedStatement(const LinkPtr &link, const QString &sql);
    std::int64_t execute(std::span<const vb::Variant> values) override;

private:
    struct Bound {
        ParameterValue as; // the types and size bound
        std::vector<char> buffer;
        SQLLEN indicator = 0;
        bool bound = false;
    };
    void put(SQLUSMALLINT index, Bound &bound, const ParameterValue &value);

    Statement m_statement;
    QString m_sql;
    ParameterBinder m_binder;
    std::vector<Bound> m_bound;
    ParameterValue m_value; // reused for each value
};

} // namespace ado::odbc
