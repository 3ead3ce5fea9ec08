// Making a lost connection again without waiting for its server: the new
// session is opened on a thread of its own and taken over on the thread that
// asked, as a job's end is.
#include "platform/ado/connection.h"

#include "platform/ado/job_p.h"
#include "platform/ado/threadpost.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <thread>

namespace ado {

namespace {

// A session made too late (the connection was closed or made again
// meanwhile) is closed where its closing cannot hold anyone.
void closeAside(std::shared_ptr<Session> session) {
    if (!session)
        return;
    jobthreads::started();
    std::thread([session = std::move(session)]() mutable {
        try {
            session->close();
        } catch (...) {
        }
        session.reset();
        jobthreads::ended();
    }).detach();
}

} // namespace

void Connection::ReconnectJob(JobDone done, const QObject *context) {
    std::function<bool()> alive;
    if (context)
        alive = [guard = QPointer<const QObject>(context)] { return !guard.isNull(); };
    JobDone finish = [done = std::move(done), alive = std::move(alive)](std::exception_ptr e) {
        if (done && (!alive || alive()))
            done(e);
    };
    if (!m_givenUp) {
        // Not given up: the session reconnects itself, as a job of the
        // connection (its cancel and give-up as any job's).
        if (!m_session)
            (void)session(); // raises why: closed
        if (!m_session->lost() || !QCoreApplication::instance()) {
            if (m_session->lost())
                Reconnect();
            QTimer::singleShot(0, [finish] { finish(nullptr); });
            return;
        }
        const ConnectionPtr self = std::static_pointer_cast<Connection>(shared_from_this());
        start([self] { self->call([&] { self->session().reconnect(); }); },
              [self, finish](std::exception_ptr error) {
                  if (!error) {
                      self->setUserTransaction(false);
                      self->databaseAfterNewSession();
                  }
                  if (!error && self->m_transactionLevel > 0)
                      self->endTransaction(
                          QStringLiteral("The connection was made again after it had been lost: "
                                         "the transaction that was open is gone, with everything "
                                         "done in it."));
                  finish(error);
              },
              static_cast<const QObject *>(nullptr), JobReads);
        return;
    }
    const ProviderPtr provider =
        findProvider(m_openedWith.value(QStringLiteral("Provider"), defaultProviderName()));
    if (!provider)
        raiseAdoError(adErrProviderNotFound);
    const bool first = m_reconnectWaiting.empty();
    m_reconnectWaiting.push_back(std::move(finish));
    if (!first)
        return;
    QCoreApplication *const app = QCoreApplication::instance();
    if (!app) {
        std::exception_ptr error;
        try {
            Reconnect();
        } catch (...) {
            error = std::current_exception();
        }
        for (const JobDone &f : std::exchange(m_reconnectWaiting, {}))
            f(error);
        return;
    }
    const std::weak_ptr<com::Object> weak = weak_from_this();
    const std::uint64_t serial = m_sessionSerial;
    // The new session comes back through a poster of this thread, whose
    // queue's lock orders what the opening thread made before what this
    // thread reads of it.
    auto *receiver = new ThreadPost;
    jobthreads::started();
    std::thread([provider, options = m_openedWith, mode = m_mode, weak, serial, receiver] {
        std::shared_ptr<Session> opened;
        std::exception_ptr error;
        try {
            opened = provider->open(options, mode);
        } catch (...) {
            error = std::current_exception();
        }
        receiver->post([weak, serial, receiver, opened = std::move(opened), error]() mutable {
            receiver->deleteLater();
            const std::shared_ptr<com::Object> object = weak.lock();
            if (!object) {
                closeAside(std::move(opened));
                return;
            }
            auto *self = static_cast<Connection *>(object.get());
            if (opened && self->m_givenUp && self->m_sessionSerial == serial) {
                self->m_session = std::move(opened);
                ++self->m_sessionSerial;
                self->m_givenUp = false;
                self->m_lostCause.clear();
                self->m_gate->open();
                self->setUserTransaction(false);
                self->databaseAfterNewSession();
            } else {
                closeAside(std::move(opened));
                if (!error && self->m_sessionSerial != serial)
                    error = std::make_exception_ptr(
                        ProviderError(ErrorRecord{adErrOperationCancelled,
                                                  adoErrorText(adErrOperationCancelled),
                                                  QStringLiteral("ADODB.Connection"),
                                                  0,
                                                  QString(),
                                                  {},
                                                  0}));
            }
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const ProviderError &e) {
                    self->recordErrors(e.records());
                } catch (...) {
                }
            }
            for (const JobDone &f : std::exchange(self->m_reconnectWaiting, {}))
                f(error);
        });
        jobthreads::ended();
    }).detach();
}

} // namespace ado
