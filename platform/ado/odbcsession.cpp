/*
 * Runs commands, transactions and catalog lookups over one ODBC connection. The handle sits in a
 * shared link on which statements and rowsets are made, so a reconnect can put a new handle under
 * them. A command passes alive() and the link's leftovers, then driverText(), which settles its
 * kind and parameters, and is executed by run(). Its result becomes a rowset over the live
 * statement, rows held in memory, or a count. Two flags, m_mayHaveBegun and m_knownOpen, spare
 * transactionOpen() needless questions to the server.
 */
#include "platform/ado/odbcsession.h"
#include "platform/ado/odbcblockread.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/memoryrowset.h"
#include "platform/ado/odbcdialect.h"
#include "platform/ado/odbcplacedrowset.h"
#include "platform/ado/odbcrowset.h"
#include "platform/ado/odbcvalues.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace ado::odbc {

namespace {

// Seconds a connection attempt may take before it fails, so that a server
// that is away never makes the caller wait long.
constexpr SQLULEN LoginTimeout = 10;

// Takes off one pair of matching quotes and leaves anything inside as it stands. The size test
// keeps a lone quote character, which is both front and back, from being taken for a pair.
QString trimQuotes(QString part) {
    part = part.trimmed();
    if (part.size() >= 2 && ((part.front() == u'[' && part.back() == u']') ||
                             (part.front() == u'"' && part.back() == u'"') ||
                             (part.front() == u'`' && part.back() == u'`')))
        part = part.mid(1, part.size() - 2);
    return part;
}

// Whether a text holds more than one statement as the MariaDB driver reads
// it: a ";" of its code with more code after it, where the text is no
// compound statement (a routine, trigger or event made with its body, a
// block, a label) whose body holds the ";".
bool holdsSeveralStatements(const QString &sql, const SqlLexis &lexis) {
    const QString code = sqlCode(sql, lexis);
    const qsizetype semicolon = code.indexOf(QLatin1Char(';'));
    // Semicolons at the end do not count: "SELECT 1;;" has nothing left once they are removed,
    // while "SELECT 1; SELECT 2" still has code.
    if (semicolon < 0 || code.mid(semicolon).remove(QLatin1Char(';')).trimmed().isEmpty())
        return false;
    // The part after CREATE cannot cross a semicolon, so a script that makes a table first and a
    // trigger second is still seen as several statements.
    static const QRegularExpression compound(
        QStringLiteral("^\\s*(?:CREATE\\b[^;]*?\\b(?:PROCEDURE|FUNCTION|TRIGGER|EVENT)\\b|"
                       "BEGIN\\s+NOT\\s+ATOMIC\\b|(?:IF|CASE|LOOP|REPEAT|WHILE|FOR|DECLARE)\\b|"
                       "[A-Za-z_][A-Za-z0-9_]*\\s*:)"),
        QRegularExpression::CaseInsensitiveOption);
    return !compound.match(code).hasMatch();
}

} // namespace

OdbcSession::OdbcSession(const QString &odbcConnectionString, int mode, int prompt)
    : m_link(std::make_shared<Link>()), m_connectionString(odbcConnectionString), m_prompt(prompt) {
    // Set before connectHandle(), which reads it to ask the driver for a read-only connection.
    m_readOnly = mode == adModeRead;
    m_link->dbc = connectHandle(odbcConnectionString);
    m_link->connected = true;

    // info() asks the handle in the link, so these lines come after the connection is made, and
    // the dialect is chosen from the name just read.
    m_link->dbmsName = info(SQL_DBMS_NAME);
    m_link->driverName = info(SQL_DRIVER_NAME);
    m_link->dialect = &dialectFor(m_link->dbmsName);
    // A driver without quoted identifiers reports a blank here. It is kept as an empty prefix and
    // suffix, which quoteTableName() tests for.
    const QString quote = info(SQL_IDENTIFIER_QUOTE_CHAR);
    m_link->quotePrefix = m_link->quoteSuffix = quote.trimmed().isEmpty() ? QString() : quote;

    const std::pair<const char *, SQLUSMALLINT> texts[] = {
        {"Driver Name", SQL_DRIVER_NAME},
        {"Driver Version", SQL_DRIVER_VER},
        {"DBMS Name", SQL_DBMS_NAME},
        {"DBMS Version", SQL_DBMS_VER},
        {"Data Source Name", SQL_DATA_SOURCE_NAME},
        {"Data Source", SQL_SERVER_NAME},
        {"User Name", SQL_USER_NAME},
        {"Driver ODBC Version", SQL_DRIVER_ODBC_VER},
    };
    // Asked once, at construction. properties() hands out copies of these, and reconnect() does
    // not ask again.
    for (const auto &[name, type] : texts)
        m_fixed.push_back({QString::fromLatin1(name), vb::Variant(info(type)), false});
    const std::pair<const char *, SQLUSMALLINT> numbers[] = {
        {"Catalog Location", SQL_CATALOG_LOCATION},
        {"Catalog Usage", SQL_CATALOG_USAGE},
        {"Schema Usage", SQL_SCHEMA_USAGE},
    };
    for (const auto &[name, type] : numbers)
        m_fixed.push_back(
            {QString::fromLatin1(name), vb::Variant(std::int32_t(infoNumber(type))), false});
    m_fixed.push_back({QStringLiteral("Provider Friendly Name"),
                       vb::Variant(QStringLiteral("ODBC provider")), false});
}

OdbcSession::~OdbcSession() = default;

// Returns a connected handle that the caller must place in the link or free. It does not touch the
// link itself, so reconnect() can try a new connection while the old handle is still in place. It
// does replace m_completed.
SQLHDBC OdbcSession::connectHandle(const QString &odbcConnectionString) {
    SQLHENV env = environment();
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        raise(SQL_HANDLE_ENV, env, QStringLiteral("Could not allocate a connection."));
    // The login timeout has to be set before connecting to have effect. The results of both
    // attribute calls are ignored, so a driver that refuses one is still asked to connect.
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(LoginTimeout), 0);
    if (m_readOnly)
        SQLSetConnectAttrW(dbc, SQL_ATTR_ACCESS_MODE,
                           reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    std::vector<SQLWCHAR> out(4096);
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc =
        SQLDriverConnectW(dbc, nullptr, wide(odbcConnectionString), SQL_NTS, out.data(),
                          SQLSMALLINT(out.size()), &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // Diagnostics belong to the handle, so they are read before it is freed.
        std::vector<ErrorRecord> records = diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (records.empty())
            raiseProviderError(hr::E_FAIL,
                               QStringLiteral("Could not connect with '%1'.")
                                   .arg(ConnectionString::withoutSecrets(odbcConnectionString)),
                               QStringLiteral("ODBC"));
        throw ProviderError(std::move(records));
    }
    // The driver's completed string repeats the password; it is shown as a property.
    m_completed = ConnectionString::withoutSecrets(
        fromWide(out.data(), std::min<SQLSMALLINT>(outLength, SQLSMALLINT(out.size() - 1))));
    return dbc;
}

// Replaces the handle inside the same link rather than the link, so those who share the link need
// not be told.
void OdbcSession::reconnect() {
    if (!m_link)
        raiseProviderError(hr::E_FAIL, QStringLiteral("The connection is closed."),
                           QStringLiteral("ODBC"), 0, QStringLiteral("08003"));
    // A new session of the server has no transaction yet; it is asked.
    m_knownOpen = false;
    // Together with the line above, this makes the next transactionOpen() ask the server instead
    // of answering from what the old connection had.
    m_mayHaveBegun = true;
    // The database the user had switched to, as the driver still knows it.
    QString database;
    // Asked while the old handle is still in the link. If the question fails, the name stays empty
    // and no database is restored below.
    vb::resumeNext([&] { database = defaultDatabase(); });
    vb::Err().Clear();
    // If this throws, the link still holds its old handle and flags, and a later call can try
    // again.
    SQLHDBC fresh = connectHandle(m_connectionString);
    // The session's rowsets share the link: from here on their statements
    // are made on the new handle.
    if (m_link->dbc != SQL_NULL_HDBC) {
        // ODBC refuses to free a connection handle that is still connected, so the disconnect
        // comes first.
        SQLDisconnect(m_link->dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_link->dbc);
    }
    m_link->dbc = fresh;
    m_link->connected = true;
    m_link->lost = false;
    // Done last, because setDefaultDatabase() checks and uses the new handle. It returns at once
    // if the fresh connection is already in that database; otherwise an engine that cannot switch
    // raises an error here, after the new handle is in place.
    if (!database.isEmpty())
        setDefaultDatabase(database);
}

// Without this test a call after close() would go through a null link. Methods that do not call it
// themselves depend on their callers having done so.
void OdbcSession::alive() const {
    if (!m_link)
        raiseProviderError(hr::E_FAIL, QStringLiteral("The connection is closed."),
                           QStringLiteral("ODBC"), 0, QStringLiteral("08003"));
    m_link->ensureAlive();
}

void OdbcSession::close() {
    // Gives up just the session's share. The link lives on for as long as a statement or rowset
    // shares it.
    m_link.reset();
}

// This and the next two methods do nothing after close(), so a cancel that comes late raises no
// error.
void OdbcSession::beginCancellable() {
    if (m_link)
        m_link->beginCancellable();
}

void OdbcSession::endCancellable() {
    if (m_link)
        m_link->endCancellable();
}

void OdbcSession::cancel() {
    if (m_link)
        m_link->cancel();
}

QString OdbcSession::info(SQLUSMALLINT type) const {
    // SQLGetInfoW() takes and returns lengths in bytes, not characters: with a two-byte SQLWCHAR,
    // 10 bytes are 5 characters. A question the driver does not answer gives an empty text.
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_link->dbc, type, buffer, sizeof buffer, &bytes)))
        return {};
    return fromWide(buffer, bytes / SQLSMALLINT(sizeof(SQLWCHAR)));
}

SQLUINTEGER OdbcSession::infoNumber(SQLUSMALLINT type) const {
    SQLUINTEGER value = 0;
    // The driver writes this answer as a 16-bit number, while the other two numbers the
    // constructor asks for are 32-bit masks. Each needs a variable of its own width, or part of
    // the value would be left unwritten.
    if (type == SQL_CATALOG_LOCATION) {
        SQLUSMALLINT small = 0;
        if (SQL_SUCCEEDED(SQLGetInfoW(m_link->dbc, type, &small, sizeof small, nullptr)))
            value = small;
        return value;
    }
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_link->dbc, type, &value, sizeof value, nullptr)))
        return 0;
    return value;
}

// The three entries added here can change while the session lives, so they are made anew for each
// call. The closing flag is true for the two names that setProperty() accepts.
std::vector<ProviderProperty> OdbcSession::properties() const {
    std::vector<ProviderProperty> all = m_fixed;
    all.push_back({QStringLiteral("Prompt"), vb::Variant(std::int32_t(m_prompt)), true});
    all.push_back({QStringLiteral("Extended Properties"), vb::Variant(m_completed), false});
    all.push_back({QStringLiteral("Current Catalog"), vb::Variant(defaultDatabase()), true});
    return all;
}

// A name other than these two is ignored without an error.
void OdbcSession::setProperty(const QString &name, const vb::Variant &value) {
    if (name.compare(QLatin1String("Prompt"), Qt::CaseInsensitive) == 0) {
        const int prompt = vb::CLng(value);
        // Tested before it is stored, so a refused value leaves the old one. The value does not
        // reach connectHandle(), which connects with SQL_DRIVER_NOPROMPT whatever it is.
        if (prompt < 1 || prompt > 4)
            raiseProviderError(hr::E_FAIL, QStringLiteral("The value of Prompt must be 1 to 4."),
                               QStringLiteral("ODBC"));
        m_prompt = prompt;
    } else if (name.compare(QLatin1String("Current Catalog"), Qt::CaseInsensitive) == 0) {
        setDefaultDatabase(vb::CStr(value));
    }
}

QString OdbcSession::quoteTableName(const QString &name) const {
    QStringList parts;
    // A name already quoted as a whole is one part, even with dots inside.
    const QString whole = trimQuotes(name);
    // With the quote character ", the name "a.b" trims to a.b and is one part. "a"."b" trims to
    // a"."b, which still holds a quote, so it goes on to be split. The \x01 stands in where there
    // is no quote character, as an empty text would be found in every name.
    if (whole != name.trimmed() &&
        !whole.contains(m_link->quoteSuffix.isEmpty() ? QStringLiteral("\x01")
                                                      : m_link->quoteSuffix))
        return m_link->quote(whole);
    // Each part loses the quotes it came with and gets the driver's own, so dbo.[my table] becomes
    // "dbo"."my table" where the driver quotes with ".
    for (const QString &part : name.split(QLatin1Char('.')))
        parts << m_link->quote(trimQuotes(part));
    return parts.join(QLatin1Char('.'));
}

// Settles what a command is and gives the text, the resolved type and the values in the order the
// driver will bind them. The table argument, where given, is set just for a table command; callers
// tell a table from a query by whether it is empty.
OdbcSession::Text OdbcSession::driverText(const CommandRequest &command, QString *table) const {
    QString sql = command.text;
    int type = command.commandType;
    if (type == adCmdUnknown || type == adCmdUnspecified) {
        static const QRegularExpression word(QStringLiteral("^\\s*[^\\s(]+\\s*$"));
        // A word that is a statement of its own (COMMIT) names no table.
        static const QRegularExpression statement(
            QStringLiteral("^\\s*(BEGIN|COMMIT|ROLLBACK|END|ABORT|START|SAVEPOINT|CHECKPOINT|"
                           "VACUUM|ANALYZE|SHOW|LISTEN|DISCARD)\\s*;?\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        // Orders is a single word and is read as a table, SELECT 1 holds a blank and is a text,
        // and so is a word that starts with a brace, which opens an ODBC escape. COMMIT; would
        // pass as a word but for the second pattern.
        type = word.match(sql).hasMatch() && !sql.trimmed().startsWith(QLatin1Char('{')) &&
                       !statement.match(sql).hasMatch()
                   ? adCmdTable
                   : adCmdText;
    }
    if (type == adCmdTable || type == adCmdTableDirect) {
        // The name goes out as it was given, not quoted: keyedSource() splits it and takes off the
        // quotes itself.
        if (table)
            *table = command.text.trimmed();
        sql = QStringLiteral("SELECT * FROM ") + quoteTableName(command.text);
    } else if (type == adCmdStoredProc) {
        // One mark for each value: two values for p give {call "p"(?,?)}. Without values the
        // parentheses are left out as well.
        QStringList marks;
        for (std::size_t i = 0; i < command.parameters.size(); ++i)
            marks << QStringLiteral("?");
        sql = QStringLiteral("{call ") + quoteTableName(command.text) +
              (marks.isEmpty()
                   ? QString()
                   : QStringLiteral("(") + marks.join(QLatin1Char(',')) + QStringLiteral(")")) +
              QStringLiteral("}");
    }
    std::vector<vb::Variant> values = command.parameters;
    if (type == adCmdText) {
        // A text with a parameter left without a value never reaches the
        // driver: some send it unbound and fail with a broken packet instead
        // of asking for it. Names after a colon become "?", a name used twice taking
        // one value.
        const PositionalText positional = positionalParameters(sql, lexisOf(*m_link->dialect));
        // The size is compared first, so that the range after it, and the indexing of
        // command.parameters below, stay within the values given.
        const bool missing =
            values.size() < positional.names.size() ||
            std::any_of(values.begin(), values.begin() + qsizetype(positional.names.size()),
                        [](const vb::Variant &v) { return v.isMissing(); });
        if (missing)
            raiseProviderError(hr::DB_E_PARAMNOTOPTIONAL,
                               QStringLiteral("No value given for one or more required "
                                              "parameters."),
                               QStringLiteral("ODBC"), 0, QStringLiteral("07002"));
        // In a text with :a, :b and :a again, valueOf is 0, 1, 0: two values were asked for, and
        // three are bound, one to each mark. Without names, the text and its values go as they
        // came.
        if (positional.hasNames) {
            sql = positional.text;
            values.clear();
            for (const std::size_t parameter : positional.valueOf)
                values.push_back(command.parameters[parameter]);
        }
    }
    return Text{sql, type, std::move(values)};
}

void OdbcSession::runLeftovers() {
    // Each text gets a statement of its own, and its return code is not looked at.
    for (const QString &leftover : m_link->takeLeftovers()) {
        // What another statement needs not wait for: a failure (the rows
        // went with a lost connection) changes nothing.
        Statement statement(m_link);
        SQLExecDirectW(statement.handle(), wide(leftover), SQL_NTS);
    }
}

// Executes a command and returns its statement with the results still unread. The caller describes
// and fetches them, and the statement must live until that is done.
std::unique_ptr<Statement> OdbcSession::run(const CommandRequest &command, QString *table) {
    alive();
    runLeftovers();
    auto [sql, type, values] = driverText(command, table);
    // Only a text that names a transaction's beginning (or a call, whose
    // procedure may begin one) can leave a transaction open where none was:
    // otherwise the server need not be asked after the job.
    static const QRegularExpression beginning(
        QStringLiteral("\\b(BEGIN|START|AUTOCOMMIT|CALL|EXEC|EXECUTE|XA|SAVEPOINT|DO)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The raw text is searched, so the word START inside a string or a comment also matches. That
    // costs one needless question later. The flag stays set until transactionOpen() has had an
    // answer.
    if (!m_mayHaveBegun && beginning.match(command.text).hasMatch())
        m_mayHaveBegun = true;
    // The MariaDB driver sends a text of several statements whole, and when
    // the server refuses it (it runs one statement a call), the driver keeps
    // the connection's lock for the thread that sent it: the next call from
    // any other thread waits for it for ever. Such a text is refused here,
    // before the driver sees it.
    if (type == adCmdText && m_link->driverName.startsWith(QLatin1String("libmaodbc")) &&
        holdsSeveralStatements(sql, lexisOf(*m_link->dialect)))
        raiseProviderError(hr::DB_E_ERRORSINCOMMAND,
                           QStringLiteral("MariaDB runs one statement at a time, and this text "
                                          "holds several: run each on its own."),
                           QStringLiteral("ODBC"), 1064, QStringLiteral("42000"));
    auto statement = std::make_unique<Statement>(m_link);
    // Zero or less sets no limit and leaves the driver to return all rows.
    if (command.maxRecords > 0)
        SQLSetStmtAttrW(statement->handle(), SQL_ATTR_MAX_ROWS,
                        reinterpret_cast<SQLPOINTER>(SQLULEN(command.maxRecords)), 0);
    // The driver reads the bound buffers while it executes, so the binder must outlive that call.
    // The statement outlives the binder in turn, which is why the parameters are unbound before
    // returning.
    ParameterBinder binder(*m_link);
    binder.bindAll(statement->handle(), values);
    SQLRETURN rc;
    {
        // The inner block ends Executing as soon as the call returns, so it does not cover the
        // error handling below.
        Link::Executing executing(*m_link, statement->handle());
        rc = SQLExecDirectW(statement->handle(), wide(sql), SQL_NTS);
    }
    // ODBC answers SQL_NO_DATA when an UPDATE or DELETE found no row to change. That is a success
    // with a count of zero, not an error to check.
    if (rc != SQL_NO_DATA) {
        try {
            statement->check(rc, QStringLiteral("Could not run '%1'.").arg(sql));
        } catch (const ProviderError &e) {
            // dollarQuotes serves as the sign of PostgreSQL here. Any other engine, a single
            // statement or a command that is no text passes its error on unchanged.
            if (type != adCmdText || !lexisOf(*m_link->dialect).dollarQuotes ||
                !holdsSeveralStatements(sql, lexisOf(*m_link->dialect)))
                throw;
            // PostgreSQL runs a text of several statements as one transaction
            // unless the text ends transactions itself: the failure says what
            // of it was kept.
            static const QRegularExpression ownTransactions(
                QStringLiteral("(^|;)\\s*(BEGIN|START|COMMIT|END|ROLLBACK|ABORT)\\b"),
                QRegularExpression::CaseInsensitiveOption);
            // The word must open a statement: "INSERT ...; COMMIT; DELETE ..." matches, while a
            // column called end inside a SELECT does not.
            const bool own =
                ownTransactions.match(sqlCode(sql, lexisOf(*m_link->dialect))).hasMatch();
            // The note is added at the end, so the engine's own error stays the first record.
            std::vector<ErrorRecord> records = e.records();
            records.push_back(ErrorRecord{
                hr::E_FAIL,
                own ? QStringLiteral("Of the script, only what a COMMIT of its own committed "
                                     "before the failing statement was kept; what ran since was "
                                     "undone.")
                    : QStringLiteral("Nothing of the script was kept: the database runs its "
                                     "statements as one transaction and undid it whole."),
                QStringLiteral("ODBC"),
                0,
                QStringLiteral("01000"),
                {},
                0});
            throw ProviderError(std::move(records));
        }
    }
    // Parameters are read at execution; the buffers may go now.
    SQLFreeStmt(statement->handle(), SQL_RESET_PARAMS);
    return statement;
}

// Returns rows, or null with a count for a statement that gives none. It looks at the first result
// and does not move on to later ones, as openRowset() does.
RowsetPtr OdbcSession::execute(const CommandRequest &command, std::int64_t &recordsAffected) {
    std::unique_ptr<Statement> statement = run(command, nullptr);
    std::vector<ColumnInfo> columns = describeResult(*statement);
    if (!columns.empty()) {
        // -1 says that there is no count. The statement goes to the rowset, which needs it to
        // fetch.
        recordsAffected = -1;
        return std::make_shared<OdbcRowset>(std::move(statement), std::move(columns));
    }
    SQLLEN count = -1;
    // A failed call may have left anything in count, so it is set back to -1, meaning unknown.
    if (!SQL_SUCCEEDED(SQLRowCount(statement->handle(), &count)))
        count = -1;
    recordsAffected = count;
    return nullptr;
}

// Every result of a text that may give several (a text of several
// statements, a call of a procedure), each read whole before the driver
// moves on to the next, which drops what was not read of the one before.
// The rows of the last result, when it has rows, go to the caller.
RowsetPtr OdbcSession::readAllResults(std::unique_ptr<Statement> statement, bool call) {
    std::vector<StatementResult> results;
    for (;;) {
        const std::vector<ColumnInfo> columns = describeResult(*statement);
        if (!columns.empty()) {
            auto held = std::make_shared<MemoryRowset>(columns);
            for (;;) {
                // Tested before each fetch, so that a long read stops with an error once the
                // connection is gone.
                m_link->ensureAlive();
                const SQLRETURN rc = SQLFetch(statement->handle());
                if (rc == SQL_NO_DATA)
                    break;
                statement->check(rc, QStringLiteral("Could not fetch the next row."));
                Row row(columns.size());
                // Columns are numbered from 1 in ODBC and from 0 in the row.
                for (std::size_t i = 0; i < columns.size(); ++i)
                    row[i] = readValue(statement->handle(), SQLUSMALLINT(i + 1), columns[i]);
                held->appendRow(std::move(row));
            }
            results.push_back(StatementResult{QString(), -1, true, held});
        } else {
            SQLLEN count = -1;
            if (!SQL_SUCCEEDED(SQLRowCount(statement->handle(), &count)))
                count = -1;
            // A procedure's own status, after its results, is no statement
            // of the user's.
            if (!call)
                results.push_back(StatementResult{QString(), std::int64_t(count), false, nullptr});
        }
        SQLRETURN rc;
        {
            // Moving on runs the next statement of the text, so it is wrapped in Executing just
            // like the first execution.
            Link::Executing executing(*m_link, statement->handle());
            rc = SQLMoreResults(statement->handle());
        }
        if (rc == SQL_NO_DATA)
            break;
        // The failure of a later statement comes up here. It is thrown to the caller, and the
        // results gathered so far go with it.
        statement->check(rc, QStringLiteral("Could not read the next result."));
    }
    RowsetPtr rows;
    // For an INSERT followed by a SELECT, the list holds a count and then rows. The rows go to the
    // caller; their entry stays in the list with gaveRows set but no rowset, so the same rows are
    // not held in two places.
    if (!results.empty() && results.back().gaveRows) {
        rows = std::move(results.back().rows);
        results.back().rows = nullptr;
    } else if (!results.empty()) {
        m_lastOpenAffected = results.back().affected;
    }
    // A single result is told fully by the return value and m_lastOpenAffected, so the list stays
    // empty, as openRowset() left it.
    if (results.size() > 1)
        m_lastOpenResults = std::move(results);
    return rows;
}

// Tries the ways to open from the most particular to the plainest: a placed rowset, then all
// results read into memory, then a rowset over the live statement.
RowsetPtr OdbcSession::openRowset(const CommandRequest &command) {
    // Cleared first, so that a failure or an early return does not leave the counts and results of
    // the command before.
    m_lastOpenAffected = -1;
    m_lastOpenResults.clear();
    // Null from openPlaced() means that the query does not suit that way, not that it has no rows.
    // It has not been run by then, so run() below does not execute it twice.
    if (command.wantKeys)
        if (RowsetPtr placed = openPlaced(command))
            return placed;
    QString table;
    std::unique_ptr<Statement> statement = run(command, &table);
    if (command.commandType == adCmdText || command.commandType == adCmdUnknown ||
        command.commandType == adCmdUnspecified) {
        static const QRegularExpression call(QStringLiteral("^\\s*(CALL|EXEC|EXECUTE)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        // A single word was read as a table name, so it is no call even if it happens to be one of
        // these words.
        const bool calls = table.isEmpty() && call.match(command.text).hasMatch();
        // A call is read through even when it is one statement, because its procedure may give
        // several results.
        if (calls ||
            (table.isEmpty() && holdsSeveralStatements(command.text, lexisOf(*m_link->dialect))))
            return readAllResults(std::move(statement), calls);
    }
    std::vector<ColumnInfo> columns = describeResult(*statement);
    if (columns.empty()) {
        SQLLEN count = -1;
        if (SQL_SUCCEEDED(SQLRowCount(statement->handle(), &count)))
            m_lastOpenAffected = count;
        return nullptr;
    }
    // Stays empty where no usable key is found; the rowset is then made without one.
    std::optional<KeyedSource> keyed;
    if (command.wantKeys)
        keyed = keyedSource(columns, table);
    return std::make_shared<OdbcRowset>(std::move(statement), std::move(columns), std::move(keyed));
}

// Opens a query whose rows have no key of their own by way of the dialect's places queries. It
// returns null wherever the ordinary path should run the command, and throws where a second try
// would not help.
RowsetPtr OdbcSession::openPlaced(const CommandRequest &command) {
    const PlacesQueries *places = m_link->dialect ? m_link->dialect->places : nullptr;
    if (!places || command.maxRecords > 0 || !command.parameters.empty() ||
        (command.commandType != adCmdText && command.commandType != adCmdUnknown &&
         command.commandType != adCmdUnspecified))
        return nullptr;
    // One query; a text of several statements or one that writes runs as
    // it is.
    static const QRegularExpression query(QStringLiteral("^\\s*SELECT\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    const SqlLexis lexis = lexisOf(*m_link->dialect);
    if (!query.match(sqlCode(command.text, lexis)).hasMatch() ||
        holdsSeveralStatements(command.text, lexis))
        return nullptr;
    QString table;
    // As the command has no values, a text with parameter marks already fails here with the
    // missing value error.
    const Text text = driverText(command, &table);
    // The lone word SELECT passes the pattern above, but driverText() reads it as a table name
    // when the command type is unknown.
    if (text.type != adCmdText || !table.isEmpty() || !text.values.empty())
        return nullptr;
    alive();
    runLeftovers();
    std::vector<ColumnInfo> columns;
    try {
        // Rows that have a key are read by it, as any other query's; inside
        // a transaction the rows are not kept apart from it.
        if (transactionOpen())
            return nullptr;
        // Preparing is enough to describe the columns, so the query is not executed here. The
        // statement ends with this block, before the placed rowset is made.
        Statement prepared(m_link);
        prepared.check(SQLPrepareW(prepared.handle(), wide(text.sql), SQL_NTS),
                       QStringLiteral("Could not prepare the query."));
        columns = describeResult(prepared);
        // Every column from one table, with its whole key among them, means that the ordinary path
        // can find the rows by key.
        if (columns.empty() || keyedSource(columns, QString()))
            return nullptr;
    } catch (const ProviderError &) {
        // Said by the query's own run, if it is the query's.
        if (m_link->lost)
            throw;
        return nullptr;
    }
    QString sql = text.sql.trimmed();
    // "SELECT a FROM t ; ;" ends up as "SELECT a FROM t": each turn also trims the blank that
    // stood before the semicolon.
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    try {
        return std::make_shared<OdbcPlacedRowset>(m_link, *places, sql, std::move(columns));
    } catch (const ProviderError &e) {
        // A query the engine does not keep so (a lock it takes, a data
        // change in its WITH, columns of one name) runs as it is; nothing of
        // it ran.
        for (const ErrorRecord &r : e.records())
            if (r.sqlState.startsWith(QLatin1String("42")) ||
                r.sqlState.startsWith(QLatin1String("0A")))
                return nullptr;
        // Any other failure, such as a lost connection, goes to the caller instead of being
        // followed by a second run.
        throw;
    }
}

// Finds the table behind the columns and the positions of its key columns among them. It gives
// nothing unless the whole key is in the result, since part of a key may fit several rows.
std::optional<KeyedSource> OdbcSession::keyedSource(const std::vector<ColumnInfo> &columns,
                                                    const QString &table) {
    QString catalog, schemaName, tableName;
    if (!table.isEmpty()) {
        // The name sales.orders gives the schema sales and the table orders. The catalog stays
        // empty and is passed as null.
        const QStringList parts = table.split(QLatin1Char('.'));
        tableName = trimQuotes(parts.back());
        if (parts.size() > 1)
            schemaName = trimQuotes(parts[parts.size() - 2]);
    } else {
        // Rows of a query are keyed when every column comes from one table.
        for (const ColumnInfo &c : columns) {
            // An expression such as COUNT(*) has no base column, and one such column is enough to
            // give up on a key.
            if (c.baseTable.isEmpty() || c.baseColumn.isEmpty())
                return std::nullopt;
            if (tableName.isEmpty()) {
                tableName = c.baseTable;
                schemaName = c.baseSchema;
                catalog = c.baseCatalog;
            } else if (c.baseTable != tableName || c.baseSchema != schemaName) {
                return std::nullopt;
            }
        }
    }
    if (tableName.isEmpty())
        return std::nullopt;
    // The base name comes before the shown one, so a key column selected under an alias is still
    // found by the name the catalog gives it.
    auto nameOf = [](const ColumnInfo &c) {
        return c.baseColumn.isEmpty() ? c.name : c.baseColumn;
    };
    auto positionOf = [&](const QString &name) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (nameOf(columns[i]).compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    // In a catalog function null means no restriction, while an empty text asks for objects that
    // have no catalog or schema. An unknown name must therefore go as null.
    auto nullable = [](const QString &s) { return s.isEmpty() ? nullptr : wide(s); };
    std::vector<Row> keyRows = catalogRows([&](SQLHSTMT s) {
        return SQLPrimaryKeysW(s, nullable(catalog), SQL_NTS, nullable(schemaName), SQL_NTS,
                               wide(tableName), SQL_NTS);
    });
    std::vector<std::pair<int, QString>> ordered; // (key sequence, column)
    // SQLPrimaryKeysW() gives the column name at index 3 and its place in the key at index 4.
    for (const Row &r : keyRows)
        ordered.emplace_back(vb::CLng(r[4]), vb::CStr(r[3]));
    // Puts the columns in the order of the key, whatever order the driver listed them in: (2,
    // line), (1, order) becomes order, line.
    std::sort(ordered.begin(), ordered.end());
    if (ordered.empty()) {
        // A unique row identifier that is not the primary key.
        const std::vector<Row> special = catalogRows([&](SQLHSTMT s) {
            return SQLSpecialColumnsW(s, SQL_BEST_ROWID, nullable(catalog), SQL_NTS,
                                      nullable(schemaName), SQL_NTS, wide(tableName), SQL_NTS,
                                      SQL_SCOPE_SESSION, SQL_NO_NULLS);
        });
        // Index 7 tells pseudo columns and index 1 holds the name. A pseudo column is no declared
        // column of the table, so it is passed over.
        for (const Row &r : special)
            if (vb::CLng(r[7]) != SQL_PC_PSEUDO)
                ordered.emplace_back(int(ordered.size()) + 1, vb::CStr(r[1]));
    }
    if (ordered.empty())
        return std::nullopt;
    KeyedSource source;
    // The positions are kept in key order. One key column that was not selected makes the whole
    // key useless, so the search ends there.
    for (const auto &[sequence, name] : ordered) {
        const int at = positionOf(name);
        if (at < 0)
            return std::nullopt;
        source.keys.push_back(at);
        if (columns[std::size_t(at)].autoIncrement)
            source.autoKeyColumn = m_link->quote(name);
    }
    // One name for each column, in the same order, so that a position in the row is also a
    // position in this list.
    for (const ColumnInfo &c : columns)
        source.names << m_link->quote(nameOf(c));
    source.table = schemaName.isEmpty()
                       ? m_link->quote(tableName)
                       : m_link->quote(schemaName) + QLatin1Char('.') + m_link->quote(tableName);
    return source;
}

// Runs a statement and reads all its rows. The call may be made twice, each time with a new
// statement, so it must be repeatable and must not rely on the handle of the first try.
std::vector<Row> OdbcSession::catalogRows(const std::function<SQLRETURN(SQLHSTMT)> &call,
                                          std::size_t width) {
    alive();
    for (bool byCell = false;; byCell = true) {
        Statement statement(m_link);
        statement.check(call(statement.handle()), QStringLiteral("Could not read the catalog."));
        const std::vector<ColumnInfo> columns = describeResult(statement);
        // The first turn tries to read in blocks. Where the columns do not allow it, the same
        // statement is read cell by cell below without being run again.
        if (!byCell && blockReadable(columns)) {
            if (std::optional<std::vector<Row>> rows = readBlocks(statement, columns, width))
                return std::move(*rows);
            continue; // a value longer than its column told: read again cell by cell
        }
        std::vector<Row> rows;
        for (;;) {
            const SQLRETURN rc = SQLFetch(statement.handle());
            if (rc == SQL_NO_DATA)
                break;
            statement.check(rc, QStringLiteral("Could not read the catalog."));
            // Drivers may return fewer columns than the caller will index. With a width of 18 and
            // 12 columns, indexes 12 to 17 hold Null.
            Row row(std::max(width, columns.size()), vb::Variant(vb::Null));
            for (std::size_t i = 0; i < columns.size(); ++i)
                row[i] = readValue(statement.handle(), SQLUSMALLINT(i + 1), columns[i]);
            rows.push_back(std::move(row));
        }
        return rows;
    }
}

std::vector<Row> OdbcSession::queryRows(const QString &sql,
                                        const std::vector<vb::Variant> &parameters,
                                        std::size_t width) {
    // Made outside the call, so that its buffers last until catalogRows() has read the rows and
    // dropped the statement.
    ParameterBinder binder(*m_link);
    return catalogRows(
        [&](SQLHSTMT s) {
            // Bound inside the call, because a second try comes with a new statement that has no
            // parameters bound yet.
            binder.bindAll(s, parameters);
            Link::Executing executing(*m_link, s);
            return SQLExecDirectW(s, wide(sql), SQL_NTS);
        },
        width);
}

// For statements without parameters or rows. It does not test the connection itself; the
// transaction methods call alive() before it.
void OdbcSession::runText(const QString &sql) {
    Statement statement(m_link);
    SQLRETURN rc;
    {
        Link::Executing executing(*m_link, statement.handle());
        rc = SQLExecDirectW(statement.handle(), wide(sql), SQL_NTS);
    }
    if (rc != SQL_NO_DATA)
        statement.check(rc, QStringLiteral("Could not run '%1'.").arg(sql));
}

std::vector<ParameterInfo> OdbcSession::describeParameters(const CommandRequest &command) {
    if (command.commandType != adCmdStoredProc)
        return describeTextParameters(command.text);
    // For dbo.get_orders the last part is the procedure and the one before it the schema. Without
    // a schema, null is passed and any schema may match.
    const QStringList parts = command.text.split(QLatin1Char('.'));
    const QString name = trimQuotes(parts.back());
    const QString schemaName = parts.size() > 1 ? trimQuotes(parts[parts.size() - 2]) : QString();
    const std::vector<Row> rows = catalogRows([&](SQLHSTMT s) {
        return SQLProcedureColumnsW(s, nullptr, 0,
                                    schemaName.isEmpty() ? nullptr : wide(schemaName), SQL_NTS,
                                    wide(name), SQL_NTS, nullptr, 0);
    });
    std::vector<ParameterInfo> result;
    for (const Row &r : rows) {
        ParameterInfo p;
        // Index 4 is the kind of the column, 3 its name, 5 its SQL type and 7 its size. The size
        // may be Null, which becomes 0.
        switch (vb::CLng(r[4])) {
        case SQL_PARAM_INPUT:
            p.direction = adParamInput;
            break;
        case SQL_PARAM_INPUT_OUTPUT:
            p.direction = adParamInputOutput;
            break;
        case SQL_PARAM_OUTPUT:
            p.direction = adParamOutput;
            break;
        case SQL_RETURN_VALUE:
            p.direction = adParamReturnValue;
            break;
        default:
            continue; // result columns are not parameters
        }
        p.name = vb::CStr(r[3]);
        p.type = dataTypeOf(SQLSMALLINT(vb::CLng(r[5])), false);
        p.size = r[7].isNull() ? 0 : vb::CLng(r[7]);
        result.push_back(p);
    }
    return result;
}

std::vector<ParameterInfo> OdbcSession::describeTextParameters(const QString &text) {
    alive();
    const PositionalText positional = positionalParameters(text, lexisOf(*m_link->dialect));
    std::vector<ParameterInfo> result(positional.names.size());
    // A mark without a name is named by its place, counted from 1, so the second one is "?2".
    for (std::size_t k = 0; k < result.size(); ++k)
        result[k].name =
            positional.names[k].isEmpty() ? QStringLiteral("?%1").arg(k + 1) : positional.names[k];
    if (result.empty())
        return result;
    // An engine that cannot tell, or a text it does not take, leaves the
    // values untyped: running the text tells what is wrong with it.
    Statement statement(m_link);
    if (!SQL_SUCCEEDED(SQLPrepareW(statement.handle(), wide(positional.text), SQL_NTS)))
        return result;
    // Marks and parameters differ in number when a name is used twice. The later mark is asked
    // about just when the type is still adVariant, so an answer already given is kept.
    for (std::size_t i = 0; i < positional.valueOf.size(); ++i) {
        SQLSMALLINT sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        ParameterInfo &p = result[positional.valueOf[i]];
        if (p.type == adVariant &&
            SQL_SUCCEEDED(SQLDescribeParam(statement.handle(), SQLUSMALLINT(i + 1), &sqlType, &size,
                                           &digits, &nullable))) {
            p.type = dataTypeOf(sqlType, false);
            // The driver's size may be 64 bits wide. 4294967295, for example, is cut to 2147483647
            // instead of turning negative in the 32-bit field.
            p.size = std::int32_t(
                std::min<SQLULEN>(size, SQLULEN(std::numeric_limits<std::int32_t>::max())));
        }
    }
    return result;
}

void OdbcSession::beginTransaction(int level) {
    alive();
    // Level 1 is the real transaction. ODBC has no call to begin one: with autocommit off, the
    // next statement opens it.
    if (level <= 1) {
        const SQLRETURN rc = SQLSetConnectAttrW(
            m_link->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        if (!SQL_SUCCEEDED(rc))
            m_link->fail(SQL_HANDLE_DBC, m_link->dbc,
                         QStringLiteral("Could not begin a transaction."));
    } else {
        // Deeper levels are savepoints within it. The level is part of the name, so level 2 uses
        // corvane_level_2, and commit and rollback must be given the same number.
        runText(QStringLiteral("SAVEPOINT corvane_level_%1").arg(level));
    }
}

void OdbcSession::commitTransaction(int level) {
    alive();
    if (level <= 1) {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_link->dbc, SQL_COMMIT);
        if (!SQL_SUCCEEDED(rc))
            m_link->fail(SQL_HANDLE_DBC, m_link->dbc, QStringLiteral("Could not commit."));
        // Statements commit on their own again once the outer transaction has ended.
        SQLSetConnectAttrW(m_link->dbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    } else {
        // Releasing keeps the work done at this level but does not make it lasting: a rollback of
        // level 1 still undoes it.
        runText(QStringLiteral("RELEASE SAVEPOINT corvane_level_%1").arg(level));
    }
}

void OdbcSession::rollbackTransaction(int level) {
    alive();
    if (level <= 1) {
        // The rollback must come before autocommit is turned on, because turning it on commits a
        // transaction that is still open.
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_link->dbc, SQL_ROLLBACK);
        if (!SQL_SUCCEEDED(rc))
            m_link->fail(SQL_HANDLE_DBC, m_link->dbc, QStringLiteral("Could not roll back."));
        SQLSetConnectAttrW(m_link->dbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    } else {
        // Rolling back to a savepoint undoes the work but leaves the savepoint itself, so it is
        // released next and the level can be begun anew.
        runText(QStringLiteral("ROLLBACK TO SAVEPOINT corvane_level_%1").arg(level));
        runText(QStringLiteral("RELEASE SAVEPOINT corvane_level_%1").arg(level));
    }
}

// Tells from a failure whether the transaction is gone. A lost connection ends it on any engine;
// after that the dialect decides whether the error class counts at all.
bool OdbcSession::transactionEnded(const std::vector<ErrorRecord> &failure) const {
    if (lost())
        return true;
    if (m_link && m_link->dialect && !m_link->dialect->rollbackClassEndsTransaction)
        return false;
    // Class 40 is transaction rollback, for instance 40001 for a serialization failure. One such
    // record anywhere in the list is enough.
    return std::any_of(failure.begin(), failure.end(), [](const ErrorRecord &r) {
        return r.sqlState.startsWith(QLatin1String("40"));
    });
}

void OdbcSession::leaveEndedTransaction() {
    // What the engine kept of the transaction (a driver that began another
    // one at once) is rolled back, and statements commit on their own again.
    if (!m_link || m_link->lost || m_link->dbc == SQL_NULL_HDBC)
        return;
    // As in rollbackTransaction(), the rollback precedes autocommit. The results are ignored,
    // since there may be nothing left to roll back.
    SQLEndTran(SQL_HANDLE_DBC, m_link->dbc, SQL_ROLLBACK);
    SQLSetConnectAttrW(m_link->dbc, SQL_ATTR_AUTOCOMMIT,
                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

// An engine without such a query in its dialect always reads as having none open. A transaction
// known to be open is asked about again each time, since a statement run since may have ended it.
bool OdbcSession::transactionOpen() {
    if (!m_link || m_link->lost || !m_link->connected || !m_link->dialect ||
        !m_link->dialect->transactionOpen)
        return false;
    // None was open after the last question, and nothing run since could
    // have begun one: no round trip to the server.
    if (!m_mayHaveBegun && !m_knownOpen)
        return false;
    try {
        const std::vector<Row> rows =
            queryRows(QString::fromUtf8(m_link->dialect->transactionOpen));
        // No row, or a first value that is not a number, counts as no open transaction.
        m_knownOpen = !rows.empty() && !rows.front().empty() && rows.front().front().isNumeric() &&
                      rows.front().front().numericValue() != 0;
        // Reached after an answer. If the query throws, the flag stays set and the next call asks
        // again.
        m_mayHaveBegun = false;
        return m_knownOpen;
    } catch (const ProviderError &e) {
        // A transaction that failed refuses every statement until it is
        // rolled back: it is open all the same.
        for (const ErrorRecord &r : e.records())
            if (r.sqlState == QLatin1String("25P02")) {
                m_knownOpen = true;
                return true;
            }
        throw;
    }
}

QString OdbcSession::defaultDatabase() const {
    if (!m_link || !m_link->connected)
        return {};
    SQLWCHAR buffer[512] = {};
    SQLINTEGER bytes = 0;
    if (SQL_SUCCEEDED(SQLGetConnectAttrW(m_link->dbc, SQL_ATTR_CURRENT_CATALOG, buffer,
                                         sizeof buffer, &bytes)))
        return fromWide(buffer, bytes / SQLINTEGER(sizeof(SQLWCHAR)));
    // For drivers that do not answer the connection attribute.
    return info(SQL_DATABASE_NAME);
}

bool OdbcSession::switchesDatabases() const {
    return m_link && m_link->dialect && m_link->dialect->catalogsAreDatabases;
}

void OdbcSession::setDefaultDatabase(const QString &name) {
    alive();
    // Asking for the current database is no error, even on an engine that cannot switch. An empty
    // name is ignored too.
    if (name.isEmpty() || name == defaultDatabase())
        return;
    const bool switchable = m_link->dialect && m_link->dialect->catalogsAreDatabases;
    if (switchable) {
        QString copy = name;
        const SQLRETURN rc =
            SQLSetConnectAttrW(m_link->dbc, SQL_ATTR_CURRENT_CATALOG, wide(copy), SQL_NTS);
        if (SQL_SUCCEEDED(rc))
            return;
        // Read right after the failed call, because the next call on the handle replaces its
        // diagnostics. The plain message goes in front and the driver's details follow.
        std::vector<ErrorRecord> records = diagnostics(SQL_HANDLE_DBC, m_link->dbc);
        records.insert(records.begin(),
                       ErrorRecord{hr::E_FAIL,
                                   QStringLiteral("Cannot switch to Database '%1'.").arg(name),
                                   QStringLiteral("ODBC"),
                                   0,
                                   QStringLiteral("HY000"),
                                   {},
                                   0});
        throw ProviderError(std::move(records));
    }
    // Reached for an engine whose catalogs are not databases. The driver is not asked, as the
    // switch would need another connection.
    raiseProviderError(hr::E_FAIL, QStringLiteral("Cannot switch to Database '%1'.").arg(name),
                       QStringLiteral("ODBC"), 0, QStringLiteral("HY000"));
}

} // namespace ado::odbc
