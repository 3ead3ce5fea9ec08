#include "platform/ado/batchinsert.h"

#include "platform/ado/error.h"
#include "platform/ado/rowbuffer.h"

#include <algorithm>
#include <exception>

namespace ado {

namespace {

// Prepared statements kept at most: batches of many different sizes would
// otherwise keep one each.
constexpr std::size_t KeptStatements = 8;

} // namespace

BatchInsert::BatchInsert(ConnectionPtr connection, QString table, QStringList columns)
    : m_connection(std::move(connection)), m_table(std::move(table)),
      m_columns(std::move(columns)) {
    if (!m_columns.isEmpty())
        m_rowsPerStatement =
            std::clamp<std::size_t>(MaxParameters / std::size_t(m_columns.size()), 1, MaxRows);
    // An engine that prepares nothing gets the plain one-row INSERT it
    // always got: its dialect may not know rows of several values.
    if (!dynamic_cast<StatementPreparer *>(&m_connection->session()))
        m_rowsPerStatement = 1;
}

namespace {

// Lets go of what a session prepared with the handle of that session in use:
// now, or as the thread that uses it lets go (a job, or one left inside a
// server that does not answer), never waiting for it here nor refused by it.
template <typename T> void letGo(T &prepared, const std::shared_ptr<ConnectionGate> &gate) {
    auto held = std::make_shared<T>(std::move(prepared));
    prepared = T();
    gate->whenFree([held] { *held = T(); });
}

} // namespace

BatchInsert::~BatchInsert() {
    if (!m_statements.empty())
        letGo(m_statements, m_statementsGate ? m_statementsGate : m_connection->gate());
    if (m_bulk)
        letGo(m_bulk, m_bulkGate ? m_bulkGate : m_connection->gate());
}

PreparedStatement &BatchInsert::statementFor(std::size_t rows) {
    // Statements belong to the session they were prepared on: a connection
    // closed and opened again prepares them anew.
    const Session *session = &m_connection->session();
    if (session != m_session && !m_statements.empty() && m_statementsGate) {
        letGo(m_statements, m_statementsGate);
    } else if (session != m_session || m_statements.size() >= KeptStatements) {
        m_connection->call([&] { m_statements.clear(); });
    }
    if (session != m_session) {
        m_session = session;
        m_statementsGate = m_connection->gate();
    }
    std::unique_ptr<PreparedStatement> &statement = m_statements[rows];
    if (!statement) {
        QString sql = QStringLiteral("INSERT INTO ") + m_table;
        if (m_columns.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QString marks = QStringLiteral("(?");
            for (qsizetype c = 1; c < m_columns.size(); ++c)
                marks += QStringLiteral(", ?");
            marks += QLatin1Char(')');
            sql += QStringLiteral(" (") + m_columns.join(QStringLiteral(", ")) +
                   QStringLiteral(") VALUES ") + marks;
            for (std::size_t r = 1; r < rows; ++r)
                sql += QStringLiteral(", ") + marks;
        }
        statement =
            m_connection->call([&] { return prepareStatement(m_connection->session(), sql); });
        ++m_prepared;
    }
    return *statement;
}

BulkInsert *BatchInsert::bulkPath() {
    const Session *session = &m_connection->session();
    if (session == m_bulkSession)
        return m_bulk.get();
    if (m_bulk && m_bulkGate)
        letGo(m_bulk, m_bulkGate);
    m_bulkSession = session;
    m_bulkGate = m_connection->gate();
    // Looking the columns up is no part of adding rows: when it fails the
    // plain INSERT goes on, and reports whatever is wrong with the table.
    // Under a savepoint, as a failure may end a transaction.
    const bool savepoint = m_connection->transactionLevel() > 0;
    if (savepoint)
        m_connection->BeginTrans();
    try {
        m_bulk = m_connection->call(
            [&] { return prepareBulkInsert(*m_connection, m_table, m_columns); });
    } catch (const vb::VbError &) {
        m_bulk.reset();
    }
    if (savepoint && m_bulk)
        m_connection->CommitTrans();
    else if (savepoint)
        m_connection->RollbackTrans();
    return m_bulk.get();
}

BulkInsert *BatchInsert::bulkPathFor(const Batch &batch, std::size_t count) {
    // A single row goes as a plain INSERT, whose refusal names it alone.
    return count > 1 && !batch.rows.empty() ? bulkPath() : nullptr;
}

void BatchInsert::send(const Batch &batch, std::size_t first, std::size_t count,
                       std::size_t &sent) {
    sent = 0;
    if (BulkInsert *bulk = bulkPathFor(batch, count)) {
        while (sent < count) {
            const std::size_t n = std::min(bulk->maxRows(), count - sent);
            m_connection->call([&] { bulk->insert(batch.rows.subspan(first + sent, n)); });
            ++m_bulkRuns;
            sent += n;
        }
        return;
    }
    while (sent < count) {
        const std::size_t n = std::min(m_rowsPerStatement, count - sent);
        PreparedStatement &statement = statementFor(n);
        m_connection->call([&] { batch.run(statement, first + sent, n); });
        sent += n;
    }
}

void BatchInsert::insert(std::span<const Row> rows, std::size_t &done) {
    const auto width = std::size_t(m_columns.size());
    const Run run = [&](PreparedStatement &statement, std::size_t first, std::size_t n) {
        m_values.clear();
        for (std::size_t r = first; r < first + n; ++r) {
            const Row &row = rows[r];
            if (row.size() < width)
                raiseAdoError(adErrInvalidArgument);
            m_values.insert(m_values.end(), row.begin(), row.begin() + std::ptrdiff_t(width));
        }
        statement.execute(m_values);
    };
    insertRows({rows.size(), run, rows}, done);
}

void BatchInsert::insert(const RowBuffer &rows, std::size_t first, std::size_t &done,
                         std::size_t count) {
    if (rows.width() < std::size_t(m_columns.size()))
        raiseAdoError(adErrInvalidArgument);
    const Run run = [&](PreparedStatement &statement, std::size_t from, std::size_t n) {
        statement.executeRows(rows, first + from, n);
    };
    insertRows({std::min(rows.rows() - std::min(first, rows.rows()), count), run, {}}, done);
}

bool BatchInsert::takesStoredValues() const {
    const auto *preparer = dynamic_cast<const StatementPreparer *>(&m_connection->session());
    return preparer && preparer->bindsStoredValues();
}

void BatchInsert::insertRows(const Batch &batch, std::size_t &done) {
    done = 0;
    if (batch.count == 0)
        return;
    m_connection->requireWrite();
    // The transaction the rows go into: when a failure ends it (the engine
    // rolled it back whole), nothing is tried again outside it, and the
    // failure is raised as it came.
    const std::uint64_t transaction = m_connection->transactionSerial();
    // A batch in one statement that undoes its own failure needs no
    // savepoint: a refusal leaves no part of it behind anyway.
    const BulkInsert *bulk = bulkPathFor(batch, batch.count);
    const bool savepoint = m_connection->transactionLevel() > 0 &&
                           !(bulk && bulk->failsAlone() && batch.count <= bulk->maxRows());
    if (savepoint)
        m_connection->BeginTrans();
    std::size_t sent = 0;
    try {
        send(batch, 0, batch.count, sent);
    } catch (const vb::VbError &) {
        if (m_connection->transactionSerial() != transaction)
            throw;
        findRefused(batch, savepoint ? 0 : sent, savepoint, done);
        return;
    }
    if (savepoint)
        m_connection->CommitTrans();
    done = batch.count;
}

void BatchInsert::findRefused(const Batch &batch, std::size_t first, bool savepoint,
                              std::size_t &done) {
    const std::uint64_t transaction = m_connection->transactionSerial();
    if (savepoint) {
        // Nothing of the batch stays: the rows go in again one at a time.
        m_connection->RollbackTrans();
        m_connection->BeginTrans();
    }
    for (std::size_t i = first; i < batch.count; ++i) {
        std::size_t sent = 0;
        try {
            send(batch, i, 1, sent);
        } catch (const vb::VbError &) {
            const std::exception_ptr refused = std::current_exception();
            if (m_connection->transactionSerial() != transaction)
                throw;
            if (savepoint) {
                // Back to the savepoint, which some engines need before the
                // next statement, and the rows before the refused one in again.
                m_connection->RollbackTrans();
                m_connection->BeginTrans();
                send(batch, 0, i, sent);
                m_connection->CommitTrans();
            }
            done = i;
            std::rethrow_exception(refused);
        }
    }
    // The refusal did not come again row by row: every row is in. The bulk
    // path refused what plain rows take, and is not tried again.
    m_connection->call([&] { m_bulk.reset(); });
    if (savepoint)
        m_connection->CommitTrans();
    done = batch.count;
}

} // namespace ado
