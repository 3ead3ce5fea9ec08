// The connection's jobs: work on a thread of its own with the connection
// reserved for it, its end handed back to the thread that started it; the
// engine asked to stop a statement from a thread of its own; a job given up
// when its server does not answer a cancel.
#include "platform/ado/connection.h"

#include "platform/ado/job_p.h"
#include "platform/ado/threadpost.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <condition_variable>
#include <thread>

namespace ado {

namespace {

// The job the calling thread runs, while it runs it.
thread_local JobPrivate *t_job = nullptr;

struct CurrentJob {
    explicit CurrentJob(JobPrivate *job) : before(std::exchange(t_job, job)) {}
    ~CurrentJob() { t_job = before; }
    CurrentJob(const CurrentJob &) = delete;
    CurrentJob &operator=(const CurrentJob &) = delete;
    JobPrivate *before;
};

std::atomic<int> defaultGiveUp{5000};

struct EngineThreads {
    std::mutex mutex;
    std::condition_variable none;
    int count = 0;
};
EngineThreads &engineThreadCount() {
    // Never destroyed: threads left to end by themselves may end after the
    // program's static objects are gone.
    static auto *threads = new EngineThreads;
    return *threads;
}

} // namespace

namespace jobthreads {
void started() {
    EngineThreads &t = engineThreadCount();
    std::lock_guard lock(t.mutex);
    ++t.count;
}
void ended() {
    EngineThreads &t = engineThreadCount();
    std::lock_guard lock(t.mutex);
    if (--t.count == 0)
        t.none.notify_all();
}
} // namespace jobthreads

bool waitForEngineThreads(std::chrono::milliseconds limit) {
    EngineThreads &t = engineThreadCount();
    std::unique_lock lock(t.mutex);
    return t.none.wait_for(lock, limit, [&] { return t.count == 0; });
}

int engineThreads() {
    EngineThreads &t = engineThreadCount();
    std::lock_guard lock(t.mutex);
    return t.count;
}

// ---- the job's handle ----------------------------------------------------------

Job::Job() : d(std::make_unique<JobPrivate>()) {}

Job::~Job() = default;

bool Job::cancel() {
    bool heard = false;
    bool askEngine = false;
    ThreadPost *receiver = nullptr;
    {
        std::lock_guard lock(d->mutex);
        if (d->phase == JobPrivate::Phase::Ended || d->phase == JobPrivate::Phase::GivenUp)
            return false;
        // After a write that stands the job still stops (what it would read
        // back is not waited for, and a server that does not answer is given
        // up), but ends as it did: the cancel came too late to undo anything.
        if (d->cancelled)
            return !d->written;
        d->cancelled = true;
        d->cancelHeard = true;
        askEngine = !std::exchange(d->cancelThreadStarted, true);
        receiver = d->receiver;
        // The give-up is timed on the starting thread, from now. The
        // receiver is alive while the job has not ended (it goes under this
        // lock), and what is posted to it goes with it.
        if (receiver) {
            const std::weak_ptr<Job> weak = weak_from_this();
            const std::weak_ptr<com::Object> connection = d->connection->weak_from_this();
            const int after = d->giveUpAfter;
            receiver->post([weak, connection, after, receiver] {
                QTimer::singleShot(after, receiver, [weak, connection] {
                    const JobPtr job = weak.lock();
                    const std::shared_ptr<com::Object> c = connection.lock();
                    if (job && c)
                        static_cast<Connection *>(c.get())->giveUp(job);
                });
            });
        }
        heard = !d->written;
    }
    if (askEngine) {
        // Stopping a statement waits on the network (PQcancel's reply, the
        // KILL connection of MariaDB's driver): never on the caller's thread.
        jobthreads::started();
        const std::shared_ptr<ConnectionGate> gate = d->gate;
        if (gate)
            gate->cancelStarts();
        std::thread([job = shared_from_this(), gate] {
            {
                JobPrivate &d = *job->d;
                std::lock_guard lock(d.engineMutex);
                // Only inside the job's cancellable calls: never a statement
                // of a job that came after it.
                if (d.inEngine)
                    d.session->cancel();
            }
            if (gate)
                gate->cancelEnds();
            jobthreads::ended();
        }).detach();
    }
    return heard;
}

bool Job::running() const {
    std::lock_guard lock(d->mutex);
    return d->phase == JobPrivate::Phase::Waiting || d->phase == JobPrivate::Phase::Working;
}

bool Job::cancelRequested() const {
    return d->cancelHeard.load();
}

// ---- the connection's side ---------------------------------------------------------

int Connection::defaultGiveUpAfter() {
    return defaultGiveUp.load();
}

void Connection::setDefaultGiveUpAfter(int milliseconds) {
    defaultGiveUp = std::max(0, milliseconds);
}

QString Connection::givenUpText() {
    return QStringLiteral("The server does not answer; the connection was closed. What was not "
                          "committed is lost on the server.");
}

JobPrivate *Connection::jobOfThisThread() const {
    return t_job && t_job->connection == this ? t_job : nullptr;
}

const std::shared_ptr<ConnectionGate> &Connection::gateOfThisThread() const {
    if (JobPrivate *job = jobOfThisThread())
        return job->gate;
    return m_gate;
}

void Connection::beforeEngineCall() const {
    JobPrivate *job = jobOfThisThread();
    if (!job)
        return;
    {
        // Taken before every call, also when no cancel was heard: a give-up
        // changes the connection under this lock while the job's thread may
        // still be inside the engine, and so after what the job read of the
        // connection before its call.
        std::lock_guard lock(job->mutex);
        if (!job->cancelHeard.load() || job->written)
            return;
    }
    const_cast<Connection *>(this)->raiseCancelled();
}

void Connection::jobWrote() {
    if (JobPrivate *job = jobOfThisThread()) {
        std::lock_guard lock(job->mutex);
        job->written = true;
    }
}

void Connection::raiseCancelled(const std::exception_ptr &cause) {
    std::vector<ErrorRecord> records{ErrorRecord{adErrOperationCancelled,
                                                 adoErrorText(adErrOperationCancelled),
                                                 QStringLiteral("ADODB.Connection"),
                                                 0,
                                                 QString(),
                                                 {},
                                                 0}};
    // What the engine said of the cancelled work stays readable after it
    // (which statements of a script stayed done, say).
    if (cause) {
        try {
            std::rethrow_exception(cause);
        } catch (const ProviderError &e) {
            for (const ErrorRecord &r : e.records())
                if (r.number != adErrOperationCancelled)
                    records.push_back(r);
        } catch (...) {
        }
    }
    recordErrors(records);
    throw ProviderError(std::move(records));
}

JobPtr Connection::job() const {
    std::lock_guard lock(m_workMutex);
    return m_job;
}

void Connection::Cancel() {
    if (const JobPtr running = job(); running && !(running->d->flags & JobOwnCancel))
        running->cancel();
}

JobPtr Connection::start(std::function<void()> work, JobDone done, const QObject *context,
                         int flags) {
    std::function<bool()> alive;
    if (context)
        alive = [guard = QPointer<const QObject>(context)] { return !guard.isNull(); };
    return startJob(std::move(work), std::move(done), std::move(alive), flags);
}

JobPtr Connection::start(std::function<void()> work, JobDone done,
                         std::weak_ptr<const void> context, int flags) {
    return startJob(
        std::move(work), std::move(done),
        [context = std::move(context)] { return !context.expired(); }, flags);
}

JobPtr Connection::startJob(std::function<void()> work, JobDone done, std::function<bool()> alive,
                            int flags) {
    const auto refuse = [] {
        vb::raiseError(adErrStillExecuting, adoErrorText(adErrStillExecuting),
                       QStringLiteral("ADODB.Connection"));
    };
    // A job's work that starts another job on its connection, a job of
    // another thread, or this thread's own job still running.
    if (jobOfThisThread())
        refuse();
    requireIdle();
    if (job())
        refuse();
    if (!m_session)
        (void)session(); // raises why: closed, or given up
    JobPtr job(new Job);
    JobPrivate &d = *job->d;
    d.connection = this;
    d.session = m_session;
    d.gate = m_gate;
    d.work = std::move(work);
    d.done = std::move(done);
    d.alive = std::move(alive);
    d.flags = flags;
    d.giveUpAfter = m_giveUpAfter;
    d.inTransaction = m_transactionLevel > 0;
    d.transactionSerial = m_transactionSerial;
    {
        std::lock_guard lock(m_workMutex);
        m_job = job;
    }
    ++m_background;
    ConnectionPtr keep = std::static_pointer_cast<Connection>(shared_from_this());
    QCoreApplication *const app = QCoreApplication::instance();
    // With no event loop to end it on, or from inside a use of the handle
    // (a job's thread would wait for this one), the work runs here.
    if (!app || d.gate->usedByThisThread()) {
        if (app)
            d.receiver = new ThreadPost;
        runJob(job);
        if (!app)
            finishJob(job);
        return job;
    }
    d.receiver = new ThreadPost;
    d.gate->reserve();
    jobthreads::started();
    std::thread([job, keep]() mutable {
        keep->runJob(job);
        job.reset();
        keep.reset();
        jobthreads::ended();
    }).detach();
    return job;
}

void Connection::runJob(const JobPtr &job) {
    JobPrivate &d = *job->d;
    const bool reserved = d.gate->reserved() && !d.gate->usedByThisThread();
    std::exception_ptr result;
    {
        CurrentJob current(&d);
        if (reserved)
            d.gate->workStarts();
        try {
            ConnectionGate::Use use(d.gate.get());
            // What was let go of meanwhile (a Close's session among it) goes
            // as the job ends, while this thread still holds the engine.
            struct End {
                ConnectionGate &gate;
                bool reserved;
                ~End() {
                    if (reserved)
                        gate.workEnds();
                }
            } end{*d.gate, reserved};
            bool begins = false;
            {
                std::lock_guard lock(d.mutex);
                begins = !d.cancelled && d.phase == JobPrivate::Phase::Waiting;
                if (d.phase == JobPrivate::Phase::Waiting)
                    d.phase = JobPrivate::Phase::Working;
            }
            // Cancelled before the engine was reached (also while this
            // thread waited for the handle): the work does not start.
            if (!begins)
                raiseCancelled();
            {
                std::lock_guard lock(d.engineMutex);
                d.session->beginCancellable();
                d.inEngine = true;
            }
            struct Stop {
                JobPrivate &d;
                ~Stop() {
                    std::lock_guard lock(d.engineMutex);
                    d.inEngine = false;
                    d.session->endCancellable();
                }
            } stop{d};
            if (d.cancelHeard.load())
                raiseCancelled();
            std::exception_ptr failed;
            try {
                d.work();
            } catch (...) {
                failed = std::current_exception();
            }
            // A write may have begun or ended a transaction of the engine's
            // own (the user's BEGIN, COMMIT, a failure that ended it). Not
            // after a cancel: a server that was asked to stop may not answer.
            if ((d.flags & JobWrites) && !d.cancelHeard.load()) {
                try {
                    d.engineTransaction = d.session->transactionOpen() ? 1 : 0;
                } catch (...) {
                }
            }
            if (failed)
                std::rethrow_exception(failed);
        } catch (...) {
            result = std::current_exception();
        }
    }
    std::unique_lock lock(d.mutex);
    if (d.phase == JobPrivate::Phase::GivenUp) {
        lock.unlock();
        // No one waits for this job any more: the session given up closes
        // now that its last user has left it, and what the work holds goes
        // (its continuation went with the give-up).
        d.session->close();
        d.work = nullptr;
        return;
    }
    d.phase = JobPrivate::Phase::Ended;
    d.result = result;
    if (d.receiver) {
        const ConnectionPtr keep = std::static_pointer_cast<Connection>(shared_from_this());
        d.receiver->post([keep, job] { keep->finishJob(job); });
    }
}

void Connection::finishJob(const JobPtr &job) {
    JobPrivate &d = *job->d;
    std::exception_ptr result;
    bool cancelled = false;
    {
        std::lock_guard lock(d.mutex);
        if (d.phase != JobPrivate::Phase::Ended)
            return;
        result = d.result;
        cancelled = d.cancelled && !d.written;
        if (ThreadPost *receiver = std::exchange(d.receiver, nullptr))
            receiver->deleteLater();
    }
    {
        std::lock_guard lock(m_workMutex);
        if (m_job == job)
            m_job = nullptr;
    }
    --m_background;
    // What the job's thread kept for the connection is taken over here, on
    // the thread that reads it.
    if (d.errorsRecorded)
        recordErrors(d.errors);
    if (d.transactionEnded && m_transactionLevel > 0 && m_transactionSerial == d.transactionSerial)
        endTransaction(d.endedCause);
    if (d.engineTransaction >= 0 && m_session == d.session)
        setUserTransaction(d.engineTransaction > 0 && m_transactionLevel == 0);
    // Heard while the work ran: the job ends cancelled, never as if it had
    // run, unless it is a write the engine had made.
    if (cancelled && (result || !(d.flags & JobWrites))) {
        try {
            raiseCancelled(result);
        } catch (...) {
            result = std::current_exception();
        }
    }
    const JobDone done = std::move(d.done);
    const std::function<bool()> alive = std::move(d.alive);
    d.work = nullptr;
    d.done = nullptr;
    if (done && (!alive || alive()))
        done(result);
    workEnded();
}

void Connection::giveUp(const JobPtr &job) {
    JobPrivate &d = *job->d;
    // The job's thread may still run its work: what the connection keeps
    // changes under the job's lock, which that thread takes before each
    // engine call and before it changes the connection's levels after one.
    std::unique_lock settling(d.mutex);
    if (d.phase != JobPrivate::Phase::Waiting && d.phase != JobPrivate::Phase::Working)
        return;
    d.phase = JobPrivate::Phase::GivenUp;
    if (ThreadPost *receiver = std::exchange(d.receiver, nullptr))
        receiver->deleteLater();
    const QString cause = givenUpText();
    // The connection made again gets a gate of its own.
    if (m_gate == d.gate)
        m_gate = std::make_shared<ConnectionGate>();
    if (m_session && m_session == d.session) {
        m_session.reset();
        m_givenUp = true;
        m_lostCause = cause;
        if (m_transactionLevel > 0)
            endTransaction(cause);
    }
    // Every use of the old handle fails at once from now on, the job's own
    // next calls included, and fetch threads of the connection's recordsets
    // end too. Last, so that the job's thread, leaving the call it was in,
    // finds the connection as the give-up left it (ConnectionGate::leave).
    d.gate->forsake(cause);
    settling.unlock();
    {
        std::lock_guard lock(m_workMutex);
        if (m_job == job)
            m_job = nullptr;
    }
    --m_background;
    std::exception_ptr result;
    try {
        const ErrorRecord r{
            hr::E_FAIL, cause, QStringLiteral("ADODB.Connection"), 0, QStringLiteral("08S01"),
            {},         0};
        recordErrors({r});
        throw ProviderError(r);
    } catch (...) {
        result = std::current_exception();
    }
    const JobDone done = std::move(d.done);
    const std::function<bool()> alive = std::move(d.alive);
    d.done = nullptr;
    if (done && (!alive || alive()))
        done(result);
    workEnded();
}

void Connection::runInBackground(const std::function<void()> &work) {
    // The work itself runs more work: here, as part of it.
    if (jobOfThisThread()) {
        work();
        return;
    }
    requireIdle();
    // An event loop of this connection below on the stack: one inside it
    // would have to end first, and the one below could not end before.
    if (m_loops > 0 || job())
        vb::raiseError(adErrStillExecuting, adoErrorText(adErrStillExecuting),
                       QStringLiteral("ADODB.Connection"));
    struct Wait {
        std::exception_ptr result;
        bool ended = false;
        QEventLoop *loop = nullptr;
    };
    const auto wait = std::make_shared<Wait>();
    const JobPtr running = start(work, [wait](std::exception_ptr e) {
        wait->result = e;
        wait->ended = true;
        if (wait->loop)
            wait->loop->quit();
    });
    if (!wait->ended && QCoreApplication::instance()) {
        QEventLoop loop;
        wait->loop = &loop;
        ++m_loops;
        loop.exec();
        --m_loops;
        wait->loop = nullptr;
    }
    if (!wait->ended) {
        // The loop ended as the program quits: the job ends by itself, and
        // no one waits for it.
        running->cancel();
        raiseCancelled();
    }
    if (wait->result)
        std::rethrow_exception(wait->result);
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

} // namespace ado
