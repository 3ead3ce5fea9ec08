#pragma once

#include "platform/ado/batchinsert.h"
#include "platform/ado/connection.h"
#include "platform/vb/variant.h"

#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tessary {

// The number of the run-time error a failure of a job carries: 0 for none,
// -1 for a failure that is no run-time error.
std::int32_t errorNumberOf(const std::exception_ptr &failure);

// Whether a failure is a lock another user holds (a database file another
// program writes, a row another session holds), which may let the same
// statement through when tried again, rather than a refusal of its values.
bool isLockWait(const std::exception_ptr &failure);

// Adds records to one table of a connection inside one transaction: a
// prepared INSERT of many records at a time with the values bound
// (ado::BatchInsert), the table's and the columns' names in the provider's
// quote characters. A record the database refuses leaves nothing of itself
// behind and the transaction usable, and the records before it are in.
//
// The records are added on whatever thread calls add (a job of the
// connection, for a window); the transaction ends either by commit() and
// rollback(), which wait for the engine, or by end(), which never does.
class RecordWriter : public std::enable_shared_from_this<RecordWriter> {
public:
    // schema may be empty; names are taken as they stand, never as SQL.
    RecordWriter(ado::ConnectionPtr connection, QString schema, QString table);
    ~RecordWriter();
    RecordWriter(const RecordWriter &) = delete;
    RecordWriter &operator=(const RecordWriter &) = delete;

    // The table's name as SQL: schema and table each quoted, a closing
    // quote inside a name doubled.
    QString qualifiedName() const;
    QString decorate(const QString &name) const;

    // Reads the table's columns; raises the provider's error when the table
    // cannot be read.
    void open();
    const QStringList &columns() const { return m_columns; }
    // The position of a column by name (exact first, then without regard to
    // case); -1 when there is none.
    int columnIndex(const QString &name) const;
    // The columns the values of add() go to, in order, and the data type of
    // the field each comes from (by which a text column gets a date's text).
    void setTargets(const std::vector<int> &columns, const std::vector<int> &sourceTypes = {});
    // The columns that number themselves (a PostgreSQL serial).
    const QStringList &countingColumns() const { return m_counting; }
    // Statements (with their values) the commit runs first, in the copy's
    // transaction: setting a counter past the numbers copied.
    void runBeforeCommit(std::vector<std::pair<QString, std::vector<vb::Variant>>> statements);

    // Begins the copy's transaction; false when the provider has none.
    // While it runs the writer holds it: the connection's other users may
    // read, but what they would write in it is refused, saying why
    // (ado::Connection::holdTransaction).
    bool begin();
    // Takes a transaction of the connection begun at that level as the
    // copy's own (the one a new table was made in).
    void adopt(int level);
    // The copy's transaction ended without the copy's commit or rollback:
    // the engine ended it (a full disk, an I/O error, a deadlock, a lost
    // server) or the connection was made again; every record added went
    // with it. lostCause: why, in the engine's words.
    bool lost() const;
    QString lostCause() const;
    // Adds records in order. done gets the records added; when one is
    // refused, the records before it are in, it and those after it are not,
    // and the provider's error is raised. Nothing is added once the
    // transaction is lost: that is raised with its cause. A value its column
    // would not hold as it is (a NaN where the engine stores none, a number
    // of more decimals than an exact column keeps, which an engine would
    // round without a word) is refused so too, naming the value; a date or a
    // number no engine writes as text goes to a text column as its text.
    void add(std::span<const ado::Row> records, std::size_t &done);
    // The same with the records of a buffer from first on.
    void add(const ado::RowBuffer &records, std::size_t first, std::size_t &done);
    // Whether the destination takes a buffer's values as their engine stored
    // them (ado::BatchInsert::takesStoredValues); false when it cannot tell.
    bool takesStoredValues();
    // Ends the transaction, waiting for the engine. rollback() is false when
    // the records were not taken back: the provider has no transactions, or
    // the engine could not be asked (another thread's work holds the
    // connection), and then the transaction and the hold stay as they were.
    // A lost transaction took them back already. commit() of a lost
    // transaction raises its cause.
    void commit();
    bool rollback();
    bool inTransaction() const { return m_base > 0 && !lost(); }

    // Ends the transaction as jobs of the connection, never waiting on the
    // calling thread (whose event loop runs done). A level above the copy's
    // own (the savepoint of a batch that was stopped) is rolled back first.
    // While other work runs on the connection, the end waits until the
    // connection is idle; while the engine finds a lock, it is tried again
    // every so often; waiting is told each time a wait begins. done gets
    // null once the transaction ended as asked (a rollback of a lost
    // transaction, or of none, too); else why not: the wait stopped
    // (adErrOperationCancelled: nothing changed), the transaction lost (a
    // commit), the engine's refusal (a commit keeps its transaction: the
    // caller rolls it back). Until done, the writer keeps itself alive and
    // the transaction held; what did not reach the engine changes nothing.
    enum class End { Commit, Rollback };
    enum class Wait { OtherWork, Lock };
    using Done = std::function<void(std::exception_ptr)>;
    void end(End how, Done done, std::function<void(Wait)> waiting = {});
    // The user stops waiting for the end: the wait, or the job under way,
    // is cancelled; done follows once the job has ended.
    void stopEnding();
    bool ending() const { return m_ending != nullptr; }

    // A new table the rollback may not have taken back (an engine that
    // commits DDL) is dropped by its quoted name, as a job; done gets what
    // became of it (Unknown: the connection could not be asked).
    enum class TableLeft { Dropped, Absent, Remains, Unknown };
    void dropTable(std::function<void(TableLeft)> done);

private:
    struct Ending;
    void hold();
    void raiseLost() const;
    // How a value goes to the column of target i: as it is (false), as
    // another value (converted, true); a value the column cannot hold is
    // refused (raised).
    bool convert(std::size_t i, const vb::Variant &value, vb::Variant &converted) const;
    [[noreturn]] void refuse(std::size_t i, const vb::Variant &value, const QString &why) const;
    struct ColumnKind;
    // Why an exact column would keep the number with fewer digits; empty
    // when it keeps every one.
    QString lostDecimals(const ColumnKind &kind, const vb::Variant &value) const;

    enum class Engine { Other, SQLite, Text, PostgreSQL, MariaDB };
    // What the copy needs to know of a column of the table.
    struct ColumnKind {
        int type = 0;
        int precision = 0;
        int scale = 0;
        QString declared;
        bool anyPrecision = false; // an exact number of no declared precision
    };
    Engine m_engine = Engine::Other;
    std::vector<ColumnKind> m_kinds;
    std::vector<int> m_targets;
    std::vector<int> m_sourceTypes;
    QStringList m_counting;
    std::vector<std::pair<QString, std::vector<vb::Variant>>> m_beforeCommit;
    // The next job of the end under way, or its wait.
    void endStep(const std::shared_ptr<Ending> &ending);
    void levelEnded(const std::shared_ptr<Ending> &ending, int levelBefore,
                    std::exception_ptr error);
    void retryWhenFree(const std::shared_ptr<Ending> &ending, Wait why);
    void finishEnding(const std::shared_ptr<Ending> &ending, std::exception_ptr error);

    ado::ConnectionPtr m_connection;
    QString m_schema;
    QString m_table;
    QString m_quote;
    QString m_quoteSuffix;
    QStringList m_columns;
    std::unique_ptr<ado::BatchInsert> m_insert;
    int m_base = 0;                  // the level of the copy's own transaction, 0 when none
    std::uint64_t m_transaction = 0; // which transaction of the connection it is
    std::shared_ptr<Ending> m_ending;
};

} // namespace tessary
