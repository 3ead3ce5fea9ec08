#pragma once

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"

#include <QString>

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <mutex>
#include <vector>

namespace ado::odbc {

// Text between QString and the driver manager's wide characters (UTF-16 on
// unixODBC).
inline SQLWCHAR *wide(const QString &text) {
    return reinterpret_cast<SQLWCHAR *>(
        const_cast<char16_t *>(reinterpret_cast<const char16_t *>(text.utf16())));
}
inline QString fromWide(const SQLWCHAR *text, SQLLEN chars = -1) {
    const auto *p = reinterpret_cast<const char16_t *>(text);
    return chars < 0 ? QString::fromUtf16(p) : QString::fromUtf16(p, qsizetype(chars));
}

// The diagnostic records of a handle, as the Errors collection shows them.
std::vector<ErrorRecord> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// The run-time error number for a SQLSTATE.
std::int32_t errorNumberOf(const QString &sqlState);

// Raises the handle's diagnostics; context is used when the driver gives none.
[[noreturn]] void raise(SQLSMALLINT handleType, SQLHANDLE handle, const QString &context);

// Raises unless rc is a success code.
inline void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const QString &context) {
    if (!SQL_SUCCEEDED(rc))
        raise(handleType, handle, context);
}

// The connection was lost (SQLSTATE class 08 or a communication failure).
bool isConnectionLost(const std::vector<ErrorRecord> &records);

// One process-wide environment handle, ODBC 3.
SQLHENV environment();

struct Dialect;

// An open connection, shared by the session and its rowsets: the handle is
// freed after the last of them is gone.
struct Link {
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    bool lost = false; // the server went away; every later call fails at once
    QString quotePrefix = QStringLiteral("\"");
    QString quoteSuffix = QStringLiteral("\"");
    QString dbmsName;
    QString driverName; // the driver's file name, as SQL_DRIVER_NAME gives it
    const Dialect *dialect = nullptr;
    ~Link();
    QString quote(const QString &name) const;
    // Raises when the connection was lost before.
    void ensureAlive() const;
    // Raises the diagnostics of a handle; a lost connection is remembered.
    [[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, const QString &context);

    // Cancelling a long call from another thread (Session::cancel): only a
    // statement that the driver is executing now is cancelled, since the
    // drivers close the cursor of one that is not; a statement that starts
    // after the cancel fails at once.
    void beginCancellable();
    void endCancellable();
    void cancel();
    // Marks a statement as executing for the length of a scope; raises when
    // the call was cancelled before it started.
    class Executing {
    public:
        Executing(Link &link, SQLHSTMT statement);
        ~Executing();
        Executing(const Executing &) = delete;
        Executing &operator=(const Executing &) = delete;

    private:
        Link &m_link;
    };

    // Statements that let go what rowsets kept on the server (a held
    // cursor, a temporary table), left by a rowset closed from any thread
    // and run by the next user of the connection.
    void leave(const QString &statement);
    std::vector<QString> takeLeftovers();

private:
    std::mutex m_leftoversMutex;
    std::vector<QString> m_leftovers;
    std::mutex m_cancelMutex;
    bool m_cancellable = false;
    bool m_cancelled = false;
    SQLHSTMT m_executing = SQL_NULL_HSTMT;
};
using LinkPtr = std::shared_ptr<Link>;

// A statement handle of a connection.
class Statement {
public:
    explicit Statement(LinkPtr link);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    SQLHSTMT handle() const { return m_handle; }
    const LinkPtr &link() const { return m_link; }
    void check(SQLRETURN rc, const QString &context) const {
        if (!SQL_SUCCEEDED(rc))
            m_link->fail(SQL_HANDLE_STMT, m_handle, context);
    }

private:
    LinkPtr m_link;
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};
using StatementPtr = std::unique_ptr<Statement>;

} // namespace ado::odbc
