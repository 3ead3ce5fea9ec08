#pragma once

// The record copy window's steps as a user takes them, for any test that
// drives a copy (also as a bystander of other work): a button clicked, or
// Escape pressed in the window, returning at once whatever runs; and waits,
// turning the event loop, for the copy to come to rest. The copy's commit
// and rollback run as jobs of the destination's connection, so that what a
// click starts ends later: its questions are answered by whoever answers
// the test's questions meanwhile.

#include "tessary/designer/export/frmexport.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace copysteps {

using tessary::frmExport;

// What the user does to a copy.
enum class CopyAct {
    Stop,     // Stop while the copy runs or waits (its rollback)
    Commit,   // Commit once every record is sent
    Rollback, // Rollback once every record is sent
    Pause,
    Resume,
    Escape, // stops waiting for a commit or rollback
};

inline const char *actName(CopyAct a) {
    switch (a) {
    case CopyAct::Stop:
        return "the copy's Stop";
    case CopyAct::Commit:
        return "the copy's Commit";
    case CopyAct::Rollback:
        return "the copy's Rollback";
    case CopyAct::Pause:
        return "the copy's Pause";
    case CopyAct::Resume:
        return "the copy's Resume";
    case CopyAct::Escape:
        return "Escape in the copy window";
    }
    return "?";
}

inline frmExport *copyWindow() {
    return frmExport::instance(false);
}

// The copy window in front, as a click on its frame brings it.
inline void bringToFront(frmExport *w) {
    if (auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget()); frame && frame->mdiArea())
        frame->mdiArea()->setActiveSubWindow(frame);
    w->raise();
    w->activateWindow();
}

// Clicks the button as the user does, when it is there to click; returns
// at once. False when the window or the button is not there or not
// enabled.
inline bool click(frmExport *w, const char *button) {
    if (!w || !w->isVisible())
        return false;
    const QPointer<frmExport> alive(w);
    bringToFront(w);
    auto *b = alive ? alive->findChild<QPushButton *>(QLatin1String(button)) : nullptr;
    if (!b || !b->isVisible() || !b->isEnabled())
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

// Does what the user does, if the copy's state offers it now; returns at
// once, whatever else runs on the connections. False when it was not
// there to do.
inline bool act(frmExport *w, CopyAct a) {
    if (!w || !w->isVisible())
        return false;
    const int state = w->state();
    const bool running = state == frmExport::Running || state == frmExport::Resumed;
    const bool paused = state == frmExport::Paused || state == frmExport::PausedOnBadRecord;
    switch (a) {
    case CopyAct::Stop:
        return (running || paused) && click(w, "optStop");
    case CopyAct::Commit:
        return state == frmExport::Transferred && click(w, "optStart");
    case CopyAct::Rollback:
        return state == frmExport::Transferred && click(w, "optStop");
    case CopyAct::Pause:
        return running && click(w, "optPause");
    case CopyAct::Resume:
        return paused && click(w, "optStart");
    case CopyAct::Escape: {
        if (!w->ending())
            return false;
        const QPointer<frmExport> alive(w);
        bringToFront(w);
        if (alive)
            QTest::keyClick(alive, Qt::Key_Escape);
        return true;
    }
    }
    return false;
}

// No commit or rollback of the copy is under way (or there is no copy).
inline bool atRest(const frmExport *w) {
    return !w || !w->ending();
}

// Turns the event loop until the copy is at rest; false when it is not
// within the limit.
inline bool waitAtRest(int limitMs = 60000) {
    return QTest::qWaitFor([] { return atRest(copyWindow()); }, limitMs);
}

// Nothing of the copy runs any more: no part of its records on the way,
// no commit or rollback, and it stands where the user left it.
inline bool idle(const frmExport *w) {
    return !w || (!w->ending() && !w->stepUnderWay() && w->state() != frmExport::Running &&
                  w->state() != frmExport::Resumed);
}

} // namespace copysteps
