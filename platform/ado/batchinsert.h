#pragma once

#include "platform/ado/bulkinsert.h"
#include "platform/ado/connection.h"
#include "platform/ado/preparedstatement.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace ado {

class RowBuffer;

// Adds many rows to one table: an INSERT of several rows at a time with
// every value bound, prepared once for each number of rows it is run with
// and reused, so that a batch of rows costs the engine one statement and a
// server one round trip.
//
// Where the engine has a bulk path of its own (see BulkInsert), several
// rows go in one statement of it instead.
//
// A refused row is still found: when the engine refuses a statement, its
// rows go in one at a time up to the refused one. Inside a transaction a
// batch runs under a savepoint of its own, so that the refusal leaves no
// part of the batch behind and the transaction usable, also on engines that
// give up a transaction at its first failed statement; a batch that goes in
// one statement of a bulk path that undoes its own failure needs none.
class BatchInsert {
public:
    // The connection is open. table: the table's name as SQL; columns: the
    // columns the values of a row go to, in order, as SQL. Both are taken as they stand: the caller
    // quotes them (a closing quote inside a name doubled). With no columns
    // every row is added with the columns' defaults.
    BatchInsert(ConnectionPtr connection, QString table, QStringList columns);
    ~BatchInsert();
    BatchInsert(const BatchInsert &) = delete;
    BatchInsert &operator=(const BatchInsert &) = delete;

    // Adds the rows in order, each with one value for each column. done gets
    // the number of rows added. When a row is refused, the rows before it are
    // in, it and those after it are not, and the engine's error is raised
    // (and kept in the connection's Errors).
    void insert(std::span<const Row> rows, std::size_t &done);
    // The same with the rows of a buffer from first on (count of them at
    // most); done counts from first.
    void insert(const RowBuffer &rows, std::size_t first, std::size_t &done,
                std::size_t count = std::size_t(-1));
    // Whether the engine takes a buffer's values as their engine stored them
    // (RowBuffer), so that they need no conversion on the way.
    bool takesStoredValues() const;

    // The rows one statement takes (by the engine's limit on parameters; one
    // on engines that prepare no statements).
    std::size_t rowsPerStatement() const { return m_rowsPerStatement; }
    // The statements prepared so far: one for each number of rows in use.
    std::size_t statementsPrepared() const { return m_prepared; }
    // The statements of the engine's bulk path run so far.
    std::size_t bulkStatements() const { return m_bulkRuns; }

    // The values one statement binds at most.
    static constexpr std::size_t MaxParameters = 2000;
    // The rows one statement takes at most.
    static constexpr std::size_t MaxRows = 256;

private:
    // Runs a statement with rows [first, first + n) of what is inserted.
    using Run = std::function<void(PreparedStatement &, std::size_t first, std::size_t n)>;
    PreparedStatement &statementFor(std::size_t rows);
    // What is inserted: count rows, sent by run; rows holds them too where
    // the engine's bulk path may take them (empty otherwise).
    struct Batch {
        std::size_t count;
        const Run &run;
        std::span<const Row> rows;
    };
    void insertRows(const Batch &batch, std::size_t &done);
    // Sends rows [first, first + count) in statements of rowsPerStatement();
    // sent gets the rows of the statements that went through.
    void send(const Batch &batch, std::size_t first, std::size_t count, std::size_t &sent);
    // The engine's bulk path for the current session, prepared the first
    // time; null where there is none.
    BulkInsert *bulkPath();
    // The bulk path for count rows of the batch, or null.
    BulkInsert *bulkPathFor(const Batch &batch, std::size_t count);
    // After a refused statement: the rows one at a time from first; done
    // gets the rows in before the refused one, whose error is raised.
    void findRefused(const Batch &batch, std::size_t first, bool savepoint, std::size_t &done);

    ConnectionPtr m_connection;
    QString m_table;
    QStringList m_columns;
    std::size_t m_rowsPerStatement = 1;
    // By number of rows; they belong to the session they were prepared on.
    std::map<std::size_t, std::unique_ptr<PreparedStatement>> m_statements;
    const Session *m_session = nullptr;
    // The gates of the sessions the statements and the bulk path belong to:
    // letting go of them goes through those (a connection given up and made
    // again has a gate of its own, and the old handle may still be held).
    std::shared_ptr<ConnectionGate> m_statementsGate;
    std::shared_ptr<ConnectionGate> m_bulkGate;
    std::size_t m_prepared = 0;
    std::vector<vb::Variant> m_values; // the values of one statement
    std::unique_ptr<BulkInsert> m_bulk;
    const Session *m_bulkSession = nullptr; // the session m_bulk was looked for on
    std::size_t m_bulkRuns = 0;
};

} // namespace ado
