// The grid's events: entering and leaving cells moves the record and the
// active column and opens and closes the cell editor; clicks and Space toggle
// check-box cells; a click on the record-mark column selects the record.

#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/flexgrid.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/tbt.h"
#include "rok2/foundation/variantcompare.h"

#include <QScrollBar>

namespace CorvaneVm2 {

void dvw::ConnectGridEvents() {
    if (m_gridEventsConnected)
        return;
    m_gridEventsConnected = true;
    forms::FlexGrid &grid = *fgd1;
    grid.Click.connect([this] { GridClick(); });
    grid.EnterCell.connect([this] { GridEnterCell(); });
    grid.GotFocus.connect([this] { GridGotFocus(); });
    grid.KeyDown.connect(
        [this](std::int16_t keyCode, std::int16_t shift) { GridKeyDown(keyCode, shift); });
    grid.LeaveCell.connect([this] { GridLeaveCell(); });
    grid.MouseMove.connect([this](std::int16_t button, std::int16_t, float, float) {
        GridMouseMove();
        // A column's edge dragged: the editor follows its cell once the
        // grid has taken the new width.
        if (button == 1)
            FollowCellWithEditor();
    });
    grid.MouseUp.connect(
        [this](std::int16_t, std::int16_t, float, float) { FollowCellWithEditor(); });
    grid.Scroll.connect([this] { GridScroll(); });
    grid.SelChange.connect([this] { GridSelChange(); });
}

void dvw::GridClick() {
    if (!mfCheckCellEditing && View() == GridView && !mfGridRowByCode && !CellEditorShown() &&
        !WholeRecordSelected()) {
        // A click on the cell the cursor stands on brings its editor back
        // where the cell was entered while the table could not take the
        // keyboard (its window not active yet as a box closed, a refresh
        // ending meanwhile): no other cell is entered to show it.
        const vb::ErrInfo before = vb::Err().info();
        if (fgd1->ColWidth(fgd1->Col()) > 0)
            vb::resumeNext([&] { SwitchCellEditor(true); });
        vb::Err().set(before);
        return;
    }
    if (!mfCheckCellEditing || !mActiveColumn)
        return;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const ColumnPtr column = mActiveColumn;
        bool nullable = false;
        const auto format = column->DataFormat();
        if (format && format->Type() != com::StdDataFormat::fmtGeneral)
            nullable = !basZebGrid::VariantsEqual(format->NullValue(), format->FalseValue());
        else
            vb::resumeNext([&] { nullable = (column->DisplayField()->Attributes() & 32) != 0; });
        const vb::Variant v = column->DisplayValue();
        vb::Variant next(false);
        if (v.varType() == vb::vbBoolean && !v.boolean())
            next = vb::Variant(true);
        else if (v.varType() == vb::vbBoolean && nullable)
            next = vb::Variant(vb::Null);
        column->setDisplayValue(next);
    });
    vb::Err().set(before);
}

void dvw::GridEnterCell() {
    mfLeavingCell = false;
    // In form view the hidden grid's cursor follows the columns only.
    if (mfGridRowByCode || mfLoading || mfComputingLines || View() != GridView)
        return;
    // The control's own moves of the cursor note the cell they go to as the
    // last one handled.
    if (fgd1->Col() == mintEnteredCol && fgd1->Row() == mintEnteredRow)
        return;
    const vb::ErrInfo before = vb::Err().info();
    // A cell entered anew: a Home or End pressed on it is its first.
    m_lastKeyCode = 0;
    SaveRestoreGridCursor(false);
    // A click on the record-mark column moves to its record and keeps the
    // whole record selected, without an active cell.
    const bool wholeRecord =
        fgd1->Col() == fgd1->FixedCols() && fgd1->ColSel() == fgd1->Cols() - 1 && fgd1->Cols() > 2;
    const int col = fgd1->Col();
    if (!wholeRecord && col >= fgd1->FixedCols() && fgd1->ColWidth(col) > 0) {
        mintGridCol = std::int16_t(col);
        vb::resumeNext([&] { mActiveColumn = mColumns->Item(std::int32_t(col)); });
    }
    fgd1->setRedraw(false);
    vb::Err().Clear();
    vb::resumeNext([&] { GotoGridRow(std::int16_t(fgd1->Row())); });
    // The cursor stays with the record when it could not move (a refused save).
    if (CurrentGridRow() > 0 && fgd1->Row() != CurrentGridRow()) {
        const bool byCode = mfGridRowByCode;
        mfGridRowByCode = true;
        vb::resumeNext([&] { fgd1->setRow(CurrentGridRow()); });
        mfGridRowByCode = byCode;
    }
    if (wholeRecord) {
        SelectWholeRecord();
        fgd1->setRedraw(true);
        vb::Err().set(before);
        return;
    }
    // The window's last row may be cut off: entering it moves the window on.
    if (fgd1->Col() > 0 && fgd1->Rows() == fgd1->Row() + 1 && vsc->value() < vsc->maximum())
        vb::resumeNext([&] { vsc->setValue(vsc->value() + 1); });
    if (fgd1->ColWidth(fgd1->Col()) > 0)
        vb::resumeNext([&] { SwitchCellEditor(true); });
    fgd1->setFocusRect(forms::flexFocusLight);
    fgd1->setHighLight(0);
    mintEnteredCol = std::int16_t(fgd1->Col());
    mintEnteredRow = std::int16_t(fgd1->Row());
    fgd1->setRedraw(true);
    vb::Err().set(before);
}

void dvw::GridGotFocus() {
    if (CurrentGridRow() >= 0)
        GridEnterCell();
}

void dvw::GridKeyDown(std::int16_t keyCode, std::int16_t shift) {
    // Every other key reached the key handler through the control's preview.
    Q_UNUSED(shift);
    if (mfCheckCellEditing && keyCode == 32)
        GridClick();
}

void dvw::GridLeaveCell() {
    mfLeavingCell = true;
    if (mfGridRowByCode || !mfCellEditorActive || View() != GridView)
        return;
    if (CellEditorShown())
        mEditor->SayRefusalAgain();
    const vb::ErrInfo before = vb::Err().info();
    const bool closed = vb::resumeNext([&] { SwitchCellEditor(false); });
    bool fOk = true;
    if (closed) {
        bool dirty = false;
        vb::resumeNext([&] { dirty = mActiveColumn && mActiveColumn->Dirty(); });
        if (dirty)
            RaiseValidateValue(mintGridCol, fOk);
    }
    if (!closed || !fOk)
        SaveRestoreGridCursor(true);
    vb::Err().set(before);
}

void dvw::GridMouseMove() {
    const int col = fgd1->MouseCol();
    QString tip;
    const vb::ErrInfo before = vb::Err().info();
    if (col > 0)
        vb::resumeNext([&] { tip = mColumns->Item(std::int32_t(col))->ToolTipText(); });
    else if (cmdRsMark)
        tip = cmdRsMark->toolTip();
    vb::Err().set(before);
    if (fgd1->toolTip() != tip)
        fgd1->setToolTip(tip);
}

void dvw::FollowCellWithEditor() {
    if (m_editorFollowQueued || !mEditor || mEditor->isHidden())
        return;
    m_editorFollowQueued = true;
    const QPointer<dvw> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->m_editorFollowQueued = false;
            if (!self->m_released)
                self->PlaceCellEditor();
        },
        Qt::QueuedConnection);
}

void dvw::GridScroll() {
    if (mfLeavingCell || mfPlacingEditor)
        return;
    const vb::ErrInfo before = vb::Err().info();
    // The editor is laid over the cell, not inside the grid: it is placed
    // again, or stays closed while its column is out of view.
    if (vb::resumeNext([&] { SwitchCellEditor(false); }) && fgd1->ColIsVisible(fgd1->Col()))
        vb::resumeNext([&] { SwitchCellEditor(true); });
    vb::Err().set(before);
}

void dvw::GridSelChange() {
    // Only the user's selections count, not the control's own cursor moves.
    if (mfSelChanging || mfGridRowByCode || View() != GridView || !WholeRecordSelected())
        return;
    SelectWholeRecord();
}

bool dvw::WholeRecordSelected() const {
    const forms::FlexGrid &grid = *fgd1;
    return (grid.Col() == grid.FixedCols() && grid.ColSel() == grid.Cols() - 1 &&
            grid.Cols() > 2) ||
           grid.Col() == 0;
}

void dvw::SelectWholeRecord() {
    if (mfSelChanging)
        return;
    mfSelChanging = true;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { SwitchCellEditor(false); });
    // The record-mark column: the grid's cursor goes there, as the last cell
    // handled, so that entering it does not reopen the editor.
    SelectGridColumn(0);
    vb::resumeNext([&] { fgd1->setColSel(fgd1->Cols() - 1); });
    fgd1->setHighLight(1);
    fgd1->setFocusRect(forms::flexFocusHeavy);
    // A record being edited is saved; without a recordset there is none.
    const std::int32_t mode = TryEditMode();
    if (mode != ado::adEditNone && mode != -1)
        vb::resumeNext([&] { SaveRecord(); });
    vb::Err().set(before);
    mfSelChanging = false;
}

void dvw::SaveRestoreGridCursor(bool fSave) {
    if (fSave) {
        mintHeldRow = std::int16_t(fgd1->Row());
        mintHeldCol = std::int16_t(fgd1->Col());
        mfCellHeld = true;
        return;
    }
    if (!mfCellHeld)
        return;
    const bool byCode = mfGridRowByCode;
    mfGridRowByCode = true;
    vb::resumeNext([&] {
        fgd1->setRow(mintHeldRow);
        fgd1->setCol(mintHeldCol);
    });
    mfGridRowByCode = byCode;
    mfCellHeld = false;
}

} // namespace CorvaneVm2
