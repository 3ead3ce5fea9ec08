#pragma once

// Runs what the program has queued for later, for a check that nothing
// comes late: a wait of some milliseconds proves nothing on a loaded
// machine, where the queued work may not have had its turn yet.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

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

} // namespace testsupport
