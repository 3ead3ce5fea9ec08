#pragma once

// What a data table shows while it waits for the engine to save or delete
// its record: a note over its grid ("Saving… Esc stops"). The tests read it
// as the user does, by the widget shown, so that they need not reach the
// control library itself; what they read of the database or of a file
// afterwards is what the user finds once the window no longer waits.

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QThread>
#include <QWidget>

namespace testsupport {

// The note of a table that waits now; null when none does. Within `within`
// when given (a window or a table), else anywhere.
inline QLabel *tableWaitNote(const QWidget *within = nullptr) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *note = qobject_cast<QLabel *>(w);
        if (!note || note->objectName() != QLatin1String("lblWait") || !note->isVisible())
            continue;
        if (!within || within->isAncestorOf(note))
            return note;
    }
    return nullptr;
}

// Waits until no table waits for a save or delete (with a generous limit),
// the event loop turning meanwhile; false when one still does. What a save's
// end asked for next (the close of its window) is an event of its own: it
// is handed out before the wait returns, also when the save ended before
// the wait began.
inline bool untilTablesSaved(int milliseconds = 120000) {
    if (!QCoreApplication::instance())
        return true;
    const QDeadlineTimer deadline(milliseconds);
    while (tableWaitNote()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    QCoreApplication::processEvents();
    return true;
}

} // namespace testsupport
