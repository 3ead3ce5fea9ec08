#include "platform/ado/odbcpreparedstatement.h"

#include "platform/ado/odbcsession.h"
#include "platform/ado/odbcvalues.h"

namespace ado::odbc {

OdbcPreparedStatement::OdbcPreparedStatement(const LinkPtr &link, const QString &sql)
    : m_statement(link), m_sql(sql) {
    m_statement.check(SQLPrepareW(m_statement.handle(), wide(m_sql), SQL_NTS),
                      QStringLiteral("Could not prepare '%1'.").arg(m_sql));
}

std::int64_t OdbcPreparedStatement::execute(std::span<const vb::Variant> values) {
    m_statement.link()->ensureAlive();
    const SQLHSTMT s = m_statement.handle();
    // The values' buffers live until the statement has run; the bindings
    // and any result are let go of after it, so that the next run starts clean.
    struct ReleaseAfter {
        SQLHSTMT s;
        ~ReleaseAfter() {
            SQLFreeStmt(s, SQL_CLOSE);
            SQLFreeStmt(s, SQL_RESET_PARAMS);
        }
    } releaseAfter{s};
    ParameterBinder binder(*m_statement.link());
    for (std::size_t i = 0; i < values.size(); ++i)
        binder.bind(s, SQLUSMALLINT(i + 1), values[i]);
    const SQLRETURN rc = SQLExecute(s);
    if (rc == SQL_NO_DATA)
        return 0;
    if (!SQL_SUCCEEDED(rc))
        m_statement.link()->fail(SQL_HANDLE_STMT, s,
                                 QStringLiteral("Could not run '%1'.").arg(m_sql));
    SQLLEN count = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(s, &count)))
        count = -1;
    return count;
}

std::unique_ptr<PreparedStatement> OdbcSession::prepareStatement(const QString &sql) {
    alive();
    return std::make_unique<OdbcPreparedStatement>(m_link, sql);
}

} // namespace ado::odbc
