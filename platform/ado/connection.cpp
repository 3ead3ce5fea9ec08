#include "platform/ado/connection.h"

#include "platform/ado/memoryrowset.h"
#include "platform/ado/recordset.h"
#include "platform/vb/err.h"

#include "platform/ado/connection_p.h"
#include "platform/ado/job_p.h"

namespace ado {

namespace {
const QString ProviderKey = QStringLiteral("Provider");

// On a job's thread, before the connection's levels change after an engine
// call: the job's lock, held while they change. A job given up meanwhile
// (its server did not answer in time) changes nothing: the give-up ended
// the connection's transaction and made it lost, under the same lock.
std::unique_lock<std::mutex> settlingLock(JobPrivate *job) {
    if (!job)
        return {};
    std::unique_lock lock(job->mutex);
    if (job->phase == JobPrivate::Phase::GivenUp)
        throw ProviderError(ErrorRecord{hr::E_FAIL,
                                        Connection::givenUpText(),
                                        QStringLiteral("ADODB.Connection"),
                                        0,
                                        QStringLiteral("08S01"),
                                        {},
                                        0});
    return lock;
}
} // namespace

Connection::Connection()
    : m_errors(std::make_shared<ado::Errors>()), m_properties(std::make_shared<ado::Properties>()) {
    resetProperties();
}

Connection::~Connection() {
    // No job runs (its thread holds the connection); a fetch thread may
    // still be inside the engine: the engine's connection goes once it has
    // let go of it.
    m_gate->closeFetchers();
    if (m_session)
        m_gate->whenFree([session = m_session] { session->close(); });
}

void Connection::requireIdle() const {
    if (gateOfThisThread()->refuses())
        vb::raiseError(adErrStillExecuting, adoErrorText(adErrStillExecuting),
                       QStringLiteral("ADODB.Connection"));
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
    // A job uses its own session, also once a Close has taken it from
    // everyone else or the connection was given up.
    if (JobPrivate *job = jobOfThisThread())
        return *job->session;
    if (!m_session) {
        if (m_givenUp)
            throw ProviderError(ErrorRecord{hr::E_FAIL,
                                            m_lostCause,
                                            QStringLiteral("ADODB.Connection"),
                                            0,
                                            QStringLiteral("08S01"),
                                            {},
                                            0});
        raiseAdoError(adErrInvalidConnection);
    }
    return *m_session;
}

void Connection::recordErrors(const std::vector<ErrorRecord> &records) {
    // A job's failures are the connection's once the job has ended, on the
    // thread that reads them.
    if (JobPrivate *job = jobOfThisThread()) {
        job->errors = records;
        job->errorsRecorded = true;
        return;
    }
    m_errors->Clear();
    for (const ErrorRecord &r : records)
        m_errors->append(r);
}

void Connection::attach(const RecordsetPtr &recordset) {
    // Also from a job's thread (a statement its work runs).
    std::lock_guard lock(m_workMutex);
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

bool Connection::OverNetwork() const {
    const ProviderPtr provider = findProvider(Provider());
    return provider && provider->overNetwork();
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
    {
        // A database chosen and not switched to yet is the one the next
        // call works in.
        std::lock_guard lock(m_databaseMutex);
        if (m_databaseSwitch.load())
            return m_database;
    }
    // The engine is asked on its handle, which a fetch thread may be using.
    ConnectionGate::Use use(m_gate.get());
    return m_session->defaultDatabase();
}

void Connection::setDefaultDatabase(const QString &name) {
    call([&] { session().setDefaultDatabase(name); });
    std::lock_guard lock(m_databaseMutex);
    m_database = name;
    ++m_databaseChoice;
    m_databaseSwitch = false;
}

void Connection::useDatabase(const QString &name) {
    requireIdle();
    const Session &s = session(); // raises when closed or given up
    if (name.isEmpty() || name == DefaultDatabase())
        return;
    if (!s.switchesDatabases()) {
        const ErrorRecord refused{hr::E_FAIL,
                                  QStringLiteral("Cannot switch to Database '%1'.").arg(name),
                                  QStringLiteral("ADODB.Connection"),
                                  0,
                                  QStringLiteral("HY000"),
                                  {},
                                  0};
        recordErrors({refused});
        throw ProviderError(refused);
    }
    std::lock_guard lock(m_databaseMutex);
    m_database = name;
    ++m_databaseChoice;
    m_databaseSwitch = true;
}

void Connection::switchDatabase() {
    QString name;
    std::uint64_t choice = 0;
    {
        std::lock_guard lock(m_databaseMutex);
        if (!m_databaseSwitch.load())
            return;
        name = m_database;
        choice = m_databaseChoice;
    }
    Session &s = session();
    // A lost session switches once it is made again: the call fails with the
    // loss, or is the one that makes it again.
    if (s.lost())
        return;
    // The choice is settled by the connection's own session only: a job
    // given up meanwhile may end its switch on the session it was left with.
    const auto settles = [this, choice] {
        if (JobPrivate *job = jobOfThisThread()) {
            std::lock_guard jobLock(job->mutex);
            if (job->phase == JobPrivate::Phase::GivenUp)
                return false;
        }
        return choice == m_databaseChoice;
    };
    try {
        // The name reaches the driver as a value of its own, never inside
        // a statement's text.
        s.setDefaultDatabase(name);
    } catch (const ProviderError &e) {
        std::vector<ErrorRecord> records = e.records();
        if (!s.lost()) {
            // The engine's own words say why (no such database, dropped,
            // not allowed); the connection stays where it was.
            QString why = e.description();
            for (const ErrorRecord &r : records)
                if (!r.description.startsWith(QLatin1String("Cannot switch to Database"))) {
                    why = r.description;
                    break;
                }
            ErrorRecord first = records.empty() ? ErrorRecord{hr::E_FAIL,
                                                              {},
                                                              QStringLiteral("ADODB.Connection"),
                                                              0,
                                                              QStringLiteral("HY000"),
                                                              {},
                                                              0}
                                                : records.front();
            first.description =
                QStringLiteral("Cannot switch to Database \"%1\".\r\n").arg(name) + why;
            records.insert(records.begin(), first);
            std::lock_guard lock(m_databaseMutex);
            if (settles()) {
                m_databaseSwitch = false;
                m_database.clear();
            }
        }
        recordErrors(records);
        noticeEndedTransaction(e.records());
        throw ProviderError(std::move(records));
    }
    std::lock_guard lock(m_databaseMutex);
    if (settles())
        m_databaseSwitch = false;
}

void Connection::databaseAfterNewSession() {
    std::lock_guard lock(m_databaseMutex);
    if (m_database.isEmpty())
        return;
    ++m_databaseChoice;
    m_databaseSwitch = true;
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
    // A gate that a job or a fetch thread of the connection before still
    // uses (inside a server that does not answer) stays theirs.
    if (m_gate->reserved() || m_gate->fetchers() > 0 || m_gate->forsaken())
        m_gate = std::make_shared<ConnectionGate>();
    std::shared_ptr<Session> opened = call([&] { return provider->open(options, m_mode); });
    m_session = std::move(opened);
    ++m_sessionSerial;
    m_gate->open();
    m_openedWith = options;
    {
        // A new connection starts in the database its string names.
        std::lock_guard lock(m_databaseMutex);
        m_database.clear();
        ++m_databaseChoice;
        m_databaseSwitch = false;
    }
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
    return m_givenUp || (m_session && m_session->lost());
}

void Connection::Reconnect() {
    if (m_givenUp) {
        // The session given up stays with the job's thread: a new one, as
        // the first was opened.
        const ProviderPtr provider =
            findProvider(m_openedWith.value(ProviderKey, defaultProviderName()));
        if (!provider)
            raiseAdoError(adErrProviderNotFound);
        std::shared_ptr<Session> opened =
            call([&] { return provider->open(m_openedWith, m_mode); });
        m_session = std::move(opened);
        ++m_sessionSerial;
        m_givenUp = false;
        m_lostCause.clear();
        m_gate->open();
        setUserTransaction(false);
        databaseAfterNewSession();
        return;
    }
    call([&] { session().reconnect(); });
    databaseAfterNewSession();
    setUserTransaction(false);
    if (m_transactionLevel > 0)
        endTransaction(QStringLiteral("The connection was made again after it had been lost: the "
                                      "transaction that was open is gone, with everything done "
                                      "in it."));
}

void Connection::Close() {
    if (!m_session && !m_givenUp)
        raiseAdoError(adErrObjectClosed);
    // Whatever the job is: the connection goes.
    if (const JobPtr running = job())
        running->cancel();
    // From here on the connection is closed for its callers; while a job
    // runs, its session stays with the job until it has ended.
    std::shared_ptr<Session> closing = std::move(m_session);
    ++m_sessionSerial;
    m_givenUp = false;
    m_lostCause.clear();
    std::vector<std::weak_ptr<Recordset>> recordsets;
    {
        std::lock_guard lock(m_workMutex);
        recordsets.swap(m_recordsets);
    }
    for (const auto &w : recordsets)
        if (RecordsetPtr r = w.lock())
            if (r->State() != adStateClosed)
                r->Close();
    // Clones keep their rows after the connection closes, not its use.
    m_gate->closeFetchers();
    if (m_transactionLevel > 0)
        endTransaction(QStringLiteral("The connection was closed: the transaction that was open "
                                      "is gone, with everything done in it."));
    setUserTransaction(false);
    resetProperties();
    // The engine's connection closes only once every thread has left it: at
    // once when none uses it, else when the job or the fetch thread lets go
    // of it, without waiting for them here.
    if (closing)
        m_gate->whenFree([closing] { closing->close(); });
}

RecordsetPtr Connection::Execute(const QString &commandText, std::int32_t *recordsAffected,
                                 int options) {
    return Execute(commandText, {}, recordsAffected, options);
}

RecordsetPtr Connection::Execute(const QString &commandText,
                                 const std::vector<vb::Variant> &parameters,
                                 std::int32_t *recordsAffected, int options) {
    const CommandRequest request = commandRequest(commandText, parameters, options);
    requireWrite(commandText);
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
    requireWrite();
    const int level = m_transactionLevel + 1;
    call([&] { session().beginTransaction(level); });
    const std::unique_lock settling = settlingLock(jobOfThisThread());
    if (m_transactionLevel == 0)
        ++m_transactionSerial;
    return ++m_transactionLevel;
}

void Connection::CommitTrans() {
    requireWrite();
    if (m_transactionLevel == 0)
        call(raiseNoTransaction);
    const int level = m_transactionLevel;
    call([&] { session().commitTransaction(level); });
    leaveLevel(level);
}

void Connection::RollbackTrans() {
    requireWrite();
    if (m_transactionLevel == 0)
        call(raiseNoTransaction);
    // The level goes only once the engine was asked: a call refused (another
    // thread's job holds the connection) or cancelled before it reached the
    // engine leaves the engine inside the transaction, and so the
    // connection. One the engine refuses goes all the same: an engine that
    // lost the level on an error (its savepoint with it) would otherwise keep
    // every later rollback on a level it has not. An engine that ended the
    // whole transaction says so in its failure, and every level goes (call).
    const int level = m_transactionLevel;
    bool reached = false;
    try {
        call([&] {
            reached = true;
            session().rollbackTransaction(level);
        });
    } catch (...) {
        if (reached)
            leaveLevel(level);
        throw;
    }
    leaveLevel(level);
}

void Connection::leaveLevel(int level) {
    const std::unique_lock settling = settlingLock(jobOfThisThread());
    if (m_transactionLevel == level && --m_transactionLevel == 0)
        m_holder = nullptr;
}

RecordsetPtr Connection::OpenSchema(int schema, const vb::Variant &restrictions,
                                    const vb::Variant &) {
    std::vector<vb::Variant> list;
    if (restrictions.isArray())
        for (std::int32_t i = restrictions.lBound(); i <= restrictions.uBound(); ++i)
            list.push_back(restrictions.at(i));
    const bool literals =
        schema == adSchemaDBInfoLiterals &&
        std::all_of(list.begin(), list.end(), [](const vb::Variant &v) { return v.isEmpty(); });
    RowsetPtr rows;
    if (literals) {
        std::lock_guard lock(m_literalsMutex);
        if (m_literals && m_literals->serial == m_sessionSerial) {
            auto kept = std::make_shared<MemoryRowset>(m_literals->columns);
            for (const Row &row : m_literals->rows)
                kept->appendRow(row);
            rows = std::move(kept);
        }
    }
    if (!rows) {
        std::optional<KeptLiterals> read;
        rows = call([&] {
            RowsetPtr made = session().schema(schema, list);
            if (!literals || !made)
                return made;
            read = KeptLiterals{m_sessionSerial, made->columns(), {}};
            auto copy = std::make_shared<MemoryRowset>(read->columns);
            Row row;
            while (made->nextRow(row, nullptr)) {
                read->rows.push_back(row);
                copy->appendRow(row);
            }
            return RowsetPtr(std::move(copy));
        });
        if (read) {
            std::lock_guard lock(m_literalsMutex);
            m_literals = std::move(read);
        }
    }
    // The literals are rows in memory: reading them must not pass the
    // connection's gate either.
    auto recordset = Recordset::create();
    recordset->openOnRowset(std::move(rows),
                            literals ? ConnectionPtr()
                                     : std::static_pointer_cast<Connection>(shared_from_this()),
                            QString(), adOpenStatic, adLockReadOnly, adUseClient);
    return recordset;
}

} // namespace ado
