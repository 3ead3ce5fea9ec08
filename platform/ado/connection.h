#pragma once

#include "platform/ado/adoconstants.h"
#include "platform/ado/connectiongate.h"
#include "platform/ado/connectionstring.h"
#include "platform/ado/error.h"
#include "platform/ado/property.h"
#include "platform/ado/provider.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ado {

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

// A connection to a data source through a provider. Its identity is also
// what brokers are kept by. Every provider failure reaches the caller as a
// run-time error with the provider's number and text, and stays readable
// in Errors until the next failure or Errors.Clear.
//
// While work runs on a connection. Long work (runInBackground: a statement
// opened with adAsyncExecute, a Requery with it) runs on a thread of its
// own while the calling thread's event loop goes on, so that the user may
// do anything meanwhile. The connection itself keeps these promises, for
// every window alike:
//  - Cancel is always heard. Asked before the work's thread has reached the
//    engine, the work does not start; asked while it runs, the engine stops
//    its statement. Either way the work raises adErrOperationCancelled and
//    never returns as if it had run (a cancel that comes only once the
//    engine has ended the work's last statement is too late to stop
//    anything: the work then ends as it did).
//  - Close, of the connection or of a recordset whose open or requery is
//    the work, cancels the work and returns at once: the object is closed
//    for its callers from then on, and what the work's thread still uses
//    (its statement, the recordset's rows, the engine's connection) is let
//    go only once the work has ended. Nothing waits without limit for it.
//  - Any other call on the connection, from any other thread than the
//    work's, is refused at once with adErrStillExecuting instead of waiting for the work; so is a
//    second runInBackground: no event loop for this connection runs inside another one. What a
//    recordset only lets go of (a closed cursor) waits for the work's end
//    instead of being refused.
//  - whenIdle runs something once no work runs any more.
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

    // Transactions nest; BeginTrans returns the new level.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // A schema rowset as a static, read-only recordset. restrictions: an
    // array of values (Empty entries do not restrict), or Empty.
    RecordsetPtr OpenSchema(int schema, const vb::Variant &restrictions = {},
                            const vb::Variant &schemaId = {});
    // Stops the work that runs in the background (below): not started yet,
    // it never starts; running, its statement stops on the engine, and what
    // the statement had begun is undone by the engine. The work then
    // raises adErrOperationCancelled. Never waits; safe from any thread.
    // Does nothing when no such work runs.
    void Cancel();
    // Runs work (which uses the connection as any caller does) on a thread
    // of its own while this thread's event loop goes on, and returns when
    // it ends, raising what it raised; Cancel makes it raise
    // adErrOperationCancelled. Meanwhile every other use of the connection
    // is refused (see above), and so is this call while work runs already.
    // Runs the work here when called by the work itself, when this thread
    // is inside a use of the connection already, or when no event loop can
    // run.
    void runInBackground(const std::function<void()> &work);
    // Work runs in the background on this connection now (until its thread
    // has ended, also after a Close that cancelled it).
    bool runsInBackground() const { return m_background.load() > 0; }
    // A call from this thread would be refused now (adErrStillExecuting).
    bool refusesCalls() const { return m_gate->refuses(); }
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
    // A name that no registered provider answers to raises 3706.
    void setProvider(const QString &name);
    QString DefaultDatabase() const;
    // The server went away under the open connection: every call fails
    // until it is made again. Reconnect makes it again as it was opened; the
    // recordsets stay open and write on the new one, a transaction that was
    // open is gone.
    bool IsLost() const;
    void Reconnect();
    void setDefaultDatabase(const QString &name);
    int State() const { return m_session ? adStateOpen : adStateClosed; }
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
        ConnectionGate::Use use(m_gate.get());
        try {
            return std::forward<F>(f)();
        } catch (const ProviderError &e) {
            recordErrors(e.records());
            throw;
        }
    }
    const std::shared_ptr<ConnectionGate> &gate() const { return m_gate; }
    void recordErrors(const std::vector<ErrorRecord> &records);
    void attach(const RecordsetPtr &recordset);
    int transactionLevel() const { return m_transactionLevel; }

private:
    void resetProperties();
    // The work's part of runInBackground, on the thread that runs it.
    void runWork(const std::function<void()> &work, bool reserved);
    [[noreturn]] void raiseCancelled();
    // Once the work's thread has ended: the close left for then, and the
    // calls waiting for an idle connection.
    void workEnded();

    std::shared_ptr<ConnectionGate> m_gate = std::make_shared<ConnectionGate>();
    std::unique_ptr<Session> m_session;
    ado::ConnectionString m_connectionString;
    int m_mode = adModeUnknown;
    int m_cursorLocation = adUseServer;
    int m_isolationLevel = adXactCursorStability;
    int m_commandTimeout = 30;
    int m_connectionTimeout = 15;
    int m_transactionLevel = 0;
    ErrorsPtr m_errors;
    PropertiesPtr m_properties;
    std::vector<std::weak_ptr<Recordset>> m_recordsets;
    std::atomic<int> m_background{0};
    // Event loops of runInBackground on this thread's stack.
    int m_loops = 0;
    std::atomic<bool> m_cancelRequested{false};
    // The session the work in the background uses: the open one, or the one
    // a Close took away meanwhile, closed once the work has ended.
    mutable std::mutex m_workMutex;
    Session *m_working = nullptr;
    std::shared_ptr<Session> m_retired;
    std::vector<std::function<void()>> m_whenIdle;
};

using ConnectionPtr = std::shared_ptr<Connection>;

} // namespace ado
