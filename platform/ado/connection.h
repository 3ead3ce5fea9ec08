#pragma once

#include "platform/ado/adoconstants.h"
#include "platform/ado/connectiongate.h"
#include "platform/ado/connectionstring.h"
#include "platform/ado/error.h"
#include "platform/ado/job.h"
#include "platform/ado/property.h"
#include "platform/ado/provider.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QObject;

namespace ado {

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;
struct JobPrivate;

// A connection to a data source through a provider. Its identity is also
// what brokers are kept by. Every provider failure reaches the caller as a
// run-time error with the provider's number and text, and stays readable
// in Errors until the next failure or Errors.Clear.
//
// While work runs on a connection. Work that may wait on an engine (a
// statement, an open, a save, a commit, a catalog read) runs as a job
// (start, and the job forms of the calls below): on a thread of its own,
// one job per thing the user does however many engine calls it makes, its
// end handed to the thread that started it as a continuation of that
// thread's event loop, so that no event loop runs inside another one. The
// connection keeps these promises, for every window alike:
//  - Cancel (of the connection or of the job) is always heard while the
//    job's work has not ended: asked before its thread has reached the
//    engine, the work does not start; while a statement runs, the engine is
//    asked to stop it from a thread of its own; between two engine calls,
//    the next one is not made. The job then ends with
//    adErrOperationCancelled and never as if it had run (a job that writes
//    and whose write the engine had made ends as it did). A save waiting
//    for a row another session holds, or for a SQLite file another
//    connection locked, is such a wait. A job started with JobOwnCancel (a
//    commit or rollback the user chose) is cancelled by its own handle and
//    by Close only.
//  - A server that does not answer: when the work has not ended
//    giveUpAfter() milliseconds after a cancel, the connection is given up.
//    It counts as lost (IsLost) with the cause givenUpText(), every call on
//    it fails at once with that cause, the job ends with it at once, and the
//    job's thread is left to end by itself (its session, statements and
//    rows go once it has, never under it). Reconnect makes a new connection
//    to the same source; recordsets opened before are opened again
//    (Requery) to use it. What was not committed is lost; a statement the
//    server had already taken may still be carried out when it answers.
//  - Close, of the connection or of a recordset whose job it is, cancels
//    the job and returns at once: the object is closed for its callers from
//    then on, and what the job's thread still uses goes only once it has
//    ended. Nothing waits for it, nor for a fetch thread inside an engine.
//  - Any other call on the connection, from any other thread than the
//    job's, is refused at once with adErrStillExecuting instead of waiting
//    for the job, moving to rows not read yet included; so is a second job,
//    and a call behind a fetch thread's long step that no longer gives way
//    (ConnectionGate). What a recordset only lets go of (a closed cursor)
//    waits for the job's end instead of being refused.
//  - The transaction is the engine's: a commit or rollback that did not
//    reach the engine (refused, cancelled before it started) changes
//    nothing and raises; a rollback the engine refuses gives that level up
//    (the engine no longer has it); only the engine's own end of a
//    transaction gives every level up (transactionSerial).
//  - whenIdle runs something once no job runs any more.
//  - Choosing another database (useDatabase) never reaches the engine: the
//    next call switches first, on its own thread, and fails if the engine
//    refuses; a job given up keeps the choice for the connection made again.
// The calls without a job (Execute, CommitTrans...) are kept for callers that
// may wait: tests, memory and file databases that answer at once. Made on
// the window's thread against a server that stops answering, they wait with
// it; nothing else of the connection does.
class Connection : public com::Object {
public:
    Connection();
    ~Connection() override;

    // Opens the data source named by the connection string (the argument,
    // or ConnectionString when it is empty): "Provider=SQLite;Data
    // Source=<file>". Raises 3705 when already open, 3706 for an unknown
    // provider, the provider's error when the source cannot be opened.
    void Open(const QString &connectionString = {}, const QString &userId = {},
              const QString &password = {}, int options = -1);
    void Close();

    // Runs a command; returns a forward-only, read-only recordset, closed
    // when the command gives no rows. recordsAffected gets the number of
    // rows changed (-1 when the command changes none).
    RecordsetPtr Execute(const QString &commandText, std::int32_t *recordsAffected = nullptr,
                         int options = -1);
    RecordsetPtr Execute(const QString &commandText, const std::vector<vb::Variant> &parameters,
                         std::int32_t *recordsAffected = nullptr, int options = -1);

    // Transactions nest; BeginTrans returns the new level. A commit or
    // rollback that does not reach the engine changes no level. A commit the
    // engine fails keeps the level; a rollback it fails gives that level up
    // (the engine no longer has it); every level goes when the engine ended
    // the transaction by itself (below).
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // The engine may end a transaction by itself: SQLite rolls it back
    // whole on a full disk or an I/O error, a server on a deadlock, and a
    // lost server takes it with it. A failed call that finds the
    // transaction gone gives up every level at once and keeps the failure as
    // the transaction's end, so that nothing goes on as if inside it (in
    // autocommit); Reconnect and Close end it the same way.
    //
    // Which outermost transaction is open: a new number for each, 0 when
    // none is. Whoever began one knows it still runs while the number stays.
    // On the thread of a job whose failure found the transaction ended by
    // the engine, it is 0 (and transactionLevel() too) from then on, so that
    // the job's work does not go on as if inside it; the connection takes
    // the end over as the job ends.
    std::uint64_t transactionSerial() const;
    // Why the transaction of that number ended without its own commit or
    // rollback (the engine's words); empty while it runs, or when it ended
    // by a commit or a rollback.
    QString transactionEndCause(std::uint64_t serial) const;

    // The engine holds a transaction that the connection did not begin (a
    // BEGIN or START TRANSACTION among the user's statements), as the end
    // of the last job that might write found it. What runs on the
    // connection meanwhile (a record saved in a grid too) joins it and
    // stays only once it is committed; Close rolls it back. Each change of
    // it is told to the watcher, on the thread the jobs end on.
    bool userTransactionOpen() const { return m_userTransaction; }
    using TransactionWatcher = std::function<void(Connection &)>;
    static void setUserTransactionWatcher(TransactionWatcher watcher);
    // Ends that transaction with the engine's COMMIT or ROLLBACK: as a job,
    // or here, waiting (for closing, once every question was answered).
    JobPtr EndUserTransactionJob(bool commit, std::function<void(std::exception_ptr)> done,
                                 const QObject *context = nullptr);
    void EndUserTransaction(bool commit);

    // One user may hold the open transaction as its own (the record copy):
    // the connection's other users still read, but whatever would write in
    // the transaction (a record saved or deleted, a statement that may
    // change data or the catalog, a transaction of their own) is refused
    // with the holder's reason, so that nothing of theirs joins it and goes
    // with its rollback. The holder acts inside a Holding of its own on
    // each thread it uses. The hold ends with release, or with the
    // transaction.
    void holdTransaction(const void *holder, const QString &reason);
    void releaseTransaction(const void *holder);
    bool transactionHeld() const { return m_holder != nullptr; }
    class Holding {
    public:
        explicit Holding(const void *holder);
        ~Holding();
        Holding(const Holding &) = delete;
        Holding &operator=(const Holding &) = delete;
    };
    // Raises the holder's refusal when another user holds the transaction;
    // with a statement, only when the statement may write.
    void requireWrite() const;
    void requireWrite(const QString &statement) const;
    void requireWrite(const CommandRequest &command) const;
    // Whether a statement (a command) may change data, the catalog or the
    // transaction: a job that runs it is a JobWrites job.
    static bool statementMayWrite(const QString &statement);
    static bool commandMayWrite(const CommandRequest &command);

    // A schema rowset as a static, read-only recordset. restrictions: an
    // array of values (Empty entries do not restrict), or Empty. The
    // provider's literals (adSchemaDBInfoLiterals, unrestricted) are read
    // once per session and kept: quoting a name never waits for the engine
    // while other work holds it.
    RecordsetPtr OpenSchema(int schema, const vb::Variant &restrictions = {},
                            const vb::Variant &schemaId = {});
    // Cancels the job that runs on the connection (Job::cancel); nothing
    // when none does, or when it is cancelled by its own handle only
    // (JobOwnCancel). Never waits; safe from any thread.
    void Cancel();

    // Jobs. start runs work on a thread of its own with the connection
    // reserved for it, and returns at once. The work uses the connection as
    // any caller does (call, session(), recordsets), with its failures kept
    // for the continuation. done(error) runs on the starting thread's event
    // loop once the job has ended (error null when it ran to its end), never
    // before start has returned; it is dropped (and the connection's part of
    // the ending done all the same) when the context is gone by then.
    // Raises adErrStillExecuting while a job runs on the connection. Without
    // an application object the work runs here, and done at once.
    using JobDone = std::function<void(std::exception_ptr)>;
    JobPtr start(std::function<void()> work, JobDone done, const QObject *context = nullptr,
                 int flags = JobReads);
    JobPtr start(std::function<void()> work, JobDone done, std::weak_ptr<const void> context,
                 int flags = JobReads);
    // The job that runs now, or null.
    JobPtr job() const;

    // The job forms of the calls above: the engine's part on the job's
    // thread, the connection's and the result's on the starting thread in
    // the continuation. ExecuteJob hands over the recordset Execute would
    // return (forward-only rows read up to the first); BeginTransJob the new
    // level.
    using RecordsetDone = std::function<void(std::exception_ptr, RecordsetPtr)>;
    JobPtr ExecuteJob(const QString &commandText, const std::vector<vb::Variant> &parameters,
                      RecordsetDone done, const QObject *context = nullptr, int options = -1);
    JobPtr OpenSchemaJob(int schema, const vb::Variant &restrictions, RecordsetDone done,
                         const QObject *context = nullptr);
    JobPtr BeginTransJob(std::function<void(std::exception_ptr, int)> done,
                         const QObject *context = nullptr);
    // moreFlags: JobOwnCancel, for an end the user chose.
    JobPtr CommitTransJob(JobDone done, const QObject *context = nullptr, int moreFlags = 0);
    JobPtr RollbackTransJob(JobDone done, const QObject *context = nullptr, int moreFlags = 0);

    // How long after a cancel a job that has not ended is given up (see
    // above), in milliseconds; by default defaultGiveUpAfter().
    int giveUpAfter() const { return m_giveUpAfter; }
    void setGiveUpAfter(int milliseconds) { m_giveUpAfter = std::max(0, milliseconds); }
    static int defaultGiveUpAfter();
    static void setDefaultGiveUpAfter(int milliseconds);
    // The cause a given-up connection fails with.
    static QString givenUpText();
    // Given up (see above) and not made again yet.
    bool IsGivenUp() const { return m_givenUp; }

    // Runs work as a job and returns once it has ended, running this
    // thread's event loop meanwhile; raises what the job ended with. Kept
    // only for the callers not yet moved onto start: an event loop inside
    // a handler lets one user action sit on the stack under another, and
    // this call goes once they have moved. Refused while a job runs; runs
    // the work here when called by the work itself. When the loop ends as
    // the program quits, the job is cancelled and left to end alone: the
    // work must not refer to the caller's frame then.
    void runInBackground(const std::function<void()> &work);
    // A job runs on this connection now (until its end has reached the
    // starting thread, also after a Close that cancelled it).
    bool runsInBackground() const { return m_background.load() > 0; }
    // A call from this thread would be refused now (adErrStillExecuting).
    bool refusesCalls() const { return gateOfThisThread()->refuses(); }
    // Raises adErrStillExecuting when a call from this thread is refused.
    void requireIdle() const;
    // Calls f on the thread of this connection's event loop once no work runs
    // in the background: at once when none runs, else once it has ended.
    void whenIdle(std::function<void()> f);

    QString ConnectionString() const;
    void setConnectionString(const QString &text);
    int Mode() const { return m_mode; }
    void setMode(int mode);
    int CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int location) { m_cursorLocation = location; }
    QString Provider() const;
    // Whether its provider reaches the engine over the network, where a call
    // waits as long as the server does not answer.
    bool OverNetwork() const;
    // A name that no registered provider answers to raises 3706.
    void setProvider(const QString &name);
    QString DefaultDatabase() const;
    // The server went away under the open connection, and every call fails
    // until it is made again; or its database file was moved or replaced,
    // and reads give the old file's rows while writes fail. Reconnect makes it again as it was
    // opened; the recordsets stay open and write on the new one, a transaction that was open is
    // gone.
    bool IsLost() const;
    // The database file a lost connection had opened, when it is lost
    // because the file at its path is another one now; empty otherwise.
    QString LostFile() const;
    void Reconnect();
    // Reconnect without waiting for the server: the connection is made again
    // on a thread of its own (a server that still does not answer holds that
    // thread, never the caller's), and done runs on the calling thread's
    // event loop once it is made or has failed (error null when made), not
    // when the context is gone by then. Asked again while one is under way,
    // done waits for that one. A Close, Open or Reconnect meanwhile wins:
    // what was made then is closed again.
    void ReconnectJob(JobDone done, const QObject *context = nullptr);
    // A ReconnectJob is under way.
    bool reconnecting() const { return !m_reconnectWaiting.empty(); }
    // Switches to another database of the server now, waiting for it.
    void setDefaultDatabase(const QString &name);
    // Chooses the database the connection works in without waiting for the
    // engine: DefaultDatabase answers it at once, and the next call that
    // reaches the engine switches to it first, on that call's thread (a
    // job's own for a job). A switch the engine refuses (no such database,
    // dropped since) fails that call with "Cannot switch to Database
    // "name"." and the engine's words, and the connection stays in the
    // database it was in. Made again after Reconnect. Raises at once where
    // the engine has no databases to switch between, and like any call
    // while a job runs.
    void useDatabase(const QString &name);
    int State() const { return m_session || m_givenUp ? adStateOpen : adStateClosed; }
    int IsolationLevel() const { return m_isolationLevel; }
    void setIsolationLevel(int level) { m_isolationLevel = level; }
    int CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    int ConnectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    QString Version() const { return QStringLiteral("2.8"); }
    ErrorsPtr Errors() const { return m_errors; }
    PropertiesPtr Properties() const { return m_properties; }

    QString typeName() const override { return QStringLiteral("Connection"); }
    // The members callable by name, for late-bound callers.
    const com::DispatchTable *dispatchTable() const override;

    // For the layer: the open session (raises 3709 when closed), running a
    // provider call with its failures recorded in Errors, and the
    // recordsets to close with the connection. The session is used inside
    // a call (or a ConnectionGate::Use of gate()), so that no fetch thread
    // uses it at the same time.
    Session &session() const;
    template <class F> decltype(auto) call(F &&f) {
        requireIdle();
        beforeEngineCall();
        ConnectionGate::Use use(gateOfThisThread().get());
        if (m_databaseSwitch.load(std::memory_order_acquire))
            switchDatabase();
        return recordingFailures(std::forward<F>(f));
    }
    // A check that asks nothing of the engine (whether the handle was given
    // up), its failure recorded as a call's is, without taking the handle:
    // on the window's thread a fetch thread's long read may hold it.
    template <class F> decltype(auto) check(F &&f) {
        requireIdle();
        return recordingFailures(std::forward<F>(f));
    }
    // The gate of the engine's handle this thread uses: a job's own (the
    // connection may have been given up and made again meanwhile).
    const std::shared_ptr<ConnectionGate> &gate() const { return gateOfThisThread(); }
    void recordErrors(const std::vector<ErrorRecord> &records);
    void attach(const RecordsetPtr &recordset);
    int transactionLevel() const;
    // Raises adErrOperationCancelled, with the records of the failure the
    // cancel caused after its own.
    [[noreturn]] void raiseCancelled(const std::exception_ptr &cause = nullptr);
    // On a job's thread: the engine made a write that stands, so that a
    // cancel is too late from now on and the job ends as it does.
    void jobWrote();

private:
    friend class Job;
    // Runs f; a provider's failure is kept in Errors, and a transaction the
    // engine ended with it is given up.
    template <class F> decltype(auto) recordingFailures(F &&f) {
        try {
            return std::forward<F>(f)();
        } catch (const ProviderError &e) {
            recordErrors(e.records());
            noticeEndedTransaction(e.records());
            throw;
        }
    }
    void resetProperties();
    // After a failure: a transaction the engine ended is given up (see
    // transactionSerial); on a job's thread, noted for its continuation.
    void noticeEndedTransaction(const std::vector<ErrorRecord> &failure);
    void endTransaction(const QString &cause);
    void setUserTransaction(bool open);
    // The engine left the given level (its commit or rollback): the
    // connection leaves it too, unless something else ended it meanwhile.
    void leaveLevel(int level);
    // This connection's job when the calling thread runs it, else null.
    JobPrivate *jobOfThisThread() const;
    const std::shared_ptr<ConnectionGate> &gateOfThisThread() const;
    // On a job's thread: the next engine call is not made once the job was
    // cancelled.
    void beforeEngineCall() const;
    // Before an engine call: the switch useDatabase asked for, when one
    // waits. Raises the refusal, the database then staying as it was.
    void switchDatabase();
    // The connection has a new session (Open, Reconnect): a database chosen
    // before is made its own by the next call.
    void databaseAfterNewSession();
    JobPtr startJob(std::function<void()> work, JobDone done, std::function<bool()> alive,
                    int flags);
    // The job's part on its thread; its end on the starting thread.
    void runJob(const JobPtr &job);
    void finishJob(const JobPtr &job);
    // The job did not end giveUpAfter() after its cancel: see GivenUpText.
    void giveUp(const JobPtr &job);
    void armGiveUp(const JobPtr &job);
    // Once a job has ended: the calls waiting for an idle connection.
    void workEnded();

    std::shared_ptr<ConnectionGate> m_gate = std::make_shared<ConnectionGate>();
    std::shared_ptr<Session> m_session;
    // Given up while a job's thread still used the engine (giveUp): open
    // for its callers, lost, every call failing with m_lostCause until
    // Reconnect opens a new session with what the first was opened with
    // (kept in memory only: it holds the password).
    bool m_givenUp = false;
    QString m_lostCause;
    ado::ConnectionString m_openedWith;
    // Counts the sessions the connection had: a ReconnectJob takes the
    // session it made only while the count is the one it began with.
    std::atomic<std::uint64_t> m_sessionSerial = 0;
    // The provider's literals as read for the session of that serial.
    struct KeptLiterals {
        std::uint64_t serial = 0;
        std::vector<ColumnInfo> columns;
        std::vector<Row> rows;
    };
    std::mutex m_literalsMutex;
    std::optional<KeptLiterals> m_literals;
    std::vector<JobDone> m_reconnectWaiting;
    // The database chosen last (empty: none since Open), made the engine's
    // again after a Reconnect. Read and written by the window's thread and
    // a job's, under the mutex; m_databaseSwitch says that the switch to it
    // waits for the next engine call, m_databaseChoice counts the choices
    // (a switch made or refused settles the choice it was made for only).
    mutable std::mutex m_databaseMutex;
    QString m_database;
    std::uint64_t m_databaseChoice = 0;
    std::atomic<bool> m_databaseSwitch{false};
    int m_giveUpAfter = defaultGiveUpAfter();
    ado::ConnectionString m_connectionString;
    int m_mode = adModeUnknown;
    int m_cursorLocation = adUseServer;
    int m_isolationLevel = adXactCursorStability;
    int m_commandTimeout = 30;
    int m_connectionTimeout = 15;
    int m_transactionLevel = 0;
    std::uint64_t m_transactionSerial = 0; // the last outermost transaction begun
    std::uint64_t m_endedSerial = 0;       // the last one the engine ended
    QString m_endedCause;
    bool m_userTransaction = false;
    const void *m_holder = nullptr;
    QString m_holdReason;
    ErrorsPtr m_errors;
    PropertiesPtr m_properties;
    std::vector<std::weak_ptr<Recordset>> m_recordsets;
    std::atomic<int> m_background{0};
    // Event loops of runInBackground on this thread's stack.
    int m_loops = 0;
    // The job that runs (read by Cancel from any thread), and the calls
    // waiting for its end.
    mutable std::mutex m_workMutex;
    JobPtr m_job;
    std::vector<std::function<void()>> m_whenIdle;
};

using ConnectionPtr = std::shared_ptr<Connection>;

} // namespace ado
