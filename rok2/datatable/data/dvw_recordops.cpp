// Operations on the current record of the bound recordset.

#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"

#include <QScrollBar>

namespace CorvaneVm2 {

void dvw::CancelEdit() {
    vb::resumeNext([&] { SwitchCellEditor(false); });
    vb::resumeNext([&] {
        if (mrec && mrec->EditMode() != ado::adEditNone)
            mrec->CancelUpdate();
    });
    vb::Err().Clear();
}

void dvw::ShowCurrentRecord() {
    if (!mrecNav || mfGridRowByCode || mfLoading)
        return;
    vb::resumeNext([&] {
        if (mlngView == FormView) {
            const bool byCode = mfScrollByCode;
            mfScrollByCode = true;
            vsc->setValue(vb::CLng(RecordPosition(mrec)));
            mfScrollByCode = byCode;
        }
    });
    vb::resumeNext([&] { RefreshDisplayValues(); });
    vb::resumeNext([&] {
        GotoCurrentRow();
        if (mintCurrentGridRow < 0)
            FillGrid(true);
    });
    NewActiveRecord.raise();
    vb::resumeNext([&] { SwitchCellEditor(true); });
    vb::Err().Clear();
}

void dvw::RefreshDisplayValues() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        for (const ColumnPtr &c : mColumns->NewEnum())
            c->SetDisplayValue(c->CellDisplayValue(1));
    });
    vb::resumeNext([&] { SetToolButtonEnabled(QStringLiteral("Undo"), false); });
    vb::Err().set(before);
}

void dvw::RefreshRow() {
    SwitchCellEditor(false);
    const std::int32_t mode = TryEditMode();
    if (mode == ado::adEditInProgress) {
        CancelEdit();
    } else if (mode == ado::adEditAdd) {
        CancelEdit();
        mfNewRowCounted = false;
        vb::resumeNext([&] { FillGrid(true); });
    }
    vb::resumeNext([&] {
        if (mrec && mrec->Supports(ado::adResync)) {
            const vb::Variant bookmark = mrec->Bookmark();
            mrec->Resync(ado::adAffectCurrent, ado::adResyncAllValues);
            mrec->setBookmark(bookmark);
        }
    });
    vb::Err().Clear();
    RefreshDisplayValues();
    std::int16_t row = -1;
    PaintGridRow(row);
}

bool dvw::Dirty() {
    if (!mrec)
        return false;
    bool dirty = false;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        for (const ColumnPtr &c : mColumns->NewEnum())
            if (c->Visible() && c->Dirty()) {
                dirty = true;
                break;
            }
    });
    vb::Err().set(before);
    return dirty;
}

void dvw::setDirty(bool value) {
    if (!value)
        RefreshRow();
}

void dvw::setDisplayAll(bool value) {
    mfDisplayAll = value;
    PropertyChanged(QStringLiteral("DisplayAll"));
}

} // namespace CorvaneVm2
