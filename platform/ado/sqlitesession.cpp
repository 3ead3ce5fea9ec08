#include "platform/ado/sqlitesession.h"

#include "platform/ado/error.h"
#include "platform/ado/memoryrowset.h"
#include "platform/ado/parametermarkers.h"
#include "platform/ado/quotedname.h"
#include "platform/ado/sqliterowset.h"
#include "platform/ado/sqlitetypes.h"

#include <QRegularExpression>

#include <string_view>

namespace ado::sqlite {

void Database::close() {
    if (db) {
        sqlite3_busy_handler(db, nullptr, nullptr);
        sqlite3_close_v2(db);
        db = nullptr;
    }
}

int TableInfo::columnIndex(const QString &name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

namespace {

struct ErrorClass {
    int code;
    std::int32_t number;
    const char *sqlState;
};

// How the engine's primary result codes are reported.
const ErrorClass errorClasses[] = {
    {SQLITE_ERROR, hr::DB_E_ERRORSINCOMMAND, "42000"},
    {SQLITE_CONSTRAINT, hr::DB_E_INTEGRITYVIOLATION, "23000"},
    {SQLITE_BUSY, hr::E_FAIL, "HYT00"},
    {SQLITE_LOCKED, hr::E_FAIL, "HYT00"},
    {SQLITE_READONLY, hr::E_FAIL, "25006"},
    {SQLITE_CANTOPEN, hr::E_FAIL, "08001"},
    {SQLITE_NOTADB, hr::E_FAIL, "08001"},
    {SQLITE_CORRUPT, hr::E_FAIL, "HY000"},
    {SQLITE_PERM, hr::DB_SEC_E_PERMISSIONDENIED, "42000"},
    {SQLITE_AUTH, hr::DB_SEC_E_PERMISSIONDENIED, "28000"},
    {SQLITE_MISMATCH, hr::DB_E_CANTCONVERTVALUE, "22018"},
    {SQLITE_TOOBIG, hr::DB_E_CANTCONVERTVALUE, "22001"},
    {SQLITE_RANGE, hr::E_FAIL, "07009"},
    {SQLITE_INTERRUPT, hr::DB_E_CANCELED, "HY008"},
};

bool isChangeStatement(sqlite3_stmt *s) {
    // Read as code, comments (also before the first word) and literals being
    // blanks.
    const QString sql = sqlCode(QString::fromUtf8(sqlite3_sql(s)), SqlLexis{}).trimmed();
    static const QRegularExpression dml(
        QStringLiteral("^(?:WITH\\b.*\\b)?(INSERT|UPDATE|DELETE|REPLACE)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return dml.match(sql).hasMatch();
}

// Whether what is left of an SQL text after a statement holds no other one:
// only blanks, semicolons and comments, which the engine gives no statement
// for. Stops at the first word, so a long script is not read again for each
// of its statements.
bool nothingLeft(const char *c, const char *end) {
    while (c && c < end) {
        const std::string_view rest(c, std::size_t(end - c));
        if (QChar::isSpace(uchar(*c)) || *c == ';') {
            ++c;
        } else if (rest.starts_with("--")) {
            const std::size_t lineEnd = rest.find('\n');
            c = lineEnd == std::string_view::npos ? end : c + lineEnd + 1;
        } else if (rest.starts_with("/*")) {
            const std::size_t close = rest.find("*/", 2);
            c = close == std::string_view::npos ? end : c + close + 2;
        } else {
            return false;
        }
    }
    return true;
}

// How many statements a text holds, as its semicolons part them.
int statementCount(const QString &text) {
    int statements = 0;
    for (const QString &part : sqlCode(text, SqlLexis{}).split(QLatin1Char(';')))
        if (!part.trimmed().isEmpty())
            ++statements;
    return statements;
}

// A script of several statements, none of which handles transactions
// itself or must run outside of one (a PRAGMA may do nothing inside one):
// it runs as one transaction of its own.
bool runsAsOneTransaction(const QString &text) {
    static const QRegularExpression own(
        QStringLiteral("^(BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE|VACUUM|ATTACH|DETACH|"
                       "PRAGMA)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    int statements = 0;
    for (const QString &part : sqlCode(text, SqlLexis{}).split(QLatin1Char(';'))) {
        const QString statement = part.trimmed();
        if (statement.isEmpty())
            continue;
        if (own.match(statement).hasMatch())
            return false;
        ++statements;
    }
    return statements > 1;
}

// A statement as a script's report names it: its first line.
QString firstLineOf(sqlite3_stmt *s) {
    const QString sql = QString::fromUtf8(sqlite3_sql(s)).trimmed();
    const QString line = sql.section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.size() < sql.size() ? line + QStringLiteral(" ...") : line;
}

QString unbracket(QString name) {
    name = name.trimmed();
    if (name.size() >= 2 &&
        ((name.front() == QLatin1Char('[') && name.back() == QLatin1Char(']')) ||
         (name.front() == QLatin1Char('"') && name.back() == QLatin1Char('"')) ||
         (name.front() == QLatin1Char('`') && name.back() == QLatin1Char('`'))))
        name = name.mid(1, name.size() - 2);
    return name;
}

} // namespace

SqliteSession::SqliteSession(DatabasePtr database, QString path, bool readOnly, int busyTimeout,
                             QString extendedProperties)
    : m_database(std::move(database)), m_path(std::move(path)), m_readOnly(readOnly),
      m_busyTimeout(busyTimeout), m_extendedProperties(std::move(extendedProperties)) {}

SqliteSession::~SqliteSession() {
    close();
}

void SqliteSession::close() {
    m_database->close();
}

void SqliteSession::fail(sqlite3 *db, int rc, const QString &context) {
    const int primary = rc & 0xff;
    std::int32_t number = hr::E_FAIL;
    QString sqlState = QStringLiteral("HY000");
    for (const ErrorClass &c : errorClasses)
        if (c.code == primary) {
            number = c.number;
            sqlState = QString::fromLatin1(c.sqlState);
        }
    QString text = context;
    if (text.isEmpty())
        text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    raiseProviderError(number, text, QStringLiteral("SQLite"), rc, sqlState);
}

QString SqliteSession::quote(const QString &name) {
    static const QString quote = QStringLiteral("\"");
    return quotedName(name, quote, quote);
}

Statement SqliteSession::prepare(const QString &sql) const {
    if (!m_database->open())
        raiseProviderError(adErrInvalidConnection, adoErrorText(adErrInvalidConnection));
    sqlite3_stmt *s = nullptr;
    const int rc =
        sqlite3_prepare16_v2(m_database->db, sql.utf16(), int(sql.size() * 2), &s, nullptr);
    if (rc != SQLITE_OK)
        fail(m_database->db, rc);
    return Statement(s);
}

void SqliteSession::run(const QString &sql) const {
    Statement s = prepare(sql);
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(m_database->db, rc);
}

std::vector<ProviderProperty> SqliteSession::properties() const {
    const QString version = QString::fromLatin1(sqlite3_libversion());
    return {
        {QStringLiteral("Provider Name"), QStringLiteral("libsqlite3"), false},
        {QStringLiteral("Provider Friendly Name"), QStringLiteral("SQLite"), false},
        {QStringLiteral("Provider Version"), version, false},
        {QStringLiteral("DBMS Name"), QStringLiteral("SQLite"), false},
        {QStringLiteral("DBMS Version"), version, false},
        {QStringLiteral("Data Source"), m_path, false},
        {QStringLiteral("Data Source Name"), m_path, false},
        {QStringLiteral("Extended Properties"), m_extendedProperties, false},
        {QStringLiteral("Current Catalog"), QString(), false},
        {QStringLiteral("Catalog Location"), std::int32_t(1), false},
        {QStringLiteral("Catalog Term"), QString(), false},
        {QStringLiteral("Catalog Usage"), std::int32_t(0), false},
        {QStringLiteral("Schema Term"), QString(), false},
        {QStringLiteral("Schema Usage"), std::int32_t(0), false},
        {QStringLiteral("Table Term"), QStringLiteral("table"), false},
        {QStringLiteral("Procedure Term"), QString(), false},
        // Names are kept as written and found without regard to case.
        {QStringLiteral("Identifier Case Sensitivity"), std::int32_t(8), false},
        {QStringLiteral("Quoted Identifier Sensitivity"), std::int32_t(8), false},
        {QStringLiteral("Read-Only Data Source"), m_readOnly, false},
        {QStringLiteral("User Name"), QString(), false},
        {QStringLiteral("User ID"), QString(), false},
        {QStringLiteral("Driver Name"), QString(), false},
        {QStringLiteral("Jet OLEDB:Engine Type"), std::int32_t(m_engineType), true},
        {QStringLiteral("Prompt"), std::int32_t(4), true},
        {QStringLiteral("Busy Timeout"), std::int32_t(m_busyTimeout), true},
        {QStringLiteral("Multiple Results"), std::int32_t(0), false},
    };
}

void SqliteSession::setProperty(const QString &name, const vb::Variant &value) {
    if (name.compare(QLatin1String("Busy Timeout"), Qt::CaseInsensitive) == 0) {
        m_busyTimeout = int(value.isNumeric() ? value.numericValue() : 0);
        if (m_database->open())
            m_database->setBusyTimeout(m_busyTimeout);
    } else if (name.compare(QLatin1String("Jet OLEDB:Engine Type"), Qt::CaseInsensitive) == 0) {
        m_engineType = int(value.isNumeric() ? value.numericValue() : m_engineType);
    }
}

RowsetPtr SqliteSession::execute(const CommandRequest &command, std::int64_t &recordsAffected) {
    if (command.commandType == adCmdTable || command.commandType == adCmdTableDirect)
        return openRowset(command);
    recordsAffected = -1;
    QString text = command.text;
    if (command.commandType == adCmdStoredProc)
        raiseProviderError(hr::DB_E_ERRORSINCOMMAND,
                           QStringLiteral("The database has no stored procedures: %1").arg(text),
                           QStringLiteral("SQLite"), SQLITE_ERROR, QStringLiteral("42000"));
    if (!m_database->open())
        raiseProviderError(adErrInvalidConnection, adoErrorText(adErrInvalidConnection));
    const QByteArray utf8 = text.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    std::size_t nextParameter = 0;
    bool counted = false;
    std::int64_t affected = 0;
    // A script is one transaction, as the server engines run one: a
    // statement that fails or is cancelled leaves the database as it was
    // before the script. One that handles its own transactions runs as
    // written, and its failure names the statements that stayed done.
    const bool oneTransaction = runsAsOneTransaction(text);
    if (oneTransaction)
        run(QStringLiteral("SAVEPOINT script"));
    // What ran: kept (run outside of any transaction, or committed), and
    // since then inside a transaction that is still open.
    QStringList done;
    QStringList pending;
    int ran = 0;
    try {
        while (tail < end) {
            sqlite3_stmt *raw = nullptr;
            const int rc = sqlite3_prepare_v2(m_database->db, tail, int(end - tail), &raw, &tail);
            if (rc != SQLITE_OK)
                fail(m_database->db, rc);
            if (!raw)
                continue; // blanks or a comment
            Statement s(raw);
            const int count = sqlite3_bind_parameter_count(raw);
            for (int p = 1; p <= count; ++p) {
                if (nextParameter >= command.parameters.size() ||
                    command.parameters[nextParameter].isMissing())
                    raiseProviderError(hr::DB_E_PARAMNOTOPTIONAL,
                                       QStringLiteral("No value given for one or more required "
                                                      "parameters."),
                                       QStringLiteral("SQLite"), SQLITE_RANGE,
                                       QStringLiteral("07002"));
                if (bindValue(raw, p, command.parameters[nextParameter++]) != SQLITE_OK)
                    fail(m_database->db, sqlite3_errcode(m_database->db));
            }
            QString statementText =
                m_keepResults ? QString::fromUtf8(sqlite3_sql(raw)).trimmed() : QString();
            while (statementText.endsWith(QLatin1Char(';')))
                statementText = statementText.chopped(1).trimmed();
            // The last statement that gives rows hands them to the caller,
            // once what ran before it is kept.
            if (sqlite3_column_count(raw) > 0 && nothingLeft(tail, end)) {
                if (oneTransaction)
                    run(QStringLiteral("RELEASE script"));
                if (m_keepResults)
                    m_lastOpenResults.push_back(StatementResult{statementText, -1, true, nullptr});
                return rowsetOfStatement(std::move(s), QString());
            }
            if (m_keepResults && sqlite3_column_count(raw) > 0) {
                // Rows of a statement before the last: read before the next
                // one runs, as the user sees them at this point of the text.
                const RowsetPtr rows = rowsetOfStatement(std::move(s), QString());
                auto held = std::make_shared<MemoryRowset>(rows->columns());
                Row row;
                while (rows->nextRow(row, nullptr))
                    held->appendRow(row);
                rows->close();
                m_lastOpenResults.push_back(StatementResult{statementText, -1, true, held});
                ++ran;
                pending << statementText.section(QLatin1Char('\n'), 0, 0);
                if (!oneTransaction && sqlite3_get_autocommit(m_database->db)) {
                    done << pending;
                    pending.clear();
                }
                continue;
            }
            int step;
            while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
            }
            if (step != SQLITE_DONE)
                fail(m_database->db, step);
            std::int64_t changed = -1;
            if (isChangeStatement(raw)) {
                counted = true;
                changed = sqlite3_changes(m_database->db);
                affected += changed;
            }
            if (m_keepResults)
                m_lastOpenResults.push_back(
                    StatementResult{statementText, changed, false, nullptr});
            ++ran;
            pending << firstLineOf(raw);
            if (!oneTransaction && sqlite3_get_autocommit(m_database->db)) {
                done << pending;
                pending.clear();
            }
        }
        if (oneTransaction)
            run(QStringLiteral("RELEASE script"));
    } catch (const ProviderError &e) {
        m_lastOpenResults.clear();
        if (oneTransaction)
            undoScript();
        // The failure says what of the script the database kept.
        std::vector<ErrorRecord> records = e.records();
        const auto say = [&](const QString &text) {
            records.push_back(ErrorRecord{
                hr::E_FAIL, text, QStringLiteral("SQLite"), 0, QStringLiteral("01000"), {}, 0});
        };
        const bool stillOpen = sqlite3_get_autocommit(m_database->db) == 0;
        const bool firstFailed = ran == 0 && statementCount(text) > 1;
        if (oneTransaction) {
            if (ran > 0)
                say(QStringLiteral("Nothing of the script was kept: the database undid the %1 "
                                   "before it.")
                        .arg(ran == 1 ? QStringLiteral("statement")
                                      : QStringLiteral("%1 statements").arg(ran)));
        } else {
            if (!done.isEmpty())
                say(QStringLiteral("These statements before it ran and stay done:\n") +
                    done.join(QLatin1Char('\n')));
            if (!pending.isEmpty())
                say(stillOpen
                        ? QStringLiteral("These statements before it ran inside the transaction "
                                         "that is still open, and are kept only once it is "
                                         "committed:\n") +
                              pending.join(QLatin1Char('\n'))
                        : QStringLiteral("These statements before it ran inside a transaction "
                                         "that the failure ended: nothing of them was kept:\n") +
                              pending.join(QLatin1Char('\n')));
        }
        if (firstFailed)
            say(QStringLiteral("Nothing of the script was kept: it failed in its first "
                               "statement."));
        throw ProviderError(std::move(records));
    }
    if (counted)
        recordsAffected = affected;
    return nullptr;
}

void SqliteSession::undoScript() {
    // Also when the script was cancelled: the undo itself is not.
    m_undoing = true;
    // A statement the engine interrupted may have ended the transaction
    // itself.
    if (!sqlite3_get_autocommit(m_database->db)) {
        try {
            run(QStringLiteral("ROLLBACK TO script"));
            run(QStringLiteral("RELEASE script"));
        } catch (const ProviderError &) {
        }
    }
    m_undoing = false;
}

QString SqliteSession::resolveTable(const QString &name, bool *isView) const {
    const QString bare = unbracket(name);
    if (bare.isEmpty() || bare.contains(QLatin1Char('\n')))
        return {};
    return storedTable(bare, isView);
}

QString SqliteSession::storedTable(const QString &name, bool *isView) const {
    Statement s = prepare(QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN "
                                         "('table', 'view') AND name = ?1 COLLATE NOCASE"));
    bindValue(s.get(), 1, name);
    if (sqlite3_step(s.get()) != SQLITE_ROW)
        return {};
    if (isView)
        *isView =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 1))) ==
            QLatin1String("view");
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0)));
}

std::optional<TableInfo> SqliteSession::tableInfo(const QString &name) const {
    bool isView = false;
    // The name as the engine holds it first (quotes, blanks and line breaks
    // are part of a name), then as a command would write it.
    QString stored = name.isEmpty() ? QString() : storedTable(name, &isView);
    if (stored.isEmpty())
        stored = resolveTable(name, &isView);
    if (stored.isEmpty())
        return std::nullopt;
    TableInfo info;
    info.name = stored;
    info.isView = isView;
    Statement s = prepare(QStringLiteral(
        "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)"));
    bindValue(s.get(), 1, stored);
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        TableInfo::Column c;
        c.name = columnValue(s.get(), 0, adVarWChar).stringRef();
        const vb::Variant type = columnValue(s.get(), 1, adVarWChar);
        c.declaredType = type.isString() ? type.stringRef() : QString();
        c.notNull = sqlite3_column_int(s.get(), 2) != 0;
        c.defaultValue = columnValue(s.get(), 3, adVarWChar);
        c.primaryKeyIndex = sqlite3_column_int(s.get(), 4);
        info.columns.push_back(c);
    }
    std::vector<std::pair<int, QString>> key;
    for (const auto &c : info.columns)
        if (c.primaryKeyIndex > 0)
            key.emplace_back(c.primaryKeyIndex, c.name);
    std::sort(key.begin(), key.end());
    for (const auto &k : key)
        info.primaryKey.push_back(k.second);
    if (!isView) {
        sqlite3_stmt *probe = nullptr;
        const QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quote(stored));
        info.withoutRowid = sqlite3_prepare16_v2(m_database->db, sql.utf16(), int(sql.size() * 2),
                                                 &probe, nullptr) != SQLITE_OK;
        sqlite3_finalize(probe);
        if (!info.withoutRowid && info.primaryKey.size() == 1) {
            const int i = info.columnIndex(info.primaryKey.front());
            if (info.columns[std::size_t(i)].declaredType.trimmed().compare(
                    QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                info.rowidAlias = i;
        }
        Statement sq = prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?1"));
        bindValue(sq.get(), 1, stored);
        if (sqlite3_step(sq.get()) == SQLITE_ROW) {
            const vb::Variant sql = columnValue(sq.get(), 0, adVarWChar);
            info.hasAutoincrement =
                sql.isString() &&
                sql.stringRef().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        }
    }
    return info;
}

RowsetPtr SqliteSession::openRowset(const CommandRequest &command) {
    m_lastOpenAffected = -1;
    m_lastOpenResults.clear();
    QString text = command.text;
    QString table;
    bool isView = false;
    if (command.commandType == adCmdTable || command.commandType == adCmdTableDirect ||
        command.commandType == adCmdUnknown || command.commandType == adCmdUnspecified) {
        table = resolveTable(text, &isView);
        if (table.isEmpty() && command.commandType != adCmdUnknown &&
            command.commandType != adCmdUnspecified)
            raiseProviderError(hr::DB_E_NOTABLE,
                               QStringLiteral("no such table: %1").arg(unbracket(text)),
                               QStringLiteral("SQLite"), SQLITE_ERROR, QStringLiteral("42S02"));
        if (!table.isEmpty())
            text = QStringLiteral("SELECT * FROM %1").arg(quote(table));
    }
    if (command.commandType == adCmdStoredProc) {
        std::int64_t ignored = 0;
        return execute(command, ignored);
    }
    // Several statements: the earlier ones run, the last one gives the rows.
    if (!m_database->open())
        raiseProviderError(adErrInvalidConnection, adoErrorText(adErrInvalidConnection));
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    const int rc =
        sqlite3_prepare_v2(m_database->db, utf8.constData(), int(utf8.size()), &raw, &tail);
    if (rc != SQLITE_OK)
        fail(m_database->db, rc);
    Statement s(raw);
    const bool more = !nothingLeft(tail, utf8.constData() + utf8.size());
    if (more || !raw) {
        std::int64_t affected = -1;
        CommandRequest all = command;
        all.text = text;
        all.commandType = adCmdText;
        // What each statement gave is kept for the caller, which shows it.
        m_keepResults = true;
        RowsetPtr rows;
        try {
            rows = execute(all, affected);
        } catch (...) {
            m_keepResults = false;
            m_lastOpenResults.clear();
            throw;
        }
        m_keepResults = false;
        if (m_lastOpenResults.size() < 2)
            m_lastOpenResults.clear();
        if (!rows)
            m_lastOpenAffected = affected;
        return rows;
    }
    const int count = sqlite3_bind_parameter_count(s.get());
    for (int p = 1; p <= count; ++p) {
        if (std::size_t(p) > command.parameters.size() ||
            command.parameters[std::size_t(p - 1)].isMissing())
            raiseProviderError(hr::DB_E_PARAMNOTOPTIONAL,
                               QStringLiteral("No value given for one or more required "
                                              "parameters."),
                               QStringLiteral("SQLite"), SQLITE_RANGE, QStringLiteral("07002"));
        if (bindValue(s.get(), p, command.parameters[std::size_t(p - 1)]) != SQLITE_OK)
            fail(m_database->db, sqlite3_errcode(m_database->db));
    }
    if (sqlite3_column_count(s.get()) == 0) {
        const int step = sqlite3_step(s.get());
        if (step != SQLITE_DONE && step != SQLITE_ROW)
            fail(m_database->db, step);
        if (isChangeStatement(s.get()))
            m_lastOpenAffected = sqlite3_changes(m_database->db);
        return nullptr;
    }
    if (!command.wantKeys)
        return rowsetOfStatement(std::move(s), QString());
    // The keys are asked for by a query around the statement: a comment
    // after it would swallow the query's end.
    const QString statement = QString::fromUtf8(utf8.constData(), tail - utf8.constData());
    RowsetPtr rows = SqliteRowset::create(*this, m_database, std::move(s), statement,
                                          command.parameters, isView ? QString() : table);
    // A query's rows without a key of their own are keyed by their place,
    // so that a result of any size is read as the user goes through it
    // rather than held whole.
    if (rows->keyKind() == KeyKind::None && table.isEmpty())
        if (RowsetPtr placed =
                SqliteRowset::createPositional(*this, m_database, statement, command.parameters))
            return placed;
    return rows;
}

RowsetPtr SqliteSession::rowsetOfStatement(Statement statement, const QString &) {
    return SqliteRowset::createUnkeyed(*this, m_database, std::move(statement));
}

std::vector<ParameterInfo> SqliteSession::describeParameters(const CommandRequest &command) {
    Statement s = prepare(command.text);
    std::vector<ParameterInfo> result;
    const int count = sqlite3_bind_parameter_count(s.get());
    for (int p = 1; p <= count; ++p) {
        ParameterInfo info;
        const char *name = sqlite3_bind_parameter_name(s.get(), p);
        // A bare "?" is named by its number, as "?NNN" names itself.
        info.name = name ? QString::fromUtf8(name) : QStringLiteral("?%1").arg(p);
        info.type = adVariant;
        result.push_back(info);
    }
    return result;
}

// The engine asks after this many steps of its virtual machine whether to
// go on: often enough that a cancel takes hold at once, also when each row
// costs a function of megabytes (a step can take milliseconds then), seldom
// enough that the asking costs nothing measurable.
constexpr int ProgressSteps = 100;

int SqliteSession::progress(void *session) {
    const auto *self = static_cast<SqliteSession *>(session);
    return self->m_cancelled.load(std::memory_order_relaxed) && !self->m_undoing ? 1 : 0;
}

void SqliteSession::beginCancellable() {
    // A cancel asked before the call began was heard by the connection,
    // which does not start the call then; none is left over here from an
    // earlier call (endCancellable forgets it).
    std::lock_guard lock(m_cancelMutex);
    m_cancellable = true;
    if (m_database->open()) {
        m_database->stopWaiting = &m_cancelled;
        sqlite3_progress_handler(m_database->db, ProgressSteps, &SqliteSession::progress, this);
    }
}

void SqliteSession::endCancellable() {
    std::lock_guard lock(m_cancelMutex);
    m_cancellable = false;
    m_cancelled = false;
    m_database->stopWaiting = nullptr;
    if (m_database->open())
        sqlite3_progress_handler(m_database->db, 0, nullptr, nullptr);
}

void SqliteSession::cancel() {
    std::lock_guard lock(m_cancelMutex);
    if (m_cancellable)
        m_cancelled = true;
}

void SqliteSession::beginTransaction(int level) {
    if (level <= 1)
        run(QStringLiteral("BEGIN"));
    else
        run(QStringLiteral("SAVEPOINT level%1").arg(level));
}

void SqliteSession::commitTransaction(int level) {
    if (level <= 1)
        run(QStringLiteral("COMMIT"));
    else
        run(QStringLiteral("RELEASE level%1").arg(level));
}

bool SqliteSession::lost() const {
    if (!m_database->open() || m_path == QLatin1String(":memory:"))
        return false;
    // The engine compares the file it holds open with the one at its path
    // now (a rename, an unlink, another file put in its place).
    int moved = 0;
    return sqlite3_file_control(m_database->db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) ==
               SQLITE_OK &&
           moved != 0;
}

QString SqliteSession::lostFile() const {
    return lost() ? m_path : QString();
}

void SqliteSession::reconnect() {
    if (!m_database->open())
        raiseProviderError(adErrInvalidConnection, adoErrorText(adErrInvalidConnection));
    // The file now at the path, opened as the first was; what was prepared
    // on the old one is prepared again on it (Database::generation).
    openHandle(*m_database, m_path, m_readOnly, m_busyTimeout);
}

bool SqliteSession::transactionOpen() {
    return m_database->open() && sqlite3_get_autocommit(m_database->db) == 0;
}

bool SqliteSession::transactionEnded(const std::vector<ErrorRecord> &) const {
    // The engine says whether it kept the transaction after a failure (a
    // full disk or an I/O error may roll back one statement, or all).
    return !m_database->open() || sqlite3_get_autocommit(m_database->db) != 0;
}

void SqliteSession::rollbackTransaction(int level) {
    if (level <= 1) {
        run(QStringLiteral("ROLLBACK"));
    } else {
        run(QStringLiteral("ROLLBACK TO level%1").arg(level));
        run(QStringLiteral("RELEASE level%1").arg(level));
    }
}

} // namespace ado::sqlite
