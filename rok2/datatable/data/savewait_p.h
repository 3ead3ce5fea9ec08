#pragma once

#include "platform/ado/job.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/data/refreshrun_p.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <utility>

namespace CorvaneVm2 {

// How a wait's job ended, as an error's fields (an unknown failure as E_FAIL).
inline vb::ErrInfo waitErrorOf(const std::exception_ptr &error) {
    return vb::errorInfoOf(error, vb::ErrInfo{std::int32_t(0x80004005u), QString(), {}, {}, 0});
}

// The wait for a save or delete of the table's record, or for the records
// a move needs read from the engine: its note over the grid, Escape in the
// table's window stopping it, and no other key or click reaching the
// table's own widgets meanwhile (the record being written is neither changed
// nor left, and no other move starts).
class SaveWait : public QObject {
public:
    SaveWait(dvw *table, QLabel *note) : m_table(table), m_note(note) {
        qApp->installEventFilter(this);
        if (m_note) {
            m_note->adjustSize();
            const QWidget &grid = table->GridControl();
            const QPoint corner = grid.mapTo(table, QPoint(0, grid.height()));
            m_note->move(corner.x() + 2, std::max(0, corner.y() - m_note->height() - 2));
            m_note->raise();
            m_note->show();
            // The note is the table's one: a wait that follows this one
            // (connecting again after a save refused at once) takes it over,
            // and this one's end leaves it shown.
            m_note->setProperty(ownerProperty, QVariant::fromValue(static_cast<void *>(this)));
        }
    }
    ~SaveWait() override {
        qApp->removeEventFilter(this);
        if (m_note && m_note->property(ownerProperty).value<void *>() == this) {
            m_note->setProperty(ownerProperty, QVariant());
            m_note->hide();
        }
    }
    void setJob(ado::JobPtr job) { m_job = std::move(job); }
    // What Escape stops when the wait has no job of the connection (a
    // connection being made again).
    void setOnStop(std::function<void()> stop) { m_onStop = std::move(stop); }
    bool stoppedByUser() const { return m_stopped; }
    // Stops the wait's job as Escape does, the table going (its end then
    // finds the table released).
    void stop() {
        m_stopped = true;
        if (m_job)
            m_job->cancel();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !m_table)
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
                escapeOfTablesWindow(m_table, widget)) {
                if (event->type() == QEvent::KeyPress) {
                    m_stopped = true;
                    if (m_job)
                        m_job->cancel();
                    if (m_onStop)
                        // Not from inside this filter: the stop ends the wait.
                        QTimer::singleShot(0, m_table, std::exchange(m_onStop, {}));
                }
                event->accept();
                return true;
            }
            return event->type() == QEvent::KeyPress && holdsWidget(m_table, widget);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return holdsWidget(m_table, widget);
        default:
            return false;
        }
    }

private:
    static constexpr const char *ownerProperty = "rokSaveWait";

    QPointer<dvw> m_table;
    QPointer<QLabel> m_note;
    ado::JobPtr m_job;
    std::function<void()> m_onStop;
    bool m_stopped = false;
};

} // namespace CorvaneVm2
