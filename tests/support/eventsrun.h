#pragma once

// Runs what the program has queued for later, for a check that nothing
// comes late: a wait of some milliseconds proves nothing on a loaded
// machine, where the queued work may not have had its turn yet.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

#include <functional>

namespace testsupport {

// Runs the event loop until what is queued now has run (posted events,
// zero timers and deferred deletions), then again for what that queued in
// turn, a few rounds deep.
inline void runQueuedWork(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
        bool reached = false;
        QTimer::singleShot(0, [&reached] { reached = true; });
        while (!reached)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Turns the event loop until done holds (false once the limit has passed
// without it): the ends of jobs come back through it.
inline bool turnUntil(const std::function<bool()> &done, int milliseconds = 120000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace testsupport
