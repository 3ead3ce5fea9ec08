// The grid view of the data table, as far as the data side needs it: the
// toolbar state, the data lock, the row buffer filled from the navigation
// clone, the row marks and the refresh animation.

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/screen.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/basadosupport.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/tbt.h"
#include "rok2/foundation/variantcompare.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <functional>

namespace CorvaneVm2 {

namespace {

forms::ButtonPtr button(forms::Toolbar &toolbar, const QString &key) {
    return toolbar.Buttons().Item(vb::Variant(key));
}

} // namespace

void dvw::SetToolButtonValue(const QString &key, int value) {
    button(*tbr1, key)->setValue(value);
}

void dvw::SetToolButtonEnabled(const QString &key, bool enabled) {
    button(*tbr1, key)->setEnabled(enabled);
}

int dvw::ToolButtonValue(const QString &key) const {
    return button(*tbr1, key)->Value();
}

void dvw::setViewsAllowed(std::int32_t views) {
    mlngViewsAllowed = views;
    vb::resumeNext([&] { button(*tbr1, QStringLiteral("Grid"))->setEnabled(views & GridOnly); });
    vb::resumeNext([&] { button(*tbr1, QStringLiteral("Form"))->setEnabled(views & FormOnly); });
    if (!(views & FormOnly))
        mlngFormLayout = 0;
    PropertyChanged(QStringLiteral("ViewsAllowed"));
}

void dvw::SetDataLocked(bool locked) {
    const vb::ErrInfo before = vb::Err().info();
    auto enable = [&](const char *key, bool on) {
        vb::resumeNext([&] { button(*tbr1, QString::fromLatin1(key))->setEnabled(on); });
    };
    // The effective updatability narrows the one set on the control, not
    // the last effective one: a read-only source must not keep a later
    // updatable one from inserting.
    const auto narrowUpdatability = [&] {
        vb::resumeNext([&] {
            int mask = 0;
            const bool readOnlyMode = mConnection && mConnection->Mode() == ado::adModeRead;
            if (!readOnlyMode) {
                mask = ReadOnly() ? 0 : 5;
                if (mrec && mrec->Supports(ado::adDelete))
                    mask |= 2;
                // Rows may be appended where they cannot be changed (text
                // files).
                if (mrec && mrec->Supports(ado::adAddNew))
                    mask |= 4;
            }
            int recordsetUpdatability = 7;
            vb::resumeNext([&] {
                if (mrec)
                    recordsetUpdatability =
                        vb::CLng(mrec->Properties()
                                     ->Item(vb::Variant(QStringLiteral("Updatability")))
                                     ->Value());
            });
            mlngUpdatability = m_designedUpdatability & recordsetUpdatability & mask;
        });
    };
    if (locked == mfDataLocked) {
        // A recordset attached whole, never locked while it was read, is
        // narrowed all the same: a result that cannot save offers no new
        // record.
        if (!locked) {
            narrowUpdatability();
            if (!(mlngUpdatability & InsertUpd))
                enable("New", false);
            if (!(mlngUpdatability & DeleteUpd))
                enable("Delete", false);
        }
        vb::Err().set(before);
        return;
    }
    if (locked) {
        enable("New", false);
        enable("Delete", false);
        enable("Undo", false);
        vb::resumeNext([&] { SwitchCellEditor(false); });
        vb::resumeNext([&] {
            fgd1->setForeColor(0x808080);
            fgd1->setForeColorFixed(0x808080);
        });
        enable("Find", false);
        fgd1->setEnabled(false);
        mfDataLocked = true;
    } else {
        vb::resumeNext([&] { setViewsAllowed(mlngViewsAllowed); });
        narrowUpdatability();
        enable("New", mlngUpdatability & InsertUpd);
        enable("Delete", mlngUpdatability & DeleteUpd);
        bool dirty = false;
        vb::resumeNext([&] { dirty = Dirty(); });
        enable("Undo", dirty);
        vb::resumeNext([&] {
            fgd1->setForeColor(0x000000);
            fgd1->setForeColorFixed(0x000000);
        });
        enable("Find", true);
        fgd1->setEnabled(true);
        mfDataLocked = false;
    }
    vb::resumeNext([&] { cmdRsMark->setEnabled(!locked); });
    if (CurrentView() == FormView)
        for (const forms::ExtenderPtr &contained : ContainedControls())
            vb::resumeNext([&] { contained->setVisible(!locked); });
    vb::Err().set(before);
}

bool dvw::IsRowMark(const vb::Variant &value) {
    return value.isString() &&
           (value.stringRef() == QLatin1String("*0") || value.stringRef() == QLatin1String("*1"));
}

bool dvw::IsPlainColumn(Column &column) {
    return column.DisplayFieldName().isEmpty() && !column.ForeignDvw();
}

namespace {

// Sets the grid's row count as the control's own move: the cursor it clamps
// is no cell the user entered.
void setGridRows(forms::FlexGrid &grid, bool &moving, int rows) {
    const bool wasMoving = moving;
    moving = true;
    try {
        grid.setRows(rows);
    } catch (...) {
        moving = wasMoving;
        throw;
    }
    moving = wasMoving;
}

} // namespace

void dvw::setVisibleLines(std::int32_t lines) {
    const vb::ErrInfo before = vb::Err().info();
    forms::FlexGrid &grid = *fgd1;
    const bool redraw = grid.Redraw();
    const int rows = grid.Rows();
    const int fixed = grid.FixedRows();
    grid.setRedraw(false);
    const std::int32_t old = m_visibleLines;
    // The count is what the grid really shows: one more than asked is tried
    // first, then one fewer each time, until the last row starts inside the
    // grid. That last row may be cut off at the bottom.
    std::int32_t trial = lines + 1;
    for (;;) {
        bool stop = trial <= 1;
        if (!vb::resumeNext([&] {
                setGridRows(grid, mfGridRowByCode, fixed + trial);
                stop = stop || grid.RowIsVisible(fixed + trial - 1);
            }))
            stop = true;
        if (stop)
            break;
        --trial;
    }
    m_visibleLines = trial;
    if (m_visibleLines <= 0) {
        vsc->hide();
    } else {
        const std::size_t size = std::size_t(fixed + m_visibleLines);
        mavarRowBookmarks.resize(size);
        malngRowMarks.resize(size, 0);
        vsc->show();
        // The scroll bar's range and page follow the window.
        vb::resumeNext([&] { setRecordCount(RecordCount()); });
    }
    vb::resumeNext([&] { setGridRows(grid, mfGridRowByCode, rows); });
    if (m_visibleLines != old)
        vb::resumeNext([&] { FillGrid(FillSync); });
    grid.setRedraw(redraw);
    vb::Err().set(before);
}

void dvw::ComputeVisibleLines() {
    const bool computing = mfComputingLines;
    mfComputingLines = true;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const double rowHeight = fgd1->RowHeight(0);
        if (rowHeight <= 0)
            return;
        // Both heights in twips of this screen; rounded half to even.
        const double height = forms::pixelsToTwipsY(fgd1->height());
        setVisibleLines(std::int32_t(std::nearbyint(height / rowHeight - 1)));
        // A paint at this height finds the lines counted already.
        if (CurrentView() == GridView)
            m_linesHeight = this->height();
    });
    vb::Err().set(before);
    mfComputingLines = computing;
}

bool dvw::IsEmptyRecordset(const RecordsetPtr &rs) {
    const vb::ErrInfo before = vb::Err().info();
    bool empty = true;
    auto finish = [&] {
        vb::resumeNext([&] {
            if (mConnection)
                mConnection->Errors()->Clear();
        });
        vb::Err().set(before);
        return empty;
    };
    auto bookmarkReadable = [&] { return vb::resumeNext([&] { (void)rs->Bookmark(); }); };
    if (!rs)
        return finish();
    if (bookmarkReadable()) {
        empty = false;
        return finish();
    }
    if (TryEditMode() == ado::adEditNone) {
        vb::resumeNext([&] { rs->MoveFirst(); });
        empty = !bookmarkReadable();
        return finish();
    }
    bool fetching = true;
    vb::resumeNext([&] { fetching = (rs->State() & ado::adStateFetching) != 0; });
    if (fetching) {
        empty = false;
        return finish();
    }
    std::int32_t count = 1;
    vb::resumeNext([&] { count = CountRecords(rs); });
    empty = count == 0;
    return finish();
}

void dvw::FillGrid(int mode) {
    if (!mrec || !mrecNav || mfDataLocked)
        return;
    forms::FlexGrid &grid = *fgd1;
    const int fixed = grid.FixedRows();
    const bool sync = mode == FillSync;
    const bool insertAllowed = mlngUpdatability & InsertUpd;
    if (m_visibleLines <= 0)
        ComputeVisibleLines();
    const std::int32_t lines = std::max<std::int32_t>(0, m_visibleLines);
    if (mavarRowBookmarks.size() < std::size_t(fixed + lines)) {
        mavarRowBookmarks.resize(std::size_t(fixed + lines));
        malngRowMarks.resize(std::size_t(fixed + lines), 0);
    }
    // Whatever ends the fill, the grid paints again.
    struct RedrawOnExit {
        forms::FlexGrid &grid;
        ~RedrawOnExit() { grid.setRedraw(true); }
    } redrawOnExit{grid};

    // An empty recordset shows the new-record line with a record started
    // on it, or headings only.
    if (IsEmptyRecordset(mrec)) {
        vb::resumeNext([&] { GotoGridRow(-1); });
        vb::Err().Clear();
        if (insertAllowed && !mavarRowBookmarks.empty() &&
            std::size_t(fixed) < mavarRowBookmarks.size()) {
            setGridRows(grid, mfGridRowByCode, fixed + 1);
            mavarRowBookmarks[std::size_t(fixed)] = QStringLiteral("*1");
            vb::resumeNext([&] { AddNewRecord(); });
            vb::resumeNext([&] { GotoGridRow(std::int16_t(fixed)); });
            std::int16_t row = -1;
            PaintGridRow(row);
        } else {
            setGridRows(grid, mfGridRowByCode, fixed);
        }
        vb::Err().Clear();
        return;
    }

    const std::int32_t editMode = TryEditMode();
    if (sync && CurrentView() == FormView) {
        const std::int32_t mark = editMode == ado::adEditNone         ? 2
                                  : editMode == ado::adEditInProgress ? 4
                                  : editMode == ado::adEditAdd        ? 3
                                                                      : 0;
        SetRowMark(CurrentGridRow(), mark);
    }

    // A pending new record that is the only record: one row for it.
    std::int32_t navCount = -1;
    if (editMode == ado::adEditAdd)
        vb::resumeNext([&] { navCount = CountRecords(mrecNav); });
    vb::Err().Clear();
    if (editMode == ado::adEditAdd && navCount == 1) {
        setGridRows(grid, mfGridRowByCode, fixed + 1);
        mavarRowBookmarks[std::size_t(fixed)] = CurrentBookmark(mrec);
        GotoGridRow(std::int16_t(fixed));
        std::int16_t row = -1;
        PaintGridRow(row);
        return;
    }

    if (sync) {
        // The window starts at the current record; a pending new record
        // stands after the last one.
        if (editMode == ado::adEditAdd) {
            const int pointer = forms::Screen().MousePointer();
            forms::Screen().setMousePointer(11);
            if (!IsEmptyRecordset(mrecNav))
                vb::resumeNext([&] { mrecNav->MoveLast(); });
            forms::Screen().setMousePointer(pointer);
        } else {
            vb::resumeNext([&] { mrecNav->setBookmark(mrec->Bookmark()); });
        }
        vb::Err().Clear();
    }

    mintCurrentGridRow = -1;
    vb::Variant start;
    if (!IsEmptyRecordset(mrecNav))
        start = CurrentBookmark(mrecNav);

    grid.setRedraw(false);
    setGridRows(grid, mfGridRowByCode, fixed + lines);
    int filled = fixed;

    // The new-record lines at the end: the line to start one on, and a
    // pending new record that a server cursor does not count yet.
    int newLines = 0;
    if (insertAllowed) {
        newLines = 1;
        if (editMode == ado::adEditAdd) {
            bool dirty = false;
            vb::resumeNext([&] { dirty = Dirty(); });
            if (dirty)
                newLines = 2;
            if (!IsServerCursor())
                newLines -= 1;
        }
    }

    enum class State { Forward, Backward, NewLines } state = State::Forward;
    mfGridAtEnd = false;
    const int last = fixed + lines - 1;
    for (int i = fixed; i <= last; ++i) {
        if (mrecNav->EOF_()) {
            mfGridAtEnd = true;
            if (newLines > 0) {
                state = State::NewLines;
            } else {
                // The end came before the window was full: the records above
                // the start fill it from the top, one row fewer.
                GotoBookmark(mrecNav, start);
                if (mode == FillRedisplay || i >= last)
                    break;
                state = State::Backward;
                ++i;
                mrecNav->MovePrevious();
            }
        }
        if (mrecNav->BOF())
            break;
        std::int16_t row = std::int16_t(i);
        if (state == State::Backward) {
            InsertGridRow(std::int16_t(fixed), vb::Variant());
            row = std::int16_t(fixed);
        }
        vb::Variant bookmark;
        if (state == State::NewLines) {
            bookmark = newLines == 1 ? vb::Variant(QStringLiteral("*1")) : CurrentBookmark(mrecNav);
            --newLines;
        } else {
            bookmark = CurrentBookmark(mrecNav);
        }
        mavarRowBookmarks[std::size_t(row)] = bookmark;
        PaintGridRow(row);
        ++filled;
        if (state == State::Forward)
            MoveNavNext();
        else if (state == State::Backward)
            mrecNav->MovePrevious();
    }
    for (std::size_t r = std::size_t(filled); r < malngRowMarks.size(); ++r)
        malngRowMarks[r] = 0;
    setGridRows(grid, mfGridRowByCode, filled);

    // The scroll bar stands for the window's top record, in form view for
    // the current record.
    auto setScroll = [&](const vb::Variant &position) {
        const bool byCode = mfScrollByCode;
        mfScrollByCode = true;
        vb::resumeNext([&] { vsc->setValue(vb::CLng(position)); });
        mfScrollByCode = byCode;
    };
    if (CurrentView() == FormView) {
        setScroll(RecordPosition(mrec));
        GotoCurrentRow();
    } else if (filled > fixed) {
        GotoBookmark(mrecNav, mavarRowBookmarks[std::size_t(fixed)]);
        // A window filled upwards at the end starts above the top asked for:
        // the scroll bar and the top it last applied both follow the window,
        // so that the next move of the bar is taken as a move.
        const vb::Variant top = RecordPosition(mrecNav);
        setScroll(top);
        vb::resumeNext([&] { mlngTopPosition = vb::CLng(top); });
        GotoCurrentRow();
        if (sync && mintCurrentGridRow >= fixed) {
            mlngTopPosition = vb::CLng(RecordPosition(mrec)) - mintCurrentGridRow + 1;
            vb::resumeNext([&] { vsc->setValue(mlngTopPosition); });
        }
    }
    vb::Err().Clear();
}

void dvw::WriteGridCell(std::int16_t row, std::int32_t col, const vb::Variant &value) {
    ColumnPtr column;
    for (const ColumnPtr &c : mColumns->NewEnum())
        if (c->Index() == col)
            column = c;
    WriteGridCell(row, column.get(), col, value);
}

void dvw::WriteGridCell(std::int16_t row, Column *column, std::int32_t col,
                        const vb::Variant &value) {
    if (row < 0)
        return;
    if (row == 0)
        row = mintCurrentGridRow;
    if (row < 1 || col < 1 || col >= fgd1->Cols())
        return;
    if (column && !column->Visible())
        return;
    if (column && column->IsCheckBoxColumn()) {
        const int picture = basZebGrid::VariantsEqual(value, true)    ? 1
                            : basZebGrid::VariantsEqual(value, false) ? 2
                                                                      : 3;
        fgd1->setTextMatrix(row, col, QString());
        const int oldRow = fgd1->Row(), oldCol = fgd1->Col();
        const bool byCode = mfGridRowByCode;
        mfGridRowByCode = true;
        fgd1->setRow(row);
        fgd1->setCol(col);
        fgd1->setCellPicture(ImlCheck->ListImages().Item(picture)->Picture());
        fgd1->setCellPictureAlignment(4); // centred
        fgd1->setRow(oldRow);
        fgd1->setCol(oldCol);
        mfGridRowByCode = byCode;
        return;
    }
    // A time shows the seconds its clock reached and the milliseconds it
    // holds: rounding would carry 23:59:59.999 into the next day, and a
    // fraction cut off would show two different times as one. One finer
    // than a millisecond, which the engine gives as its text, shows in the
    // same form as the dates beside it, to every digit.
    QString text;
    if (value.isNull() || value.isEmpty())
        text = QString();
    else if (value.varType() == vb::vbDate)
        text = vb::generalDateTextToTheMillisecond(value.date());
    else if (value.isString() && column && isDateColumn(*column))
        text = vb::generalDateTextOfEngineText(value.stringRef());
    else
        text = vb::CStr(value);
    fgd1->setTextMatrix(row, col, text);
}

bool dvw::isDateColumn(const Column &column) {
    const vb::ErrInfo before = vb::Err().info();
    bool date = false;
    vb::resumeNext([&] {
        if (const FieldPtr field = column.Field())
            date = basAdoSupport::AdoTypeToVarType(field->Type()) == vb::vbDate;
    });
    vb::Err().set(before);
    return date;
}

void dvw::SetRowMark(std::int16_t row, std::int32_t mark) {
    // The current row's mark is also the status shown beside the form view.
    if (row == mintCurrentGridRow && mark != mlngStatusMark) {
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] {
            cmdRsMark->setPicture(mark > 0 ? iml1->ListImages().Item(mark)->Picture() : nullptr);
        });
        mlngStatusMark = mark;
        vb::Err().set(before);
    }
    if (row < 0 || std::size_t(row) >= malngRowMarks.size() ||
        malngRowMarks[std::size_t(row)] == mark)
        return;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const int oldRow = fgd1->Row(), oldRowSel = fgd1->RowSel();
        const int oldCol = fgd1->Col(), oldColSel = fgd1->ColSel();
        const bool byCode = mfGridRowByCode;
        mfGridRowByCode = true;
        vb::resumeNext([&] {
            fgd1->setRow(row);
            fgd1->setCol(0);
            if (mark > 0) {
                fgd1->setCellPictureAlignment(4); // centred
                fgd1->setCellPicture(iml1->ListImages().Item(mark)->Picture());
            } else {
                fgd1->setCellPicture(nullptr);
            }
        });
        vb::resumeNext([&] {
            fgd1->setRow(oldRow);
            fgd1->setRowSel(oldRowSel);
            fgd1->setCol(oldCol);
            fgd1->setColSel(oldColSel);
        });
        mfGridRowByCode = byCode;
    });
    malngRowMarks[std::size_t(row)] = mark;
    vb::Err().set(before);
}

void dvw::RemoveGridRow(std::int16_t row) {
    if (row < 1 || row >= fgd1->Rows())
        return;
    const bool byCode = mfGridRowByCode;
    mfGridRowByCode = true;
    // The grid keeps at least its headings; the last data row goes by
    // shrinking it.
    if (fgd1->Rows() - fgd1->FixedRows() > 1)
        vb::resumeNext([&] { fgd1->RemoveItem(row); });
    else
        vb::resumeNext([&] { fgd1->setRows(fgd1->FixedRows()); });
    mfGridRowByCode = byCode;
    // The entries below move up; the freed last ones become empty.
    if (std::size_t(row) < mavarRowBookmarks.size()) {
        mavarRowBookmarks.erase(mavarRowBookmarks.begin() + row);
        mavarRowBookmarks.emplace_back(QString());
    }
    if (std::size_t(row) < malngRowMarks.size()) {
        malngRowMarks.erase(malngRowMarks.begin() + row);
        malngRowMarks.push_back(0);
    }
    // The current record's row moves up with it, or is gone.
    if (mintCurrentGridRow == row)
        mintCurrentGridRow = -1;
    else if (mintCurrentGridRow > row)
        --mintCurrentGridRow;
}

void dvw::InsertGridRow(std::int16_t position, const vb::Variant &bookmark) {
    if (position <= 0)
        position = std::int16_t(fgd1->Rows());
    const bool byCode = mfGridRowByCode;
    mfGridRowByCode = true;
    try {
        fgd1->AddItem(QString(), int(position));
    } catch (...) {
        mfGridRowByCode = byCode;
        throw;
    }
    mfGridRowByCode = byCode;
    if (mintCurrentGridRow >= position)
        ++mintCurrentGridRow;
    // The window keeps its size: the entries from the row on move down and
    // the last falls off.
    const std::size_t at = std::size_t(position);
    if (at >= mavarRowBookmarks.size())
        return;
    mavarRowBookmarks.insert(mavarRowBookmarks.begin() + std::ptrdiff_t(at), bookmark);
    mavarRowBookmarks.pop_back();
    malngRowMarks.insert(malngRowMarks.begin() + std::ptrdiff_t(at), 0);
    malngRowMarks.pop_back();
}

namespace {

// A geometry read with the grid's first column held; 0 when it fails.
float cellGeometry(dvw &table, const std::function<double()> &read) {
    table.KeepLeftCol(true);
    const vb::ErrInfo before = vb::Err().info();
    double value = 0;
    if (!vb::resumeNext([&] { value = read(); }))
        value = 0;
    vb::Err().set(before);
    table.KeepLeftCol(false);
    return float(value);
}

} // namespace

// The grid counts its cells from its outer corner, its border included (the
// two pixels a bordered grid adds on the left), so the grid's place in the
// control and the cell's place in the grid give the cell's place in the
// control.
float dvw::CellLeft() {
    return cellGeometry(*this, [&] {
        const double gridLeft = forms::pixelsToTwipsX(fgd1->mapTo(this, QPoint()).x());
        return (gridLeft + fgd1->CellLeft()) * msngPixelFactorX;
    });
}

float dvw::CellTop() {
    return cellGeometry(*this, [&] {
        const double gridTop = forms::pixelsToTwipsY(fgd1->mapTo(this, QPoint()).y());
        return gridTop + fgd1->CellTop() * msngPixelFactorY;
    });
}

float dvw::CellWidth() {
    return cellGeometry(*this, [&] { return fgd1->CellWidth(); });
}

float dvw::CellHeight() {
    return cellGeometry(*this, [&] { return fgd1->CellHeight(); });
}

void dvw::PaintGridRow(std::int16_t &row) {
    const vb::ErrInfo before = vb::Err().info();
    if (row < 0)
        row = mintCurrentGridRow;
    const bool current = row == mintCurrentGridRow;
    bool dirty = false;
    bool fresh = false;
    if (current) {
        // Text typed in the cell and not yet taken is an edit of the row too.
        vb::resumeNext([&] { dirty = Dirty() || TypedInCell(); });
        fresh = TryEditMode() == ado::adEditAdd;
    }
    if (dirty)
        vb::resumeNext([&] { button(*tbr1, QStringLiteral("Undo"))->setEnabled(true); });
    if (row > 0 && std::size_t(row) < mavarRowBookmarks.size() &&
        IsRowMark(mavarRowBookmarks[std::size_t(row)]))
        fresh = true;
    SetRowMark(row, (dirty ? 4 : current ? 2 : 0) + (fresh ? 1 : 0));
    if (row < 0) {
        vb::Err().set(before);
        return;
    }
    vb::resumeNext([&] {
        if (current) {
            // The current record shows the values as the columns hold them,
            // edits included.
            for (const ColumnPtr &c : mColumns->NewEnum()) {
                vb::Variant value = c->DisplayValue();
                ArrayToDisplayText(value);
                vb::resumeNext([&] { WriteGridCell(row, c.get(), c->Index(), value); });
            }
        } else if (fresh) {
            for (const ColumnPtr &c : mColumns->NewEnum())
                vb::resumeNext([&] { WriteGridCell(row, c.get(), c->Index(), vb::Variant()); });
        } else {
            // Any other row shows the navigation recordset's record.
            for (const ColumnPtr &c : mColumns->NewEnum()) {
                vb::Variant value;
                if (!vb::resumeNext([&] {
                        value = c->CellDisplayValue(2);
                        FormatDisplayValue(c, value, mrecNav);
                    })) {
                    // The record cannot be read: no empty cell stands for it.
                    if (readFailed())
                        value = QStringLiteral("#Error");
                }
                ArrayToDisplayText(value);
                vb::resumeNext([&] { WriteGridCell(row, c.get(), c->Index(), value); });
            }
        }
    });
    vb::Err().set(before);
}

void dvw::GotoCurrentRow() {
    const vb::ErrInfo before = vb::Err().info();
    // The window's last row may be cut off: the current record counts as
    // shown only above it.
    const bool found = vb::resumeNext([&] {
        const vb::Variant bookmark = CurrentBookmark(mrec);
        const std::size_t first = std::size_t(fgd1->FixedRows());
        for (std::size_t row = first; row + 1 < mavarRowBookmarks.size(); ++row)
            if (basZebGrid::VariantsEqual(mavarRowBookmarks[row], bookmark)) {
                GotoGridRow(std::int16_t(row));
                return;
            }
        GotoGridRow(-1);
    });
    if (!found)
        vb::resumeNext([&] { GotoGridRow(-1); });
    vb::Err().set(before);
}

void dvw::StartGrid() {
    // Once in the control's life: a later attach keeps the active column
    // the user chose.
    if (mfGridStarted)
        return;
    const vb::ErrInfo before = vb::Err().info();
    ConnectGridEvents();
    if (mrec) {
        vb::resumeNext([&] {
            for (const ColumnPtr &c : mColumns->NewEnum())
                if (c->Visible() && !c->ReadOnly()) {
                    const bool byCode = mfGridRowByCode;
                    mfGridRowByCode = true;
                    vb::resumeNext([&] { SetActiveColumn(QString(), c->Index()); });
                    mfGridRowByCode = byCode;
                    break;
                }
        });
        vb::resumeNext([&] { FillGrid(FillSync); });
    }
    vb::resumeNext([&] { fgd1->setAllowUserResizing(UserMode() ? mlngAllowCellResizing : 3); });
    mfGridBusy = false;
    mfGridStarted = true;
    vb::Err().set(before);
}

void dvw::AnimateRefreshButton(std::int32_t step) {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        forms::ButtonPtr refresh = button(*tbr1, QStringLiteral("Refresh"));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (step == 1) {
            m_nextAnimation = now;
        } else if (step == 2) {
            if (now >= m_nextAnimation) {
                m_refreshFrame = m_refreshFrame % 6 + 1;
                refresh->setImage(QStringLiteral("Async%1").arg(m_refreshFrame - 1));
                m_nextAnimation = now + 300;
            }
        } else if (step == 0) {
            if (m_refreshFrame != 0)
                refresh->setImage(QStringLiteral("Refresh"));
            m_refreshFrame = 0;
        }
    });
    vb::Err().set(before);
}

void dvw::SaveRestoreView(std::int32_t step) {
    const vb::ErrInfo before = vb::Err().info();
    if (step == 0) {
        m_savedView[0] = fgd1->Col();
        m_savedView[1] = fgd1->LeftCol();
        m_savedView[2] = std::int32_t(mintCurrentGridRow);
        m_savedView[3] = vsc->value();
    } else if (!m_savedView[0].isEmpty()) {
        // The scroll bar refills the window from the saved top, as a scroll
        // by the user would; then the cursor goes back to its row.
        vb::resumeNext([&] {
            std::int32_t value = vb::CLng(m_savedView[3]);
            if (mrec && !(mrec->State() & ado::adStateFetching)) {
                // Every record is counted: there may be fewer now than the
                // window showed (another program shortened the table), and
                // the window goes no further than its last page.
                CountRecordsSoFar();
                value = std::min(value, vsc->maximum());
            } else if (value >= vsc->maximum()) {
                setRecordCount(fgd1->Rows() + value - fgd1->FixedRows() - 1);
            }
            if (vsc->value() == value)
                RecordScrollBarChanged();
            else
                vsc->setValue(value);
        });
        vb::resumeNext([&] { fgd1->setCol(vb::CLng(m_savedView[0])); });
        vb::resumeNext([&] { fgd1->setLeftCol(vb::CLng(m_savedView[1])); });
        vb::resumeNext([&] { GotoGridRow(std::int16_t(vb::CLng(m_savedView[2]))); });
        vb::resumeNext([&] {
            if (IsActiveControl())
                fgd1->setFocus();
        });
    }
    vb::Err().set(before);
}

void dvw::GotoWindowRecord(std::int32_t position) {
    if (CurrentView() != GridView || !mrec)
        return;
    const vb::ErrInfo before = vb::Err().info();
    const int fixed = fgd1->FixedRows();
    // The rows that show records: the new-record lines at the end do not.
    int last = fgd1->Rows() - 1;
    while (last >= fixed && std::size_t(last) < mavarRowBookmarks.size() &&
           IsRowMark(mavarRowBookmarks[std::size_t(last)]))
        --last;
    if (last < fixed) {
        vb::Err().set(before);
        return;
    }
    int row = std::clamp(fixed + int(position) - vsc->value(), fixed, last);
    // The window's last line may be cut off: the window moves on to show it.
    if (row >= fixed + m_visibleLines - 1 && row > fixed && vsc->value() < vsc->maximum()) {
        vb::resumeNext([&] { vsc->setValue(vsc->value() + 1); });
        --row;
    }
    vb::Err().Clear();
    vb::resumeNext([&] { GotoGridRow(std::int16_t(row)); });
    if (ErrorPending()) {
        // The record could not be left (its save was refused and said): the
        // window goes back to it.
        vb::Err().Clear();
        vb::resumeNext([&] {
            if (mConnection)
                mConnection->Errors()->Clear();
        });
        vb::resumeNext([&] { FillGrid(FillSync); });
    }
    vb::Err().set(before);
}

bool dvw::refusedWhileBusy() {
    if (!mConnection || !mConnection->refusesCalls())
        return false;
    // Records not read yet need the engine, which another window's work
    // holds: refused at once and said in the table's words, never waited
    // for, and nothing of the window changes.
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { mConnection->Errors()->Clear(); });
    vb::Err().Clear();
    vb::Err().setNumber(ado::adErrStillExecuting);
    vb::Err().setDescription(basLocale::LoadLocalString(2746));
    vb::Err().setSource(basZebGrid::ProductName());
    vb::resumeNext([&] { basZebGrid::ShowErrorAbout(mConnection, 0, Subject({})); });
    vb::Err().set(before);
    return true;
}

void dvw::RecordScrollBarChanged() {
    if (mfScrollByCode)
        return;
    const vb::ErrInfo before = vb::Err().info();
    auto putBackOnCurrentRecord = [&] {
        const bool byCode = mfScrollByCode;
        mfScrollByCode = true;
        vb::resumeNext([&] { vsc->setValue(vb::CLng(RecordPosition(mrec))); });
        mfScrollByCode = byCode;
    };
    vb::resumeNext([&] {
        if (mConnection)
            mConnection->Errors()->Clear();
    });
    // Another window's work holds the connection: the window stays where
    // it was, and the user hears why at once.
    if (refusedWhileBusy()) {
        const bool byCode = mfScrollByCode;
        mfScrollByCode = true;
        vb::resumeNext([&] {
            vsc->setValue(CurrentView() == GridView ? mlngTopPosition
                                                    : vb::CLng(RecordPosition(mrec)));
        });
        mfScrollByCode = byCode;
        vb::resumeNext([&] {
            bool fMove = false;
            GotoRecordNumber(fMove);
        });
        vb::Err().set(before);
        return;
    }
    // Records not read yet are read first, off the window's thread: the
    // window stays as it is meanwhile, and the bar goes back if the read
    // fails or is stopped.
    {
        const bool grid = CurrentView() == GridView;
        const bool moves = grid ? vsc->value() != mlngTopPosition : true;
        const bool dragged = mfScrollDragged;
        const QPointer<dvw> self(this);
        if (moves &&
            readRowsFirst(
                vsc->value(), grid ? std::max<std::int32_t>(m_visibleLines, 1) + 1 : 1,
                [self, dragged] {
                    if (!self)
                        return;
                    self->mfScrollDragged = self->mfScrollDragged || dragged;
                    self->RecordScrollBarChanged();
                },
                [self, grid] {
                    if (!self)
                        return;
                    self->mfScrollDragged = false;
                    const bool byCode = self->mfScrollByCode;
                    self->mfScrollByCode = true;
                    vb::resumeNext([&] {
                        self->vsc->setValue(grid ? self->mlngTopPosition
                                                 : vb::CLng(self->RecordPosition(self->mrec)));
                    });
                    self->mfScrollByCode = byCode;
                    // The record-number box the drag showed closes: while
                    // it is open no key reaches the table.
                    vb::resumeNext([&] {
                        bool fMove = false;
                        self->GotoRecordNumber(fMove);
                    });
                })) {
            vb::Err().set(before);
            return;
        }
    }
    // The record-number box closes without moving.
    vb::resumeNext([&] {
        bool fMove = false;
        GotoRecordNumber(fMove);
    });
    vb::Err().Clear();
    // A change that did not end a drag passes the focus on when the bar
    // gets it.
    const bool dragged = mfScrollDragged;
    mfScrollPassFocus = !mfScrollDragged;
    mfScrollDragged = false;
    if (CurrentView() == GridView) {
        // The window shows the records from the new top on, wherever the
        // current record is. An open editor goes first: it stands over a
        // cell of the window and would stay over another record.
        const std::int32_t oldTop = mlngTopPosition;
        if (vsc->value() != oldTop) {
            const bool editorWasOn = mfCellEditorActive;
            if (editorWasOn && !vb::resumeNext([&] { SwitchCellEditor(false); })) {
                // Its text cannot be taken: the window stays with it.
                const bool byCode = mfScrollByCode;
                mfScrollByCode = true;
                vsc->setValue(oldTop);
                mfScrollByCode = byCode;
                QApplication::beep();
                vb::Err().set(before);
                return;
            }
            mlngTopPosition = vsc->value();
            vb::Err().Clear();
            if (mrecNav)
                vb::resumeNext([&] { mrecNav->setAbsolutePosition(mlngTopPosition); });
            if (!ErrorPending()) {
                vb::resumeNext([&] { FillGrid(FillScroll); });
            } else {
                mlngTopPosition = oldTop;
                const bool byCode = mfScrollByCode;
                mfScrollByCode = true;
                vsc->setValue(oldTop);
                mfScrollByCode = byCode;
                basZebGrid::ShowErrorAbout(mConnection, 0, Subject({}));
            }
            vb::Err().Clear();
            // A drag goes to the record at the window's top; arrows and
            // pages only move the view.
            if (dragged)
                GotoWindowRecord(vsc->value());
            if (editorWasOn || dragged)
                vb::resumeNext([&] { SwitchCellEditor(true); });
        }
        if (mHostCallback)
            vb::resumeNext(
                [&] { com::callByName(mHostCallback, u"OnPullData", com::InvokeMethod); });
        vb::Err().set(before);
        return;
    }
    // The form view: the scroll bar's value is the current record's
    // position, one past the last standing for a new record. The values in
    // the controls are taken and saved before the record moves.
    vb::resumeNext([&] { PullControls(); });
    if (vb::Err().Number() != 0) {
        putBackOnCurrentRecord();
        QApplication::beep();
        vb::Err().set(before);
        return;
    }
    bool moved = true;
    bool dirty = false;
    vb::resumeNext([&] { dirty = Dirty(); });
    if (dirty) {
        // Saved first; the move to the record asked for follows once the
        // record is written, the form staying on it meanwhile.
        const std::int32_t asked = vsc->value();
        const QPointer<dvw> self(this);
        const std::optional<bool> saved =
            Saving() ? std::optional<bool>(false) : saveBefore([self, asked] {
                if (!self)
                    return;
                if (self->vsc->value() == asked)
                    self->RecordScrollBarChanged();
                else
                    self->vsc->setValue(asked);
            });
        if (!saved || !*saved) {
            putBackOnCurrentRecord();
            moved = false;
        }
    } else {
        std::int32_t position = 0;
        vb::resumeNext([&] { position = vb::CLng(RecordPosition(mrec)); });
        if (vsc->value() != position)
            CancelEdit();
    }
    if (moved) {
        vb::Err().Clear();
        vb::resumeNext([&] {
            if (vsc->value() == vsc->maximum())
                setRecordCount(RecordCount()); // the range may grow
            if (vsc->value() == vsc->maximum()) {
                if (mlngUpdatability & InsertUpd)
                    AddNewRecord();
                else if (mrec->State() & ado::adStateFetching)
                    mrec->setAbsolutePosition(vsc->value()); // the last read: no wait for the rest
                else
                    mrec->MoveLast();
            } else {
                mrec->setAbsolutePosition(vsc->value());
            }
        });
        vb::resumeNext([&] { ShowCurrentRecord(); });
        if (ErrorPending())
            putBackOnCurrentRecord();
    }
    vb::Err().set(before);
}

} // namespace CorvaneVm2
