#pragma once

// One refresh of the data table from its record source, from the user's
// action to its end. Its engine steps (the open, a second open with the
// binary fields' text forms, the fallback to a client cursor, the requery)
// run as jobs of the connection, one after the other, and the run owns the
// cancel of all of them: Escape in the table's window, its Refresh button or
// the window's close stops whichever step runs, and no later step starts.

#include "platform/ado/connection.h"
#include "platform/ado/job.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace CorvaneVm2 {

// outer is inner or one of its parents, across windows.
bool holdsWidget(const QWidget *outer, const QWidget *inner);
// The window the table sits in as the user sees it: its MDI child where it
// has one, else its top-level window.
QWidget *tablesWindow(QWidget *table);
// An Escape pressed in that widget belongs to the table's window: pressed in
// it (or a dialog of it), and not one that only closes a menu.
bool escapeOfTablesWindow(QWidget *table, const QWidget *widget);

class RefreshRun : public QObject {
public:
    RefreshRun(dvw *table, dvw::RefreshDone then);
    ~RefreshRun() override;

    // The steps go to the engine as jobs from now on, and Escape and the
    // window's close are watched.
    void goBackground();
    bool background() const { return m_background; }
    // Stops the step that runs and every later one; never waits.
    void cancel();
    bool cancelled() const { return m_cancelled; }
    // The window holding the table was closed: its end is no news to anyone.
    bool closing() const { return m_closing; }
    void setJob(ado::JobPtr job) { m_job = std::move(job); }
    // The refresh reached its end (the pointer and the table set back).
    void ended() { m_ended = true; }
    // A table whose lookup waits for this refresh of a table not shown:
    // Escape in its window stops the refresh, and so does the close of the
    // last window that waits.
    void addAsker(QWidget *table);

    dvw::RefreshDone then;
    // The connection the refresh began on (a released table lets go of its
    // own).
    ado::ConnectionPtr connection;
    bool editorWasActive = false;
    int pointer = 0;
    QString oldSource;
    // The rows shown stay until the new ones are there.
    bool keptShown = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Escape pressed here belongs to the table's window: the MDI child or
    // dialog it sits in, not the main window around it.
    bool inTablesWindow(const QWidget *widget) const;

    QPointer<dvw> m_table;
    // A table whose window is not shown (opened hidden, for a lookup) takes
    // Escape only in the window the user asked from.
    QPointer<QWidget> m_asking;
    std::vector<QPointer<QWidget>> m_askers;
    ado::JobPtr m_job;
    bool m_background = false;
    bool m_cancelled = false;
    bool m_closing = false;
    bool m_ended = false;
};

} // namespace CorvaneVm2
