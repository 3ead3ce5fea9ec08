/*
 * Turns ODBC return codes into ProviderError exceptions and keeps the connection and statement
 * handles that this layer works on. A handle's diagnostics are read record by record, each
 * SQLSTATE is given a run-time number, and the records are thrown together. Link::fail also
 * remembers a lost connection, after which ensureAlive refuses work before the driver is asked.
 * Two separate locks guard what other threads may touch: one the statements left to be run later,
 * the other the cancel flags and the statement now executing.
 */
#include "platform/ado/odbchandle.h"

#include "platform/ado/quotedname.h"

#include <QMutex>

#include <utility>

namespace ado::odbc {

namespace {

struct StateClass {
    const char *prefix;
    std::int32_t number;
};

// Most specific prefix first.
const StateClass stateClasses[] = {
    {"42S02", hr::DB_E_NOTABLE},           {"42S22", hr::DB_E_BADCOLUMNID},
    {"07002", hr::DB_E_PARAMNOTOPTIONAL},  {"42", hr::DB_E_ERRORSINCOMMAND},
    {"23", hr::DB_E_INTEGRITYVIOLATION},   {"22", hr::DB_E_CANTCONVERTVALUE},
    {"28", hr::DB_SEC_E_PERMISSIONDENIED}, {"HY008", hr::DB_E_CANCELED},
    {"25", hr::XACT_E_NOTRANSACTION},
};

} // namespace

// The first matching prefix decides: 42S02 gives DB_E_NOTABLE, while 42000 passes both longer 42
// entries and stops at the plain 42, DB_E_ERRORSINCOMMAND. A state that matches no prefix gives
// E_FAIL.
std::int32_t errorNumberOf(const QString &sqlState) {
    for (const StateClass &c : stateClasses)
        if (sqlState.startsWith(QLatin1String(c.prefix)))
            return c.number;
    return hr::E_FAIL;
}

std::vector<ErrorRecord> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<ErrorRecord> records;
    // ODBC numbers the records from 1; the first number without a record ends the loop.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> message(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message.data(),
                                      SQLSMALLINT(message.size()), &length);
        // length does not count the terminating null, so a message of 1024 characters or more was
        // cut off. One of 1500 is read again into a buffer of 1501.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(message.size())) {
            message.resize(std::size_t(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message.data(),
                                SQLSMALLINT(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        ErrorRecord r;
        r.sqlState = fromWide(state, 5);
        r.nativeError = native;
        r.description = fromWide(message.data(), length).trimmed();
        r.number = errorNumberOf(r.sqlState);
        r.source = QStringLiteral("ODBC");
        records.push_back(std::move(r));
    }
    return records;
}

// Has no Link to mark, so a lost connection is not remembered here as it is in Link::fail. The
// exception carries at least one record, made from context if need be.
void raise(SQLSMALLINT handleType, SQLHANDLE handle, const QString &context) {
    std::vector<ErrorRecord> records;
    if (handle != SQL_NULL_HANDLE)
        records = diagnostics(handleType, handle);
    if (records.empty())
        records.push_back(ErrorRecord{
            hr::E_FAIL, context, QStringLiteral("ODBC"), 0, QStringLiteral("HY000"), {}, 0});
    throw ProviderError(std::move(records));
}

bool isConnectionLost(const std::vector<ErrorRecord> &records) {
    for (const ErrorRecord &r : records)
        // Class 08, a timeout, or a server that said it is shutting down.
        if (r.sqlState.startsWith(QLatin1String("08")) || r.sqlState == QLatin1String("HYT01") ||
            r.sqlState.startsWith(QLatin1String("57P0")))
            return true;
    return false;
}

SQLHENV environment() {
    static QMutex mutex;
    static SQLHENV env = SQL_NULL_HENV;
    // Held over the test, the allocation and the version, so that two first callers cannot make
    // two environments or get one that is not yet set up.
    QMutexLocker lock(&mutex);
    if (env == SQL_NULL_HENV) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            raiseProviderError(hr::E_FAIL,
                               QStringLiteral("The ODBC driver manager could not be "
                                              "initialised."),
                               QStringLiteral("ODBC"));
        // ODBC wants the version set before a connection handle is allocated from the environment.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    return env;
}

// The order matters: ODBC does not free a connection handle that is still connected.
Link::~Link() {
    if (dbc != SQL_NULL_HDBC) {
        if (connected)
            SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
}

void Link::leave(const QString &statement) {
    std::lock_guard lock(m_leftoversMutex);
    m_leftovers.push_back(statement);
}

std::vector<QString> Link::takeLeftovers() {
    std::lock_guard lock(m_leftoversMutex);
    // Takes the whole list and leaves an empty one under the same lock, so each statement is
    // handed out once.
    return std::exchange(m_leftovers, {});
}

QString Link::quote(const QString &name) const {
    // A blank quote character is how ODBC says that a driver does not quote identifiers; the name
    // then goes through as it is.
    if (quotePrefix.trimmed().isEmpty())
        return name;
    return quotedName(name, quotePrefix, quoteSuffix);
}

void Link::ensureAlive() const {
    if (!connected)
        raiseProviderError(hr::E_FAIL, QStringLiteral("The connection is closed."),
                           QStringLiteral("ODBC"), 0, QStringLiteral("08003"));
    if (lost)
        raiseProviderError(hr::E_FAIL,
                           QStringLiteral("The connection to the database server was lost."),
                           QStringLiteral("ODBC"), 0, QStringLiteral("08S01"));
}

void Link::fail(SQLSMALLINT handleType, SQLHANDLE handle, const QString &context) {
    std::vector<ErrorRecord> records;
    if (handle != SQL_NULL_HANDLE)
        records = diagnostics(handleType, handle);
    // When the statement gives no records, those of its connection are tried before context is
    // used, so that a broken connection can still be recognised.
    if (records.empty() && handleType == SQL_HANDLE_STMT && dbc != SQL_NULL_HDBC)
        records = diagnostics(SQL_HANDLE_DBC, dbc);
    if (records.empty())
        records.push_back(ErrorRecord{
            hr::E_FAIL, context, QStringLiteral("ODBC"), 0, QStringLiteral("HY000"), {}, 0});
    // Must come before the throw: from here on ensureAlive raises 08S01.
    if (isConnectionLost(records))
        lost = true;
    throw ProviderError(std::move(records));
}

void Link::beginCancellable() {
    // Nothing is left over from an earlier call: endCancellable forgot it.
    std::lock_guard lock(m_cancelMutex);
    m_cancellable = true;
}

void Link::endCancellable() {
    std::lock_guard lock(m_cancelMutex);
    m_cancellable = false;
    // A cancel left standing would make the first statement of the next call raise HY008.
    m_cancelled = false;
}

void Link::cancel() {
    std::lock_guard lock(m_cancelMutex);
    if (!m_cancellable)
        return;
    // Stays set until endCancellable, so a cancel that falls between two statements of one call
    // stops the next one.
    m_cancelled = true;
    // The statement handle stays valid meanwhile: Executing waits for the
    // lock before the executing thread may free it.
    if (m_executing != SQL_NULL_HSTMT)
        SQLCancel(m_executing);
}

Link::Executing::Executing(Link &link, SQLHSTMT statement) : m_link(link) {
    // Test and store share one lock: a cancel comes either before, and raises here, or after, and
    // finds the handle to stop.
    std::lock_guard lock(m_link.m_cancelMutex);
    if (m_link.m_cancelled)
        raiseProviderError(hr::DB_E_CANCELED, QStringLiteral("The statement was cancelled."),
                           QStringLiteral("ODBC"), 0, QStringLiteral("HY008"));
    m_link.m_executing = statement;
}

Link::Executing::~Executing() {
    std::lock_guard lock(m_link.m_cancelMutex);
    m_link.m_executing = SQL_NULL_HSTMT;
}

Statement::Statement(LinkPtr link) : m_link(std::move(link)) {
    m_link->ensureAlive();
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_link->dbc, &m_handle);
    // There is no statement handle to ask yet, so the diagnostics come from its parent, the
    // connection.
    if (!SQL_SUCCEEDED(rc))
        m_link->fail(SQL_HANDLE_DBC, m_link->dbc,
                     QStringLiteral("Could not allocate a statement."));
}

Statement::~Statement() {
    // Freed in the body, before m_link is released, so the connection is still there even if this
    // is its last holder.
    if (m_handle != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
}

} // namespace ado::odbc
