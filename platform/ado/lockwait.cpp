#include "platform/ado/lockwait.h"

#include "platform/ado/sqlitestatement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace ado {

namespace {

LockWaitObserver &observer() {
    static LockWaitObserver current;
    return current;
}

// Between two tries the engine sleeps this long; short enough that a lock
// given up is taken at once, long enough not to spin.
constexpr int RetryStep = 20; // milliseconds

// Since the first try of the wait under way on this thread.
thread_local QElapsedTimer waiting;

int busyHandler(void *context, int tries) {
    const auto *database = static_cast<const sqlite::Database *>(context);
    // Cancelled while it waits: no more tries.
    if (database->stopWaiting && database->stopWaiting->load())
        return 0;
    if (tries == 0)
        waiting.start();
    const qint64 waited = waiting.elapsed();
    const qint64 left = database->busyTimeout - waited;
    if (left <= 0)
        return 0;
    if (observer() && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        observer()(int(waited));
    QThread::msleep(std::uint64_t(std::min<qint64>(left, RetryStep)));
    return 1;
}

} // namespace

LockWaitObserver setLockWaitObserver(LockWaitObserver o) {
    std::swap(observer(), o);
    return o;
}

namespace sqlite {

void Database::setBusyTimeout(int milliseconds) {
    busyTimeout = std::max(0, milliseconds);
    if (db)
        sqlite3_busy_handler(db, busyTimeout > 0 ? &busyHandler : nullptr, this);
}

} // namespace sqlite

} // namespace ado
