// The job forms of the connection's calls: the engine's part on the job's
// thread, the connection's state and the result made on the starting thread
// once the job has ended.
#include "platform/ado/connection.h"
#include "platform/ado/connection_p.h"

#include "platform/ado/recordset.h"

#include <QPointer>

#include <atomic>

namespace ado {

namespace {

// Each call gathers what it needs on the calling thread and gives start() two closures: the work,
// which reaches the engine through call(), and a continuation that receives the error, if there
// was one. Rows pass between them in a shared structure that the continuation reads only when
// there is no error, because a give-up can run it while the work is still busy. The caller's
// context is not passed to start() but tested just before done, so the connection's own
// bookkeeping happens even when the caller is gone.
std::function<bool()> callerAlive(const QObject *context) {
    if (!context)
        return {};
    return [guard = QPointer<const QObject>(context)] { return !guard.isNull(); };
}

} // namespace

// Every command runs as JobWrites, a SELECT too. A cancel heard late therefore does not turn work
// that succeeded into a failure, and runJob() asks the session afterwards whether the text left a
// transaction open.
JobPtr Connection::ExecuteJob(const QString &commandText,
                              const std::vector<vb::Variant> &parameters, RecordsetDone done,
                              const QObject *context, int options) {
    const CommandRequest request = commandRequest(commandText, parameters, options);
    requireWrite(commandText);
    // A negative options value counts as no flags at all: -1 has every bit set, so the mask alone
    // would find adExecuteNoRecords in it and drop the rows.
    const bool wantsRows = !(options >= 0 && (options & adExecuteNoRecords));
    // A client-side connection hands out static rows held on the client.
    const bool client = m_cursorLocation == adUseClient;
    Recordset::StoreSettings settings;
    // The connection must already be owned by a shared_ptr. The copies in both closures keep it
    // alive until the job is done with it.
    settings.connection = std::static_pointer_cast<Connection>(shared_from_this());
    settings.cursorType = client ? adOpenStatic : adOpenForwardOnly;
    settings.cursorLocation = client ? adUseClient : adUseServer;
    struct Outcome {
        std::int64_t affected = -1;
        Recordset::Prepared prepared;
    };
    const auto out = std::make_shared<Outcome>();
    const ConnectionPtr self = settings.connection;
    const std::function<bool()> alive = callerAlive(context);
    return start(
        [out, request, settings, wantsRows] {
            const ConnectionPtr &c = settings.connection;
            RowsetPtr rows = c->call([&] { return c->session().execute(request, out->affected); });
            // Without rows, or when none are wanted, prepared.store stays unset and the
            // continuation leaves the recordset unopened.
            if (rows && wantsRows)
                out->prepared = Recordset::prepareRows(settings, std::move(rows));
        },
        [out, self, commandText, settings, done = std::move(done),
         alive](std::exception_ptr error) {
            RecordsetPtr recordset;
            if (!error) {
                // Success hands over a recordset object even for a statement without rows; done
                // gets a null pointer only with an error.
                recordset = Recordset::create();
                if (out->prepared.store)
                    recordset->openOnPrepared(std::move(out->prepared), self, commandText,
                                              settings.cursorType, adLockReadOnly,
                                              settings.cursorLocation);
            }
            if (done && (!alive || alive()))
                done(error, recordset);
        },
        static_cast<const QObject *>(nullptr), JobWrites);
}

// The rows are static and client-side whatever the connection's cursor location. As a JobReads job
// it ends cancelled if a cancel was heard in time, even when the work itself succeeded.
JobPtr Connection::OpenSchemaJob(int schema, const vb::Variant &restrictions, RecordsetDone done,
                                 const QObject *context) {
    std::vector<vb::Variant> list;
    // Both bounds are inclusive, so 0 to 2 gives three restrictions. A value that is no array
    // leaves the list empty.
    if (restrictions.isArray())
        for (std::int32_t i = restrictions.lBound(); i <= restrictions.uBound(); ++i)
            list.push_back(restrictions.at(i));
    Recordset::StoreSettings settings;
    settings.connection = std::static_pointer_cast<Connection>(shared_from_this());
    settings.cursorType = adOpenStatic;
    settings.cursorLocation = adUseClient;
    const auto prepared = std::make_shared<Recordset::Prepared>();
    const ConnectionPtr self = settings.connection;
    const std::function<bool()> alive = callerAlive(context);
    return start(
        [prepared, schema, list, settings] {
            const ConnectionPtr &c = settings.connection;
            RowsetPtr rows = c->call([&] { return c->session().schema(schema, list); });
            *prepared = Recordset::prepareRows(settings, std::move(rows));
        },
        [prepared, self, done = std::move(done), alive](std::exception_ptr error) {
            RecordsetPtr recordset;
            if (!error) {
                recordset = Recordset::create();
                recordset->openOnPrepared(std::move(*prepared), self, QString(), adOpenStatic,
                                          adLockReadOnly, adUseClient);
            }
            if (done && (!alive || alive()))
                done(error, recordset);
        },
        static_cast<const QObject *>(nullptr), JobReads);
}

JobPtr Connection::BeginTransJob(std::function<void(std::exception_ptr, int)> done,
                                 const QObject *context) {
    requireWrite();
    // The level being opened, 1 when none is open. The member itself moves only in the
    // continuation, after the engine has succeeded.
    const int level = m_transactionLevel + 1;
    const ConnectionPtr self = std::static_pointer_cast<Connection>(shared_from_this());
    const std::function<bool()> alive = callerAlive(context);
    const std::uint64_t serial = m_transactionSerial;
    return start(
        [self, level] {
            self->call([&] { self->session().beginTransaction(level); });
            // Reached only if the engine call did not throw. From here Job::cancel() returns
            // false, as there is nothing left to prevent.
            self->jobWrote();
        },
        [self, level, serial, done = std::move(done), alive](std::exception_ptr error) {
            // The level the engine is at now, unless the connection was
            // closed meanwhile (its transaction went with it).
            if (!error && self->State() == adStateOpen && self->m_transactionLevel == level - 1 &&
                self->m_transactionSerial == serial) {
                // The serial moves only with the outermost level: from level 0 and serial 4 to
                // level 1 and serial 5, then to level 2 still with 5. A continuation holding an
                // older serial so leaves a later transaction alone.
                if (self->m_transactionLevel == 0)
                    ++self->m_transactionSerial;
                ++self->m_transactionLevel;
            }
            if (done && (!alive || alive()))
                done(error, error ? 0 : self->m_transactionLevel);
        },
        static_cast<const QObject *>(nullptr), JobWrites);
}

// moreFlags can add to JobWrites but not remove it. With JobOwnCancel, Connection::Cancel() passes
// the job by, while cancel() on its handle still works.
JobPtr Connection::CommitTransJob(JobDone done, const QObject *context, int moreFlags) {
    requireWrite();
    if (m_transactionLevel == 0)
        call(raiseNoTransaction);
    // Copied now, so that the job's thread does not read a member that the starting thread may
    // change meanwhile.
    const int level = m_transactionLevel;
    const std::uint64_t serial = m_transactionSerial;
    const ConnectionPtr self = std::static_pointer_cast<Connection>(shared_from_this());
    const std::function<bool()> alive = callerAlive(context);
    return start(
        [self, level] {
            self->call([&] { self->session().commitTransaction(level); });
            self->jobWrote();
        },
        [self, level, serial, done = std::move(done), alive](std::exception_ptr error) {
            // Only what reached the engine and ended there changes the
            // levels (an engine that ended the transaction by itself is
            // taken over with the job's failure).
            if (!error && self->m_transactionSerial == serial)
                self->leaveLevel(level);
            if (done && (!alive || alive()))
                done(error);
        },
        static_cast<const QObject *>(nullptr), JobWrites | moreFlags);
}

JobPtr Connection::RollbackTransJob(JobDone done, const QObject *context, int moreFlags) {
    requireWrite();
    if (m_transactionLevel == 0)
        call(raiseNoTransaction);
    const int level = m_transactionLevel;
    const std::uint64_t serial = m_transactionSerial;
    const ConnectionPtr self = std::static_pointer_cast<Connection>(shared_from_this());
    // Atomic because a give-up runs the continuation on the starting thread while the job's thread
    // may still be in the work.
    const std::function<bool()> alive = callerAlive(context);
    // Whether the engine was asked (RollbackTrans says why that counts).
    const auto reached = std::make_shared<std::atomic<bool>>(false);
    return start(
        [self, level, reached] {
            // The flag is set inside the lambda and before the rollback: it stays false if call()
            // throws without running the lambda, and is true even if the rollback itself fails.
            self->call([&] {
                *reached = true;
                self->session().rollbackTransaction(level);
            });
            self->jobWrote();
        },
        [self, level, serial, reached, done = std::move(done), alive](std::exception_ptr error) {
            // Unlike a commit, a failed rollback leaves the level too, provided the engine was
            // asked. A job cancelled before its work began has reached still false, so the level
            // is kept.
            if ((!error || *reached) && self->m_transactionSerial == serial)
                self->leaveLevel(level);
            if (done && (!alive || alive()))
                done(error);
        },
        static_cast<const QObject *>(nullptr), JobWrites | moreFlags);
}

} // namespace ado
