#include "tessary/designer/export/recordwriter.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/ado/rowbuffer.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"

#include <QTimer>

namespace tessary {

namespace {

// How long the end waits before it tries a locked file again, and before
// it looks again for a connection that seemed free but refused.
constexpr int EndLockRetryMilliseconds = 250;
constexpr int EndBusyRetryMilliseconds = 50;

std::int32_t errorNumber(const std::exception_ptr &error) {
    if (!error)
        return 0;
    try {
        std::rethrow_exception(error);
    } catch (const vb::VbError &e) {
        return e.number();
    } catch (...) {
    }
    return -1;
}

std::exception_ptr cancelledError() {
    try {
        vb::raiseError(ado::adErrOperationCancelled,
                       ado::adoErrorText(ado::adErrOperationCancelled),
                       QStringLiteral("ADODB.Connection"));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

bool isLockWait(const std::exception_ptr &failure) {
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ado::ProviderError &e) {
        if (e.number() == ado::adErrOperationCancelled)
            return false;
        for (const ado::ErrorRecord &r : e.records()) {
            // A file another connection holds (SQLite's busy and locked) or a
            // statement whose wait for a lock ran out (an ODBC driver's
            // timeout; MariaDB's lock wait; PostgreSQL's lock timeout).
            if (r.sqlState == QLatin1String("HYT00") || r.sqlState == QLatin1String("55P03"))
                return true;
            if (r.nativeError == 1205 && r.sqlState == QLatin1String("HY000"))
                return true;
        }
    } catch (...) {
    }
    return false;
}

struct RecordWriter::Ending {
    End how = End::Commit;
    Done done;
    std::function<void(Wait)> waiting;
    ado::JobPtr job;
    bool stopped = false;
    bool waited = false; // the last step waited (told once per wait)
};

RecordWriter::RecordWriter(ado::ConnectionPtr connection, QString schema, QString table)
    : m_connection(std::move(connection)), m_schema(std::move(schema)), m_table(std::move(table)) {
    auto literal = [&](const char *name) {
        const vb::Variant v =
            basDDL::InfoLiteral(m_connection, ado::adSchemaDBInfoLiterals, QLatin1String(name),
                                QStringLiteral("LiteralValue"));
        return v.isNull() || v.isEmpty() ? QString() : vb::CStr(v);
    };
    m_quote = literal("QUOTE");
    m_quoteSuffix = literal("QUOTE_SUFFIX");
    // A provider that names no quote still gets names that stay names.
    if (m_quote.isEmpty())
        m_quote = QStringLiteral("\"");
    if (m_quoteSuffix.isEmpty())
        m_quoteSuffix = m_quote;
}

RecordWriter::~RecordWriter() {
    m_connection->releaseTransaction(this);
}

QString RecordWriter::decorate(const QString &name) const {
    return m_quote + QString(name).replace(m_quoteSuffix, m_quoteSuffix + m_quoteSuffix) +
           m_quoteSuffix;
}

QString RecordWriter::qualifiedName() const {
    return m_schema.isEmpty() ? decorate(m_table)
                              : decorate(m_schema) + QLatin1Char('.') + decorate(m_table);
}

void RecordWriter::open() {
    const ado::RecordsetPtr rs = m_connection->Execute(
        QStringLiteral("SELECT * FROM ") + qualifiedName() + QStringLiteral(" WHERE 1 = 0"));
    m_columns.clear();
    const ado::FieldsPtr fields = rs->Fields();
    for (std::int32_t i = 0; i < fields->Count(); ++i)
        m_columns << fields->Item(vb::Variant(i))->Name();
    vb::resumeNext([&] { rs->Close(); });
}

int RecordWriter::columnIndex(const QString &name) const {
    const int exact = int(m_columns.indexOf(name));
    if (exact >= 0)
        return exact;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RecordWriter::hold() {
    m_transaction = m_connection->transactionSerial();
    m_connection->holdTransaction(
        this, QStringLiteral("The record copy into %1 holds this connection's transaction until "
                             "it is committed or rolled back: nothing else can be saved on the "
                             "connection meanwhile. Finish the copy (Commit or Rollback) in its "
                             "window, then save again.")
                  .arg(m_schema.isEmpty() ? m_table : m_schema + QLatin1Char('.') + m_table));
}

void RecordWriter::adopt(int level) {
    m_base = level;
    if (m_base > 0)
        hold();
}

bool RecordWriter::lost() const {
    return m_base > 0 && m_connection->transactionSerial() != m_transaction;
}

QString RecordWriter::lostCause() const {
    if (!lost())
        return {};
    const QString cause = m_connection->transactionEndCause(m_transaction);
    return cause.isEmpty() ? QStringLiteral("The transaction was ended outside the copy.") : cause;
}

void RecordWriter::raiseLost() const {
    vb::raiseError(ado::hr::E_FAIL, lostCause(), QStringLiteral("Export"));
}

void RecordWriter::setTargets(const std::vector<int> &columns) {
    QStringList names;
    for (int c : columns)
        names << decorate(m_columns.at(c));
    m_insert = std::make_unique<ado::BatchInsert>(m_connection, qualifiedName(), names);
}

bool RecordWriter::begin() {
    m_base = 0;
    if (!vb::resumeNext([&] { m_base = m_connection->BeginTrans(); })) {
        vb::Err().Clear();
        m_base = 0;
        return false;
    }
    hold();
    return true;
}

void RecordWriter::add(std::span<const ado::Row> records, std::size_t &done) {
    done = 0;
    if (lost())
        raiseLost();
    const ado::Connection::Holding holding(this);
    if (!m_insert)
        setTargets({});
    m_insert->insert(records, done);
}

void RecordWriter::add(const ado::RowBuffer &records, std::size_t first, std::size_t &done) {
    done = 0;
    if (lost())
        raiseLost();
    const ado::Connection::Holding holding(this);
    if (!m_insert)
        setTargets({});
    m_insert->insert(records, first, done);
}

bool RecordWriter::takesStoredValues() {
    if (!m_insert)
        setTargets({});
    bool stored = false;
    vb::resumeNext([&] { stored = m_insert->takesStoredValues(); });
    vb::Err().Clear();
    return stored;
}

void RecordWriter::commit() {
    if (!m_base)
        return;
    if (lost())
        raiseLost();
    // A commit that fails raises the engine's error; where the engine ended
    // the transaction with it, the writer tells it as lost.
    const ado::Connection::Holding holding(this);
    while (m_connection->transactionLevel() >= m_base)
        m_connection->CommitTrans();
    m_base = 0;
    m_connection->releaseTransaction(this);
}

bool RecordWriter::rollback() {
    if (!m_base)
        return false;
    if (!lost()) {
        const ado::Connection::Holding holding(this);
        while (m_connection->transactionSerial() == m_transaction &&
               m_connection->transactionLevel() >= m_base)
            if (!vb::resumeNext([&] { m_connection->RollbackTrans(); }))
                break;
        vb::Err().Clear();
        // The engine was not asked, or refused: the transaction is still
        // the copy's, and so is the hold.
        if (m_connection->transactionSerial() == m_transaction &&
            m_connection->transactionLevel() >= m_base)
            return false;
    }
    m_base = 0;
    m_connection->releaseTransaction(this);
    return true;
}

void RecordWriter::end(End how, Done done, std::function<void(Wait)> waiting) {
    auto ending = std::make_shared<Ending>();
    ending->how = how;
    ending->done = std::move(done);
    ending->waiting = std::move(waiting);
    m_ending = ending;
    endStep(ending);
}

void RecordWriter::stopEnding() {
    const std::shared_ptr<Ending> ending = m_ending;
    if (!ending || ending->stopped)
        return;
    ending->stopped = true;
    if (ending->job)
        ending->job->cancel();
    else
        finishEnding(ending, cancelledError());
}

void RecordWriter::endStep(const std::shared_ptr<Ending> &ending) {
    if (m_ending != ending)
        return;
    if (ending->stopped) {
        finishEnding(ending, cancelledError());
        return;
    }
    if (!m_base) {
        finishEnding(ending, nullptr);
        return;
    }
    if (lost()) {
        if (ending->how == End::Commit) {
            try {
                raiseLost();
            } catch (...) {
                finishEnding(ending, std::current_exception());
            }
            return;
        }
        // The engine took the records back with the transaction.
        m_base = 0;
        m_connection->releaseTransaction(this);
        finishEnding(ending, nullptr);
        return;
    }
    const int level = m_connection->transactionLevel();
    if (level < m_base) {
        m_base = 0;
        m_connection->releaseTransaction(this);
        finishEnding(ending, nullptr);
        return;
    }
    // A level above the copy's own is a savepoint a stopped batch left: its
    // records go before the copy's transaction ends either way.
    const bool commit = ending->how == End::Commit && level == m_base;
    const std::shared_ptr<RecordWriter> self = shared_from_this();
    auto ended = [self, ending, level](std::exception_ptr error) {
        self->levelEnded(ending, level, error);
    };
    try {
        const ado::Connection::Holding holding(this);
        ending->job = commit ? m_connection->CommitTransJob(ended, nullptr, ado::JobOwnCancel)
                             : m_connection->RollbackTransJob(ended, nullptr, ado::JobOwnCancel);
        ending->waited = false;
    } catch (const vb::VbError &e) {
        if (e.number() == ado::adErrStillExecuting) {
            retryWhenFree(ending, Wait::OtherWork);
            return;
        }
        finishEnding(ending, std::current_exception());
    }
}

void RecordWriter::levelEnded(const std::shared_ptr<Ending> &ending, int levelBefore,
                              std::exception_ptr error) {
    ending->job = nullptr;
    if (m_ending != ending)
        return;
    if (!error) {
        // The copy's own level ended as asked: the transaction is over.
        if (m_connection->transactionLevel() < m_base ||
            m_connection->transactionSerial() != m_transaction) {
            m_base = 0;
            m_connection->releaseTransaction(this);
            finishEnding(ending, nullptr);
            return;
        }
        endStep(ending);
        return;
    }
    if (lost()) {
        // The engine ended the transaction (a lost server, a connection given
        // up): a rollback has what it asked for, a commit lost its records.
        endStep(ending);
        return;
    }
    const std::int32_t number = errorNumber(error);
    if (ending->stopped || number == ado::adErrOperationCancelled) {
        finishEnding(ending, error);
        return;
    }
    if (number == ado::adErrStillExecuting) {
        retryWhenFree(ending, Wait::OtherWork);
        return;
    }
    if (isLockWait(error)) {
        retryWhenFree(ending, Wait::Lock);
        return;
    }
    // A rollback the engine refused gave its level up: the next one goes.
    if (ending->how == End::Rollback && m_connection->transactionLevel() < levelBefore) {
        endStep(ending);
        return;
    }
    finishEnding(ending, error);
}

void RecordWriter::retryWhenFree(const std::shared_ptr<Ending> &ending, Wait why) {
    if (!ending->waited && ending->waiting) {
        ending->waited = true;
        ending->waiting(why);
    }
    if (m_ending != ending)
        return;
    const std::shared_ptr<RecordWriter> self = shared_from_this();
    auto again = [self, ending] { self->endStep(ending); };
    if (why == Wait::OtherWork && m_connection->runsInBackground())
        m_connection->whenIdle(again);
    else
        QTimer::singleShot(why == Wait::Lock ? EndLockRetryMilliseconds : EndBusyRetryMilliseconds,
                           again);
}

void RecordWriter::finishEnding(const std::shared_ptr<Ending> &ending, std::exception_ptr error) {
    if (m_ending != ending)
        return;
    m_ending = nullptr;
    // Handed back on an event of its own, never inside the job's ending, so
    // that what the caller does next (a question) finds the connection
    // settled.
    if (ending->done)
        QTimer::singleShot(0, [ending, error] { ending->done(error); });
}

namespace {

// Drops a table as a job of the connection, once the connection is idle.
void dropWhenIdle(const ado::ConnectionPtr &connection, const QString &name,
                  const std::function<void(RecordWriter::TableLeft)> &done) {
    using TableLeft = RecordWriter::TableLeft;
    const auto left = std::make_shared<TableLeft>(TableLeft::Unknown);
    auto work = [connection, name, left] {
        try {
            connection->Execute(QStringLiteral("DROP TABLE ") + name, nullptr,
                                ado::adExecuteNoRecords);
            *left = TableLeft::Dropped;
            return;
        } catch (const vb::VbError &) {
        }
        // Not dropped: gone with the rollback, or still there.
        try {
            connection->Execute(QStringLiteral("SELECT * FROM ") + name +
                                    QStringLiteral(" WHERE 1 = 0"),
                                nullptr, ado::adExecuteNoRecords);
            *left = TableLeft::Remains;
        } catch (const vb::VbError &) {
            *left = TableLeft::Absent;
        }
    };
    try {
        connection->start(
            work,
            [connection, left, done](std::exception_ptr error) {
                // A connection that went away cannot say whether the table is gone.
                const bool known = !error && !(*left == TableLeft::Absent && connection->IsLost());
                if (done)
                    QTimer::singleShot(
                        0, [done, result = known ? *left : TableLeft::Unknown] { done(result); });
            },
            static_cast<const QObject *>(nullptr), ado::JobWrites | ado::JobOwnCancel);
    } catch (const vb::VbError &e) {
        if (e.number() == ado::adErrStillExecuting && connection->runsInBackground()) {
            connection->whenIdle(
                [connection, name, done] { dropWhenIdle(connection, name, done); });
            return;
        }
        if (done)
            done(TableLeft::Unknown);
    }
}

} // namespace

void RecordWriter::dropTable(std::function<void(TableLeft)> done) {
    dropWhenIdle(m_connection, qualifiedName(), done);
}

} // namespace tessary
