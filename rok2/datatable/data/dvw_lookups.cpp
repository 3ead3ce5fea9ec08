// Lookups whose foreign records come later: a lookup column of this table
// waits for another table's open, or for the records it searches, read as
// work of the connection; the table shows its keys meanwhile and the
// looked-up values once they are there.

#include "platform/ado/connection.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/data/refreshrun_p.h"

#include <QTimer>

namespace CorvaneVm2 {

void dvw::LookupWaiting(dvw &asker) {
    if (m_refresh && m_refresh->background())
        m_refresh->addAsker(&asker);
    else if (m_refreshQueued)
        m_queuedAskers.emplace_back(&asker);
}

void dvw::WhenRefreshEnds(std::function<void(bool ok)> f) {
    if (Refreshing())
        m_refreshWatchers.push_back(std::move(f));
}

void dvw::queueRefresh(RefreshDone then) {
    m_refreshQueued = true;
    const QPointer<dvw> self(this);
    QTimer::singleShot(0, this, [self, then = std::move(then)]() mutable {
        if (!self)
            return;
        dvw &table = *self;
        if (table.m_released) {
            table.m_refreshQueued = false;
            return;
        }
        const ado::ConnectionPtr con = table.mConnection;
        if (con && con->runsInBackground()) {
            // Again once that work has ended, from a turn of its own.
            auto later = std::make_shared<RefreshDone>(std::move(then));
            con->whenIdle([self, later] {
                if (self)
                    self->queueRefresh(std::move(*later));
            });
            return;
        }
        table.m_refreshQueued = false;
        table.m_refreshDequeued = true;
        table.RefreshThen(std::move(then));
        table.m_refreshDequeued = false;
        for (const QPointer<QWidget> &asker : std::exchange(table.m_queuedAskers, {}))
            if (auto *waiting = qobject_cast<dvw *>(asker.data()))
                table.LookupWaiting(*waiting);
    });
}

void dvw::LookupsArrived() {
    if (m_lookupsArriving || m_released)
        return;
    m_lookupsArriving = true;
    QTimer::singleShot(0, this, [this] {
        m_lookupsArriving = false;
        // A refresh under way shows them as it ends.
        if (m_released || !mrec || Refreshing())
            return;
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] {
            for (const ColumnPtr &c : mColumns->NewEnum())
                if (!c->ForeignFormName().isEmpty())
                    c->ReapplyAlignment();
        });
        // The current record's values as typed stay as they are.
        bool edited = true;
        vb::resumeNext([&] { edited = Dirty() || TypedInCell(); });
        if (!edited) {
            vb::resumeNext([&] { RefreshDisplayValues(); });
            vb::resumeNext([&] {
                for (const ColumnPtr &c : mColumns->NewEnum())
                    if (!c->ForeignFormName().isEmpty())
                        c->PushToControl();
            });
            if (CellEditorActive() && mActiveColumn)
                vb::resumeNext([&] { SwitchCellEditor(true); });
        }
        vb::resumeNext([&] { FillGrid(FillRedisplay); });
        vb::Err().set(before);
    });
}

} // namespace CorvaneVm2
