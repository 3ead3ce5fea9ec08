// Records a move needs that are not read yet, read before the move as a job
// of the connection when the engine may keep the window waiting: a server
// that stops answering, or one slow to give the rows, or a file database
// that runs a query again to reach them (a result without a key), leaves
// the window answering, and Escape stops the wait with the window where it
// was.

#include "platform/ado/connection.h"
#include "platform/ado/error.h"
#include "platform/ado/recordset.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/data/savewait_p.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"

namespace CorvaneVm2 {

bool dvw::readRowsFirst(std::int32_t first, std::int32_t count, std::function<void()> again,
                        std::function<void()> back) {
    // A move asked for while a read runs waits for it: the read's end runs
    // the move it was started for, from where the window stands then (the
    // scroll bar's latest value); keys and clicks do not reach the table
    // meanwhile.
    if (m_rowReadWait)
        return true;
    // Rows a file database reads by key come at once (or within its busy
    // timeout): they are read where they are needed, with no note shown.
    if (!mrec || !mConnection || Refreshing() || m_saveWait)
        return false;
    bool atHand = true;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { atHand = mrec->RowsAtHand(first, count); });
    vb::Err().set(before);
    if (atHand)
        return false;
    auto wait = std::make_shared<SaveWait>(this, waitNote(2757));
    const QPointer<dvw> self(this);
    const auto ended = [self, again = std::move(again),
                        back = std::move(back)](std::exception_ptr error) {
        if (!self)
            return;
        dvw &table = *self;
        const bool stopped = table.m_rowReadWait && table.m_rowReadWait->stoppedByUser();
        table.m_rowReadWait.reset();
        if (table.m_released)
            return;
        const vb::ErrInfo kept = vb::Err().info();
        if (!error) {
            if (again)
                vb::resumeNext([&] { again(); });
            vb::Err().set(kept);
            return;
        }
        const vb::ErrInfo failure = waitErrorOf(error);
        if (back)
            vb::resumeNext([&] { back(); });
        if (table.mConnection && table.mConnection->IsLost()) {
            // The server went away (or was given up as it did not answer):
            // said plainly, and once it is back the table is read again on a
            // new connection, as after a Refresh that met it.
            vb::resumeNext([&] { table.mConnection->Errors()->Clear(); });
            const QString givenUp = ado::Connection::givenUpText();
            const bool wasGivenUp =
                failure.description.contains(givenUp) || table.mConnection->IsGivenUp();
            table.connectAgainThen(2743, 2744, 2791, basLocale::LoadLocalString(2738),
                                   wasGivenUp ? givenUp : QString(), [self](bool connected) {
                                       if (connected && self && !self->m_released)
                                           self->refreshAndReport(false);
                                   });
            vb::Err().set(kept);
            return;
        }
        if (!(stopped && failure.number == ado::adErrOperationCancelled)) {
            vb::Err().set(failure);
            vb::resumeNext(
                [&] { basZebGrid::ShowErrorAbout(table.mConnection, 0, table.Subject({})); });
        }
        vb::resumeNext([&] {
            if (table.mConnection)
                table.mConnection->Errors()->Clear();
        });
        vb::Err().set(kept);
    };
    m_rowReadWait = wait;
    try {
        wait->setJob(mrec->ReadRowsJob(first, count, ended, this));
    } catch (...) {
        // Refused before it reached the engine (another window's work, a
        // connection given up): the caller moves at once and meets why.
        vb::takeCurrentException();
        vb::Err().Clear();
        m_rowReadWait.reset();
        return false;
    }
    return true;
}

} // namespace CorvaneVm2
