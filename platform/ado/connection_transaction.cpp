// The connection's transaction beyond its levels: a transaction the engine
// ended by itself, and a transaction held by one user against the writes of
// the others.
#include "platform/ado/connection.h"

#include "platform/ado/job_p.h"
#include "platform/ado/parametermarkers.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace ado {

namespace {

// The holders the calling thread acts for (Connection::Holding), innermost
// last.
thread_local std::vector<const void *> t_holders;

// Whether a statement may change data, the catalog or the transaction: one
// that begins with a word of those that do, a query that makes a table
// (SELECT ... INTO) or changes rows in a WITH clause, a pragma that sets
// something, a call in the driver's escape. A query, a look at the plan and
// a bare table name read.
bool mayWrite(const QString &statement) {
    const QString code = sqlCode(statement, SqlLexis{});
    static const QRegularExpression firstWord(QStringLiteral("^[\\s(;]*([A-Za-z]+|\\{)"));
    const QRegularExpressionMatch first = firstWord.match(code);
    if (!first.hasMatch())
        return false;
    const QString word = first.captured(1).toUpper();
    static const QRegularExpression changing(
        QStringLiteral("\\b(INSERT|UPDATE|DELETE|REPLACE|MERGE|INTO|CREATE|DROP|ALTER)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (word == QLatin1String("SELECT") || word == QLatin1String("WITH") ||
        word == QLatin1String("VALUES"))
        return changing.match(code).hasMatch();
    if (word == QLatin1String("PRAGMA"))
        return code.contains(QLatin1Char('='));
    static const QStringList writing{
        QStringLiteral("{"),        QStringLiteral("INSERT"),   QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"),   QStringLiteral("REPLACE"),  QStringLiteral("MERGE"),
        QStringLiteral("UPSERT"),   QStringLiteral("CREATE"),   QStringLiteral("DROP"),
        QStringLiteral("ALTER"),    QStringLiteral("TRUNCATE"), QStringLiteral("RENAME"),
        QStringLiteral("COMMENT"),  QStringLiteral("GRANT"),    QStringLiteral("REVOKE"),
        QStringLiteral("BEGIN"),    QStringLiteral("START"),    QStringLiteral("COMMIT"),
        QStringLiteral("END"),      QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"),
        QStringLiteral("RELEASE"),  QStringLiteral("CALL"),     QStringLiteral("EXEC"),
        QStringLiteral("EXECUTE"),  QStringLiteral("DO"),       QStringLiteral("COPY"),
        QStringLiteral("LOAD"),     QStringLiteral("VACUUM"),   QStringLiteral("REINDEX"),
        QStringLiteral("ANALYZE"),  QStringLiteral("ATTACH"),   QStringLiteral("DETACH"),
        QStringLiteral("LOCK"),     QStringLiteral("OPTIMIZE"), QStringLiteral("SET"),
        QStringLiteral("HANDLER"),  QStringLiteral("CLUSTER"),  QStringLiteral("REFRESH"),
        QStringLiteral("SECURITY"), QStringLiteral("NOTIFY"),   QStringLiteral("PREPARE"),
    };
    return writing.contains(word);
}

} // namespace

QString Connection::LostFile() const {
    return m_session ? m_session->lostFile() : QString();
}

std::uint64_t Connection::transactionSerial() const {
    if (const JobPrivate *job = jobOfThisThread(); job && job->transactionEnded)
        return 0;
    return m_transactionLevel > 0 ? m_transactionSerial : 0;
}

int Connection::transactionLevel() const {
    if (const JobPrivate *job = jobOfThisThread(); job && job->transactionEnded)
        return 0;
    return m_transactionLevel;
}

QString Connection::transactionEndCause(std::uint64_t serial) const {
    return serial != 0 && serial == m_endedSerial ? m_endedCause : QString();
}

void Connection::holdTransaction(const void *holder, const QString &reason) {
    if (m_transactionLevel == 0 || !holder)
        return;
    m_holder = holder;
    m_holdReason = reason;
}

void Connection::releaseTransaction(const void *holder) {
    if (m_holder == holder)
        m_holder = nullptr;
}

Connection::Holding::Holding(const void *holder) {
    t_holders.push_back(holder);
}

Connection::Holding::~Holding() {
    t_holders.pop_back();
}

bool Connection::statementMayWrite(const QString &statement) {
    return mayWrite(statement);
}

bool Connection::commandMayWrite(const CommandRequest &command) {
    // A procedure may write anything; a table is only read.
    if (command.commandType == adCmdStoredProc)
        return true;
    if (command.commandType == adCmdTable || command.commandType == adCmdTableDirect)
        return false;
    return mayWrite(command.text);
}

void Connection::requireWrite() const {
    const void *holder = m_holder;
    if (!holder || std::find(t_holders.begin(), t_holders.end(), holder) != t_holders.end())
        return;
    ErrorRecord r;
    r.number = hr::E_FAIL;
    r.description = m_holdReason;
    r.source = QStringLiteral("ADODB.Connection");
    r.sqlState = QStringLiteral("25000");
    const_cast<Connection *>(this)->recordErrors({r});
    throw ProviderError(r);
}

void Connection::requireWrite(const QString &statement) const {
    if (m_holder && mayWrite(statement))
        requireWrite();
}

void Connection::requireWrite(const CommandRequest &command) const {
    // A procedure may write anything; a table is only read.
    if (command.commandType == adCmdStoredProc)
        requireWrite();
    else if (command.commandType != adCmdTable && command.commandType != adCmdTableDirect)
        requireWrite(command.text);
}

namespace {
QString causeOf(const std::vector<ErrorRecord> &failure) {
    for (const ErrorRecord &r : failure)
        if (!r.description.isEmpty())
            return r.description;
    return {};
}
} // namespace

void Connection::noticeEndedTransaction(const std::vector<ErrorRecord> &failure) {
    // On a job's thread the engine is asked and settled there, and the
    // connection's levels change on the starting thread once the job has
    // ended (finishJob): they are that thread's alone.
    if (JobPrivate *job = jobOfThisThread()) {
        if (!job->inTransaction || job->transactionEnded ||
            !job->session->transactionEnded(failure))
            return;
        try {
            job->session->leaveEndedTransaction();
        } catch (const vb::VbError &) {
        }
        job->transactionEnded = true;
        job->endedCause = causeOf(failure);
        return;
    }
    if (m_transactionLevel == 0 || !m_session || !m_session->transactionEnded(failure))
        return;
    // The session is settled outside any transaction, so that what comes
    // next runs as the connection's users expect of level 0.
    try {
        m_session->leaveEndedTransaction();
    } catch (const vb::VbError &) {
    }
    endTransaction(causeOf(failure));
}

namespace {
Connection::TransactionWatcher &transactionWatcher() {
    static Connection::TransactionWatcher watcher;
    return watcher;
}
} // namespace

void Connection::setUserTransactionWatcher(TransactionWatcher watcher) {
    transactionWatcher() = std::move(watcher);
}

void Connection::setUserTransaction(bool open) {
    if (m_userTransaction == open)
        return;
    m_userTransaction = open;
    if (const TransactionWatcher &watcher = transactionWatcher())
        watcher(*this);
}

JobPtr Connection::EndUserTransactionJob(bool commit, std::function<void(std::exception_ptr)> done,
                                         const QObject *context) {
    const ConnectionPtr self = std::static_pointer_cast<Connection>(shared_from_this());
    const QString statement = commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
    return start(
        [self, statement] {
            self->call([&] {
                std::int64_t affected = -1;
                CommandRequest request;
                request.text = statement;
                (void)self->session().execute(request, affected);
            });
        },
        [self, done = std::move(done)](std::exception_ptr error) {
            if (done)
                done(error);
        },
        context, JobWrites);
}

void Connection::EndUserTransaction(bool commit) {
    call([&] {
        std::int64_t affected = -1;
        CommandRequest request;
        request.text = commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
        (void)session().execute(request, affected);
    });
    bool open = false;
    try {
        open = call([&] { return session().transactionOpen(); });
    } catch (const ProviderError &) {
    }
    setUserTransaction(open && m_transactionLevel == 0);
}

void Connection::endTransaction(const QString &cause) {
    m_endedSerial = m_transactionSerial;
    m_endedCause = cause;
    m_transactionLevel = 0;
    m_holder = nullptr;
}

} // namespace ado
