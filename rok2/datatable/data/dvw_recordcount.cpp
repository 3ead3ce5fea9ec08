// The record count with its estimate while rows arrive, the record scroll
// bar that follows it, positions and bookmarks with the new-record marks,
// and the host hooks installed through the count.

#include "platform/ado/connection.h"
#include "platform/ado/error.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/screen.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"

#include <QScrollBar>

namespace CorvaneVm2 {

// Keeps the record count, and through it the scroll bar, in step with the bound recordset, and
// binds that recordset to a data source. The count lives in mvarRecordCount: RecordCount refreshes
// it from the recordset or keeps an estimate, and setRecordCount stores it and sets the bar's
// range. A new record pending on a server cursor gets special treatment throughout: it is counted
// apart, placed one past the last record and given a text mark as its bookmark.
vb::Variant dvw::RecordCount() {
    if (!mrec)
        return std::int16_t(0);
    // An equality, not a bit test: a recordset still fetching has a further state bit set and
    // takes the estimate below.
    if (mrec->State() == ado::adStateOpen) {
        std::int32_t count = CountRecords(mrec);
        // CountRecords includes a pending new record on a server cursor, and it is taken off again
        // until mfNewRowCounted is set. With 10 stored records it gives 11, and 10 is returned.
        if (TryEditMode() == ado::adEditAdd && !mfNewRowCounted)
            count -= 1;
        mvarRecordCount = count;
    } else {
        // The estimate never starts below 50: empty or 30 becomes 50, while 120 stays 120.
        const std::int32_t estimate = mvarRecordCount.isEmpty() ? 0 : vb::CLng(mvarRecordCount);
        if (estimate < 50)
            mvarRecordCount = std::int32_t(50);
    }
    return mvarRecordCount;
}

// Takes two kinds of value: a pair of name and object installs a host hook and leaves the count
// alone, anything else is the new count.
void dvw::setRecordCount(const vb::Variant &value) {
    if (value.isArray()) {
        // Positions 0 and 1 must both exist; other arrays are ignored.
        if (value.lBound() > 0 || value.uBound() < 1)
            return;
        const vb::Variant &key = value.at(0);
        if (key.isString() && key.stringRef() == QLatin1String("dvwDotnet"))
            mHostCallback = value.at(1).object();
        else if (key.isString() && key.stringRef() == QLatin1String("rokConDotnet"))
            mHostBroker = value.at(1);
        return;
    }
    // The first count after an empty one is only stored, without touching the bar. In
    // setRecordCount(RecordCount()) with a recordset bound, the inner call has already filled the
    // field, so the range is set.
    if (mvarRecordCount.isEmpty()) {
        mvarRecordCount = value;
        return;
    }
    mvarRecordCount = value;
    const std::int32_t count = vb::CLng(value);
    const std::int32_t lines = m_visibleLines;
    std::int64_t max = 0;
    const bool insertAllowed = mlngUpdatability & InsertUpd;
    if (mlngView == FormView) {
        vsc->setPageStep(1);
        // One position for each record and one more for the new record, unless it is already being
        // added: 10 records give 11.
        max = count + ((insertAllowed && TryEditMode() != ado::adEditAdd) ? 1 : 0);
    } else {
        vsc->setPageStep(std::max(1, lines - 1));
        // The range shrinks by the lines that fit the grid. With 100 records, 20 lines and
        // inserting allowed it is 100 - 19 + 1 + 1 = 83. With 5 records it would be -12, which is
        // raised to 1 below.
        max = std::int64_t(count) - (lines - 1) + 1 + (insertAllowed ? 1 : 0);
    }
    if (max <= 0)
        max = 1;
    // Lowering the maximum can move the bar's value and signal a change, so the flag marks the
    // move as made by code. The former value is put back, not false, so that nested calls keep
    // their mark.
    const bool byCode = mfScrollByCode;
    mfScrollByCode = true;
    vsc->setMaximum(int(std::min<std::int64_t>(max, 2147483647)));
    mfScrollByCode = byCode;
}

// Raises the estimate to the records already read, so 730 read beat an estimate of 50, and stores
// the result as the start of the next estimate.
std::int32_t dvw::CountRecordsSoFar() {
    std::int32_t count = vb::CLng(RecordCount());
    // While the keys arrive the count is an estimate that follows them a few
    // times a second: the records read are there already.
    if (mrec && (mrec->State() & ado::adStateFetching))
        count = std::max(count, mrec->RecordCount());
    setRecordCount(count);
    return count;
}

std::int32_t dvw::CountRecords(const RecordsetPtr &rs) {
    if (!rs)
        vb::raiseError(91);
    std::int32_t count = rs->RecordCount();
    if (TryEditMode() == ado::adEditAdd && IsServerCursor())
        count += 1;
    return count;
}

// A new record pending on a server cursor stands one past the last, so with 10 records it is at
// 11.
vb::Variant dvw::RecordPosition(const RecordsetPtr &rs) {
    if (!rs)
        vb::raiseError(91);
    if (IsServerCursor() && rs->editModeUnchecked() == ado::adEditAdd)
        return std::int32_t(rs->RecordCount() + 1);
    return std::int32_t(rs->AbsolutePosition());
}

std::int32_t dvw::RecordEditMode() const {
    if (!mrec)
        vb::raiseError(91);
    return mrec->EditMode();
}

// Gives -1 when the mode cannot be read, which equals no ADO edit mode, so callers can compare
// without a check. The error state is left as it was.
std::int32_t dvw::TryEditMode() const {
    std::int32_t mode = -1;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { mode = RecordEditMode(); });
    vb::Err().set(before);
    return mode;
}

bool dvw::IsServerCursor() const {
    return mrec && mrec->CursorLocation() == ado::adUseServer;
}

vb::Variant dvw::CurrentBookmark(const RecordsetPtr &rs) const {
    if (!rs)
        vb::raiseError(91);
    // The mark is "*0" once the pending record has changes and "*1" while it is untouched.
    if (mrec && mrec->editModeUnchecked() == ado::adEditAdd && IsServerCursor()) {
        // A pending new record on a server cursor has no bookmark yet: a mark
        // stands for it unless the provider gives one.
        vb::Variant answer =
            const_cast<dvw *>(this)->Dirty() ? QStringLiteral("*0") : QStringLiteral("*1");
        vb::resumeNext([&] { answer = rs->Bookmark(); });
        // A refused bookmark is expected here, so its traces are removed from both error stores
        // before a later check can take them for a failure.
        vb::Err().Clear();
        if (mConnection)
            mConnection->Errors()->Clear();
        return answer;
    }
    return rs->Bookmark();
}

void dvw::GotoBookmark(const RecordsetPtr &rs, const vb::Variant &bookmark) {
    if (!bookmark.isString()) {
        rs->setBookmark(bookmark);
        return;
    }
    // A text bookmark is valid only as a row mark and only for the table's own recordset. Going to
    // it starts a new record, or stays on the one already pending.
    if (!IsRowMark(bookmark) || rs != mrec)
        vb::raiseError(5);
    if (mrec->editModeUnchecked() != ado::adEditAdd)
        mrec->AddNew();
}

void dvw::setDataSource(const com::ObjectPtr &source) {
    if (source == mDataSource)
        return;
    const int pointer = forms::Screen().MousePointer();
    forms::Screen().setMousePointer(11);
    mDataSource = source;
    if (!UserMode()) {
        update();
    } else if (!source) {
        vb::resumeNext([&] { mColumns->UnbindColumns(); });
        mConnection.reset();
        disconnectRecordsetEvents();
        mrec.reset();
        mrecNav.reset();
    } else {
        // The checks further down take any error number as a failure of this binding, so an older
        // error must be gone first.
        vb::Err().Clear();
        auto firstConnection = [&] {
            const vb::Variant connections =
                com::callByName(source, u"Connections", com::InvokePropertyGet);
            com::Arguments one{vb::Variant(std::int32_t(1))};
            return com::invoke(connections.object(), com::DispIdValue, com::InvokePropertyGet, one)
                .objectAs<ado::Connection>();
        };
        if (mstrDataMember.isEmpty()) {
            vb::resumeNext([&] { setConnection(firstConnection()); });
            if (!mstrRecordSource.isEmpty())
                vb::resumeNext([&] { Refresh(WithRecordSource); });
        } else {
            RecordsetPtr member;
            vb::resumeNext([&] {
                const vb::Variant object =
                    com::callByName(source, u"object", com::InvokePropertyGet);
                const vb::Variant recordsets =
                    com::callByName(object.object(), u"Recordsets", com::InvokePropertyGet);
                com::Arguments key{vb::Variant(mstrDataMember)};
                member =
                    com::invoke(recordsets.object(), com::DispIdValue, com::InvokePropertyGet, key)
                        .objectAs<ado::Recordset>();
                // A member that is not a recordset counts as an error, so that it is reported
                // below.
                if (!member)
                    vb::raiseError(13);
            });
            if (member && !member->activeConnection())
                vb::resumeNext([&] { mConnection = firstConnection(); });
            // A failed fallback connection also keeps the recordset from being bound.
            if (vb::Err().Number() == 0 && member)
                vb::resumeNext([&] { setRecordset(member); });
        }
        // Leaves before the first-binding step, which therefore remains due for a later source.
        if (vb::Err().Number() != 0) {
            basZebGrid::ShowError(mConnection, 0, basLocale::LoadLocalString(2706));
            return;
        }
    }
    PropertyChanged(QStringLiteral("DataSource"));
    if (!m_firstBindingDone) {
        // The first binding fills the form view's controls and applies the view.
        m_firstBindingDone = true;
        vb::resumeNext([&] { PushControls(); });
        vb::resumeNext([&] { setView(View()); });
        vb::Err().Clear();
    }
    forms::Screen().setMousePointer(pointer);
}

// A named member replaces the record source; an empty one leaves it alone. Nothing is bound here,
// as setDataSource reads the member when it is given a new source.
void dvw::setDataMember(const QString &member) {
    mstrDataMember = member;
    if (!member.isEmpty())
        setRecordSource(QString());
    if (!UserMode())
        update();
    PropertyChanged(QStringLiteral("DataMember"));
}

} // namespace CorvaneVm2
