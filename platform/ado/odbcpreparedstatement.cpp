/*
 * Prepares a statement once and runs it again and again with new values. execute converts each
 * value, puts it into the buffer bound at its position and then runs the statement. The driver
 * reads buffers and indicators by address at that moment, so they must stay in place between runs,
 * and a value that does not fit its buffer or type causes a new binding.
 */
#include "platform/ado/odbcpreparedstatement.h"

#include "platform/ado/odbcsession.h"

#include <algorithm>
#include <cstring>

namespace ado::odbc {

namespace {

// For these types the column size is an upper limit, so a binding made for a longer value also
// takes a shorter one; for the others it has to be equal.
bool isText(SQLSMALLINT sqlType) {
    return sqlType == SQL_WVARCHAR || sqlType == SQL_VARCHAR || sqlType == SQL_VARBINARY;
}

} // namespace

OdbcPreparedStatement::OdbcPreparedStatement(const LinkPtr &link, const QString &sql)
    : m_statement(link), m_sql(sql), m_binder(*link) {
    m_statement.check(SQLPrepareW(m_statement.handle(), wide(m_sql), SQL_NTS),
                      QStringLiteral("Could not prepare '%1'.").arg(m_sql));
}

void OdbcPreparedStatement::put(SQLUSMALLINT index, Bound &bound, const ParameterValue &value) {
    // Null needs no buffer: the binding there stays, with Null in it.
    if (value.indicator == SQL_NULL_DATA && bound.bound) {
        bound.indicator = SQL_NULL_DATA;
        return;
    }
    const auto size = std::size_t(value.buffer.size());
    const bool fits = bound.bound && bound.as.cType == value.cType &&
                      bound.as.sqlType == value.sqlType && bound.as.digits == value.digits &&
                      size <= bound.buffer.size() &&
                      (isText(value.sqlType) ? value.columnSize <= bound.as.columnSize
                                             : value.columnSize == bound.as.columnSize);
    if (!fits) {
        bound.as.cType = value.cType;
        bound.as.sqlType = value.sqlType;
        bound.as.digits = value.digits;
        bound.as.columnSize = value.columnSize;
        // Room for longer values than this one, so that the next ones mostly
        // fit; a text's size is that room.
        bound.buffer.assign(std::max<std::size_t>({size * 2, 64, bound.buffer.size()}), 0);
        if (isText(value.sqlType)) {
            // Bytes to characters, less one for a terminating null: a wide value of 20 bytes gets
            // a buffer of 64 and a size of at least 31, one of 100 bytes gets 200 and 99.
            const std::size_t unit = value.cType == SQL_C_WCHAR ? 2 : 1;
            bound.as.columnSize =
                std::max<SQLULEN>(value.columnSize, bound.buffer.size() / unit - 1);
        }
        // The buffer may have moved when it grew, and the driver keeps the old address until it is
        // bound again.
        m_statement.check(SQLBindParameter(m_statement.handle(), index, SQL_PARAM_INPUT,
                                           bound.as.cType, bound.as.sqlType, bound.as.columnSize,
                                           bound.as.digits, bound.buffer.data(),
                                           SQLLEN(bound.buffer.size()), &bound.indicator),
                          QStringLiteral("Could not bind a parameter."));
        bound.bound = true;
    }
    std::memcpy(bound.buffer.data(), value.buffer.constData(), size);
    bound.indicator = value.indicator;
}

std::int64_t OdbcPreparedStatement::execute(std::span<const vb::Variant> values) {
    m_statement.link()->ensureAlive();
    const SQLHSTMT s = m_statement.handle();
    if (m_bound.size() != values.size()) {
        // The driver has to forget the old addresses before the next line frees the buffers behind
        // them.
        SQLFreeStmt(s, SQL_RESET_PARAMS);
        m_bound.assign(values.size(), Bound());
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        m_binder.convert(values[i], m_value);
        put(SQLUSMALLINT(i + 1), m_bound[i], m_value);
    }
    // A result, should the statement give one, is let go of after the run.
    struct CloseAfter {
        SQLHSTMT s;
        // SQL_CLOSE drops the cursor but keeps the prepared statement and its bindings for the
        // next run. It also happens when fail throws, after the diagnostics were read.
        ~CloseAfter() { SQLFreeStmt(s, SQL_CLOSE); }
    } closeAfter{s};
    SQLRETURN rc;
    {
        Link::Executing executing(*m_statement.link(), s);
        rc = SQLExecute(s);
    }
    // An update or delete that matches no row ends this way in ODBC 3; it is not an error.
    if (rc == SQL_NO_DATA)
        return 0;
    if (!SQL_SUCCEEDED(rc))
        m_statement.link()->fail(SQL_HANDLE_STMT, s,
                                 QStringLiteral("Could not run '%1'.").arg(m_sql));
    // -1 tells the caller that the number of rows is not known.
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
