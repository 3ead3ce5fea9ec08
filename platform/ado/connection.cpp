#include "platform/ado/connection.h"

#include "platform/ado/recordset.h"
#include "platform/vb/err.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <thread>

namespace ado {

namespace {
const QString ProviderKey = QStringLiteral("Provider");
} // namespace

Connection::Connection()
    : m_errors(std::make_shared<ado::Errors>()), m_properties(std::make_shared<ado::Properties>()) {
    resetProperties();
}

Connection::~Connection() {
    m_gate->closeFetchers();
    if (m_session)
        m_session->close();
}

void Connection::Cancel() {
    if (m_background.load() == 0)
        return;
    // Heard also before the work has reached the engine: it then does not
    // start (runWork).
    m_cancelRequested = true;
    std::lock_guard lock(m_workMutex);
    if (m_working)
        m_working->cancel();
}

void Connection::requireIdle() const {
    if (m_gate->refuses())
        vb::raiseError(adErrStillExecuting, adoErrorText(adErrStillExecuting),
                       QStringLiteral("ADODB.Connection"));
}

void Connection::raiseCancelled() {
    const ErrorRecord r{adErrOperationCancelled,
                        adoErrorText(adErrOperationCancelled),
                        QStringLiteral("ADODB.Connection"),
                        0,
                        QString(),
                        {},
                        0};
    recordErrors({r});
    throw ProviderError(r);
}

void Connection::runWork(const std::function<void()> &work, bool reserved) {
    if (reserved)
        m_gate->workStarts();
    ConnectionGate::Use use(m_gate.get());
    struct End {
        Connection &c;
        bool reserved;
        ~End() {
            if (!reserved)
                return;
            {
                std::lock_guard lock(c.m_workMutex);
                c.m_working = nullptr;
            }
            // What was let go of meanwhile (a Close's session among it) goes
            // now, while this thread still holds the engine.
            c.m_gate->workEnds();
        }
    } end{*this, reserved};
    Session *session = nullptr;
    {
        std::lock_guard lock(m_workMutex);
        session = m_working;
    }
    if (!session)
        raiseAdoError(adErrInvalidConnection);
    session->beginCancellable();
    struct Stop {
        Session &s;
        ~Stop() { s.endCancellable(); }
    } stop{*session};
    // Asked before the engine was reached (also while this thread waited
    // for the gate): the work does not start.
    if (m_cancelRequested.load())
        raiseCancelled();
    try {
        work();
    } catch (const ProviderError &e) {
        recordErrors(e.records());
        throw;
    }
}

void Connection::runInBackground(const std::function<void()> &work) {
    // The work itself runs more work: here, as part of it.
    if (m_gate->reserved() && !m_gate->refuses()) {
        work();
        return;
    }
    requireIdle();
    // An event loop of this connection below on the stack: one inside it
    // would have to end first, and the one below could not end before.
    if (m_loops > 0)
        vb::raiseError(adErrStillExecuting, adoErrorText(adErrStillExecuting),
                       QStringLiteral("ADODB.Connection"));
    Session &working = session();
    {
        std::lock_guard lock(m_workMutex);
        m_working = &working;
        m_cancelRequested = false;
        ++m_background;
    }
    const bool here = !QCoreApplication::instance() || m_gate->usedByThisThread();
    if (here) {
        struct Done {
            Connection &c;
            ~Done() {
                std::lock_guard lock(c.m_workMutex);
                c.m_working = nullptr;
                --c.m_background;
            }
        } done{*this};
        try {
            runWork(work, false);
        } catch (...) {
            if (m_cancelRequested.exchange(false))
                raiseCancelled();
            throw;
        }
        m_cancelRequested = false;
        return;
    }
    // The worker keeps the connection while it runs, whatever the event loop
    // does with it meanwhile; the calls waiting for the connection's idle
    // time are told once it has ended, by whichever event loop runs then.
    const ConnectionPtr keep = std::static_pointer_cast<Connection>(shared_from_this());
    m_gate->reserve();
    std::atomic<bool> finished{false};
    std::exception_ptr error;
    QEventLoop loop;
    ++m_loops;
    std::thread worker([&, keep] {
        try {
            runWork(work, true);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(m_workMutex);
            --m_background;
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [keep] { keep->workEnded(); }, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the program quits: the work then has no one
    // left to wait for it.
    if (!finished.load())
        Cancel();
    worker.join();
    --m_loops;
    const bool cancelled = m_cancelRequested.exchange(false);
    if (!error)
        return;
    if (cancelled)
        raiseCancelled();
    std::rethrow_exception(error);
}

void Connection::whenIdle(std::function<void()> f) {
    {
        std::lock_guard lock(m_workMutex);
        if (m_background.load() > 0) {
            m_whenIdle.push_back(std::move(f));
            return;
        }
    }
    f();
}

void Connection::workEnded() {
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(m_workMutex);
        if (m_background.load() > 0)
            return;
        waiting.swap(m_whenIdle);
    }
    for (const std::function<void()> &f : waiting)
        f();
}

void Connection::resetProperties() {
    m_properties = std::make_shared<ado::Properties>();
    m_properties->set(QStringLiteral("Prompt"), std::int32_t(4), true);
    m_properties->set(QStringLiteral("Data Source"),
                      m_connectionString.value(QStringLiteral("Data Source")), true,
                      [this](const vb::Variant &v) {
                          if (v.isString())
                              m_connectionString.set(QStringLiteral("Data Source"), v.stringRef());
                      });
    m_properties->set(QStringLiteral("Extended Properties"),
                      m_connectionString.value(QStringLiteral("Extended Properties")), true,
                      [this](const vb::Variant &v) {
                          if (v.isString())
                              m_connectionString.set(QStringLiteral("Extended Properties"),
                                                     v.stringRef());
                      });
}

Session &Connection::session() const {
    // The work in the background uses its own session, also once a Close
    // has taken it from everyone else.
    if (m_gate->reserved() && !m_gate->refuses()) {
        std::lock_guard lock(m_workMutex);
        if (m_working)
            return *m_working;
    }
    if (!m_session)
        raiseAdoError(adErrInvalidConnection);
    return *m_session;
}

void Connection::recordErrors(const std::vector<ErrorRecord> &records) {
    m_errors->Clear();
    for (const ErrorRecord &r : records)
        m_errors->append(r);
}

void Connection::attach(const RecordsetPtr &recordset) {
    std::erase_if(m_recordsets, [](const std::weak_ptr<Recordset> &w) { return w.expired(); });
    m_recordsets.push_back(recordset);
}

QString Connection::ConnectionString() const {
    return m_connectionString.toString();
}

void Connection::setConnectionString(const QString &text) {
    if (m_session)
        raiseAdoError(adErrObjectOpen);
    m_connectionString = ado::ConnectionString(text);
    resetProperties();
}

void Connection::setMode(int mode) {
    if (m_session)
        raiseAdoError(adErrObjectOpen);
    m_mode = mode;
}

QString Connection::Provider() const {
    return m_connectionString.value(ProviderKey, defaultProviderName());
}

void Connection::setProvider(const QString &name) {
    if (m_session)
        raiseAdoError(adErrObjectOpen);
    // A name no provider answers to is refused now, not at Open, and the
    // provider chosen before stays.
    if (!findProvider(name))
        raiseAdoError(adErrProviderNotFound);
    m_connectionString.set(ProviderKey, name);
}

QString Connection::DefaultDatabase() const {
    if (!m_session)
        return {};
    requireIdle();
    // The engine is asked on its handle, which a fetch thread may be using.
    ConnectionGate::Use use(m_gate.get());
    return m_session->defaultDatabase();
}

void Connection::setDefaultDatabase(const QString &name) {
    call([&] { session().setDefaultDatabase(name); });
}

void Connection::Open(const QString &connectionString, const QString &userId,
                      const QString &password, int) {
    if (m_session)
        raiseAdoError(adErrObjectOpen);
    ado::ConnectionString options =
        connectionString.isEmpty() ? m_connectionString : ado::ConnectionString(connectionString);
    if (!userId.isEmpty())
        options.set(QStringLiteral("User ID"), userId);
    if (!password.isEmpty())
        options.set(QStringLiteral("Password"), password);
    const QString providerName = options.value(ProviderKey, defaultProviderName());
    const ProviderPtr provider = findProvider(providerName);
    if (!provider) {
        const ErrorRecord r{adErrProviderNotFound,
                            adoErrorText(adErrProviderNotFound),
                            QStringLiteral("ADODB.Connection"),
                            0,
                            QString(),
                            {},
                            0};
        recordErrors({r});
        throw ProviderError(r);
    }
    std::unique_ptr<Session> opened = call([&] { return provider->open(options, m_mode); });
    m_session = std::move(opened);
    m_gate->open();
    if (!options.contains(ProviderKey)) {
        ado::ConnectionString complete;
        complete.set(ProviderKey, provider->name());
        for (const auto &p : options.pairs())
            complete.set(p.first, p.second);
        options = complete;
    }
    m_connectionString = options;
    if (m_session->readOnly())
        m_mode = adModeRead;
    else if (m_mode == adModeUnknown)
        m_mode = adModeShareDenyNone | adModeReadWrite;
    m_transactionLevel = 0;
    m_properties = std::make_shared<ado::Properties>();
    for (const ProviderProperty &p : m_session->properties()) {
        const QString name = p.name;
        m_properties->set(p.name, p.value, p.writable, [this, name](const vb::Variant &v) {
            call([&] { this->session().setProperty(name, v); });
        });
    }
    if (options.contains(QStringLiteral("Data Source")))
        if (auto p = m_properties->find(QStringLiteral("Data Source")))
            m_connectionString.set(QStringLiteral("Data Source"),
                                   p->Value().isString() ? p->Value().stringRef() : QString());
}

bool Connection::IsLost() const {
    return m_session && m_session->lost();
}

void Connection::Reconnect() {
    call([&] { session().reconnect(); });
    m_transactionLevel = 0;
}

void Connection::Close() {
    if (!m_session)
        raiseAdoError(adErrObjectClosed);
    const bool working = m_gate->refuses();
    Cancel();
    // From here on the connection is closed for its callers; while work
    // runs, its session stays with the work until it has ended.
    std::shared_ptr<Session> closing;
    {
        std::lock_guard lock(m_workMutex);
        closing = std::move(m_session);
    }
    const auto recordsets = m_recordsets;
    m_recordsets.clear();
    for (const auto &w : recordsets)
        if (RecordsetPtr r = w.lock())
            if (r->State() != adStateClosed)
                r->Close();
    // Clones keep their rows after the connection closes, not its use.
    m_gate->closeFetchers();
    m_transactionLevel = 0;
    resetProperties();
    // A statement running in the background is stopped, and the engine's
    // connection closes only once its thread has left it: at once when no
    // work runs, else when the work has ended, without waiting for it here.
    if (!working)
        Cancel();
    m_gate->whenFree([closing] { closing->close(); });
}

RecordsetPtr Connection::Execute(const QString &commandText, std::int32_t *recordsAffected,
                                 int options) {
    return Execute(commandText, {}, recordsAffected, options);
}

RecordsetPtr Connection::Execute(const QString &commandText,
                                 const std::vector<vb::Variant> &parameters,
                                 std::int32_t *recordsAffected, int options) {
    CommandRequest request;
    request.text = commandText;
    request.parameters = parameters;
    const int type = options < 0 ? adCmdUnknown : (options & 0x20F);
    request.commandType = type == 0 ? adCmdUnknown : type;
    if (request.commandType == adCmdUnknown)
        request.commandType = adCmdText;
    std::int64_t affected = -1;
    RowsetPtr rows = call([&] { return session().execute(request, affected); });
    if (recordsAffected)
        *recordsAffected = std::int32_t(affected);
    auto recordset = Recordset::create();
    if (rows && !(options >= 0 && (options & adExecuteNoRecords))) {
        // A client-side connection hands out static rows held on the client.
        const bool client = m_cursorLocation == adUseClient;
        recordset->openOnRowset(std::move(rows),
                                std::static_pointer_cast<Connection>(shared_from_this()),
                                commandText, client ? adOpenStatic : adOpenForwardOnly,
                                adLockReadOnly, client ? adUseClient : adUseServer);
    }
    return recordset;
}

int Connection::BeginTrans() {
    call([&] { session().beginTransaction(m_transactionLevel + 1); });
    return ++m_transactionLevel;
}

void Connection::CommitTrans() {
    if (m_transactionLevel == 0)
        call([&] {
            raiseProviderError(hr::XACT_E_NOTRANSACTION,
                               QStringLiteral("No transaction is active."),
                               QStringLiteral("SQLite"));
        });
    call([&] { session().commitTransaction(m_transactionLevel); });
    --m_transactionLevel;
}

void Connection::RollbackTrans() {
    if (m_transactionLevel == 0)
        call([&] {
            raiseProviderError(hr::XACT_E_NOTRANSACTION,
                               QStringLiteral("No transaction is active."),
                               QStringLiteral("SQLite"));
        });
    // The level is given up even when the engine refuses the rollback: an
    // engine that already ended the transaction on an error (its savepoints
    // with it) would otherwise keep every later rollback on a level it has
    // not, and the connection in a transaction that never ends.
    const int level = m_transactionLevel--;
    call([&] { session().rollbackTransaction(level); });
}

RecordsetPtr Connection::OpenSchema(int schema, const vb::Variant &restrictions,
                                    const vb::Variant &) {
    std::vector<vb::Variant> list;
    if (restrictions.isArray())
        for (std::int32_t i = restrictions.lBound(); i <= restrictions.uBound(); ++i)
            list.push_back(restrictions.at(i));
    RowsetPtr rows = call([&] { return session().schema(schema, list); });
    auto recordset = Recordset::create();
    recordset->openOnRowset(std::move(rows),
                            std::static_pointer_cast<Connection>(shared_from_this()), QString(),
                            adOpenStatic, adLockReadOnly, adUseClient);
    return recordset;
}

} // namespace ado
