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
#include "platform/forms/toolbar.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/tbt.h"
#include "rok2/foundation/variantcompare.h"

#include <QApplication>
#include <QDateTime>
#include <QScrollBar>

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
    if (locked == mfDataLocked)
        return;
    const vb::ErrInfo before = vb::Err().info();
    auto enable = [&](const char *key, bool on) {
        vb::resumeNext([&] { button(*tbr1, QString::fromLatin1(key))->setEnabled(on); });
    };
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
        // The effective updatability narrows the one set on the control, not
        // the last effective one: a read-only source must not keep a later
        // updatable one from inserting.
        vb::resumeNext([&] {
            int mask = 0;
            const bool readOnlyMode = mConnection && mConnection->Mode() == ado::adModeRead;
            if (!readOnlyMode) {
                mask = ReadOnly() ? 0 : 5;
                if (mrec && mrec->Supports(ado::adDelete))
                    mask |= 2;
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

void dvw::ComputeVisibleLines() {
    const bool byCode = mfGridRowByCode;
    mfGridRowByCode = true;
    const int rowHeight = std::max(1, fgd1->RowHeight(0));
    const int gridHeight = int(fgd1->height() * 15); // twips
    m_visibleLines = std::max(0, gridHeight / rowHeight - 1);
    mfGridRowByCode = byCode;
}

void dvw::FillGrid(bool rebuild) {
    if (!mrec || mfDataLocked || !mrecNav)
        return;
    if (m_visibleLines <= 0)
        ComputeVisibleLines();
    const int lines = std::max(1, int(m_visibleLines));
    const bool insertAllowed = mlngUpdatability & InsertUpd;
    const std::vector<ColumnPtr> columns =
        mColumns ? mColumns->NewEnum() : std::vector<ColumnPtr>{};

    // Keep the current record inside the window, unless the record scroll
    // bar put the window's top where it wants it.
    std::int32_t current = 0;
    vb::resumeNext([&] {
        const vb::Variant position = RecordPosition(mrec);
        current = position.isNumeric() ? vb::CLng(position) : 0;
    });
    vb::Err().Clear();
    if (mlngTopPosition < 1)
        mlngTopPosition = 1;
    if (!m_fillFromScroll && current > 0 &&
        (current < mlngTopPosition || current >= mlngTopPosition + lines))
        mlngTopPosition = std::max(1, current - lines + 1);
    if (rebuild)
        mavarRowBookmarks.clear();

    std::vector<vb::Variant> bookmarks;
    bookmarks.emplace_back(); // the caption row
    mfGridAtEnd = false;
    bool positioned = false;
    vb::resumeNext([&] {
        if (mrecNav->RecordCount() != 0) {
            mrecNav->setAbsolutePosition(mlngTopPosition);
            positioned = true;
        }
    });
    vb::Err().Clear();
    fgd1->setRows(1);
    while (positioned && int(bookmarks.size()) <= lines && !mrecNav->EOF_()) {
        const int row = int(bookmarks.size());
        fgd1->setRows(row + 1);
        bookmarks.push_back(mrecNav->Bookmark());
        for (const ColumnPtr &c : columns) {
            if (!c->Visible())
                continue;
            vb::Variant value = c->CellDisplayValue(2);
            vb::resumeNext([&] { FormatDisplayValue(c, value, mrecNav); });
            ArrayToDisplayText(value);
            vb::resumeNext([&] { WriteGridCell(std::int16_t(row), c->Index(), value); });
        }
        mrecNav->MoveNext();
    }
    if (!positioned || mrecNav->EOF_()) {
        mfGridAtEnd = true;
        if (insertAllowed && int(bookmarks.size()) <= lines) {
            const int row = int(bookmarks.size());
            fgd1->setRows(row + 1);
            bookmarks.emplace_back(QStringLiteral("*1"));
        }
    }
    vb::Err().Clear();
    mavarRowBookmarks = bookmarks;
    malngRowMarks.assign(bookmarks.size(), 0);
    for (std::size_t row = 1; row < bookmarks.size(); ++row)
        if (IsRowMark(bookmarks[row]))
            SetRowMark(std::int16_t(row), 1);
    mintCurrentGridRow = -1;
    GotoCurrentRow();
    // An empty table that may grow shows only the new-record line, and the
    // record to fill in starts at once.
    if (bookmarks.size() == 2 && IsRowMark(bookmarks[1]) && insertAllowed &&
        TryEditMode() != ado::adEditAdd)
        AddNewRecord();
}

void dvw::WriteGridCell(std::int16_t row, std::int32_t col, const vb::Variant &value) {
    if (row < 0)
        return;
    if (row == 0)
        row = mintCurrentGridRow;
    if (row < 1 || col < 1 || col >= fgd1->Cols())
        return;
    ColumnPtr column;
    for (const ColumnPtr &c : mColumns->NewEnum())
        if (c->Index() == col)
            column = c;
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
    fgd1->setTextMatrix(row, col, value.isNull() || value.isEmpty() ? QString() : vb::CStr(value));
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
    if (row < 0 || row >= std::int16_t(malngRowMarks.size()))
        return;
    if (malngRowMarks[std::size_t(row)] == mark && mark != 0)
        return;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const int oldRow = fgd1->Row(), oldCol = fgd1->Col();
        const bool byCode = mfGridRowByCode;
        mfGridRowByCode = true;
        fgd1->setRow(row);
        fgd1->setCol(0);
        fgd1->setCellPicture(mark > 0 ? iml1->ListImages().Item(mark)->Picture() : nullptr);
        fgd1->setRow(oldRow);
        fgd1->setCol(oldCol);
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
    if (fgd1->Rows() - fgd1->FixedRows() > 1)
        fgd1->RemoveItem(row);
    else
        fgd1->setRows(fgd1->FixedRows());
    mfGridRowByCode = byCode;
    // The rows below move up; the freed last entries become empty.
    if (std::size_t(row) < mavarRowBookmarks.size()) {
        mavarRowBookmarks.erase(mavarRowBookmarks.begin() + row);
        mavarRowBookmarks.emplace_back();
    }
    if (std::size_t(row) < malngRowMarks.size()) {
        malngRowMarks.erase(malngRowMarks.begin() + row);
        malngRowMarks.push_back(0);
    }
    if (mintCurrentGridRow == row)
        mintCurrentGridRow = -1;
    else if (mintCurrentGridRow > row)
        --mintCurrentGridRow;
}

void dvw::InsertGridRow(std::int16_t position, const vb::Variant &bookmark) {
    const bool byCode = mfGridRowByCode;
    mfGridRowByCode = true;
    if (position <= 0 || position >= fgd1->Rows()) {
        position = std::int16_t(fgd1->Rows());
        fgd1->AddItem(QString());
    } else {
        fgd1->AddItem(QString(), position);
    }
    mfGridRowByCode = byCode;
    const std::size_t at = std::size_t(position);
    if (mavarRowBookmarks.size() < at)
        mavarRowBookmarks.resize(at);
    mavarRowBookmarks.insert(mavarRowBookmarks.begin() + std::ptrdiff_t(at), bookmark);
    if (malngRowMarks.size() < at)
        malngRowMarks.resize(at, 0);
    malngRowMarks.insert(malngRowMarks.begin() + std::ptrdiff_t(at), 0);
    if (mintCurrentGridRow >= position)
        ++mintCurrentGridRow;
}

float dvw::CellLeft() {
    KeepLeftCol(true);
    const float value = float(fgd1->CellLeft()) * msngPixelFactorX;
    KeepLeftCol(false);
    return value;
}

float dvw::CellTop() {
    KeepLeftCol(true);
    const float value = float(fgd1->CellTop()) * msngPixelFactorY;
    KeepLeftCol(false);
    return value;
}

float dvw::CellWidth() {
    KeepLeftCol(true);
    const float value = float(fgd1->CellWidth());
    KeepLeftCol(false);
    return value;
}

float dvw::CellHeight() {
    KeepLeftCol(true);
    const float value = float(fgd1->CellHeight());
    KeepLeftCol(false);
    return value;
}

void dvw::PaintGridRow(std::int16_t &row) {
    const vb::ErrInfo before = vb::Err().info();
    if (row < 0)
        row = mintCurrentGridRow;
    if (row < 1) {
        vb::Err().set(before);
        return;
    }
    const bool current = row == mintCurrentGridRow;
    bool dirty = false;
    if (current)
        vb::resumeNext([&] { dirty = Dirty(); });
    int mark = dirty ? 4 : (current ? 2 : 0);
    if (row < std::int16_t(mavarRowBookmarks.size()) &&
        IsRowMark(mavarRowBookmarks[std::size_t(row)]))
        mark += 1;
    SetRowMark(row, mark);
    vb::resumeNext([&] {
        for (const ColumnPtr &c : mColumns->NewEnum()) {
            if (!c->Visible())
                continue;
            vb::Variant value;
            if (current) {
                value = c->DisplayValue();
            } else {
                value = c->CellDisplayValue(2);
                vb::resumeNext([&] { FormatDisplayValue(c, value, mrecNav); });
            }
            ArrayToDisplayText(value);
            WriteGridCell(row, c->Index(), value);
        }
    });
    if (current)
        vb::resumeNext([&] { button(*tbr1, QStringLiteral("Undo"))->setEnabled(dirty); });
    vb::Err().set(before);
}

void dvw::GotoCurrentRow() {
    const vb::ErrInfo before = vb::Err().info();
    std::int16_t found = -1;
    vb::resumeNext([&] {
        const vb::Variant bookmark = CurrentBookmark(mrec);
        for (std::size_t row = 1; row < mavarRowBookmarks.size(); ++row)
            if (mavarRowBookmarks[row] == bookmark) {
                found = std::int16_t(row);
                break;
            }
    });
    const std::int16_t previous = mintCurrentGridRow;
    mintCurrentGridRow = found;
    if (previous > 0 && previous != found) {
        std::int16_t row = previous;
        PaintGridRow(row);
    }
    if (found > 0) {
        const bool byCode = mfGridRowByCode;
        mfGridRowByCode = true;
        vb::resumeNext([&] { fgd1->setRow(found); });
        mfGridRowByCode = byCode;
        std::int16_t row = found;
        PaintGridRow(row);
    }
    vb::Err().set(before);
}

void dvw::StartGrid() {
    const vb::ErrInfo before = vb::Err().info();
    ConnectGridEvents();
    vb::resumeNext([&] {
        for (const ColumnPtr &c : mColumns->NewEnum())
            if (c->Visible() && !c->ReadOnly()) {
                mActiveColumn = c;
                mintGridCol = c->Index();
                break;
            }
    });
    vb::resumeNext([&] { FillGrid(true); });
    vb::resumeNext([&] { fgd1->setAllowUserResizing(mlngAllowCellResizing); });
    mfGridBusy = false;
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
        vb::resumeNext([&] {
            const std::int32_t value = vb::CLng(m_savedView[3]);
            if (value >= vsc->maximum())
                setRecordCount(fgd1->Rows() + value - fgd1->FixedRows() - 1);
            const bool byCode = mfScrollByCode;
            mfScrollByCode = true;
            vsc->setValue(value);
            mfScrollByCode = byCode;
        });
        vb::resumeNext([&] { fgd1->setCol(vb::CLng(m_savedView[0])); });
        vb::resumeNext([&] { fgd1->setLeftCol(vb::CLng(m_savedView[1])); });
    }
    vb::Err().set(before);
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
    // The record-number box closes without moving.
    vb::resumeNext([&] {
        bool fMove = false;
        GotoRecordNumber(fMove);
    });
    vb::Err().Clear();
    // A change that did not end a drag passes the focus on when the bar
    // gets it.
    mfScrollPassFocus = !mfScrollDragged;
    mfScrollDragged = false;
    if (CurrentView() == GridView) {
        // The window shows the records from the new top on, wherever the
        // current record is.
        vb::resumeNext([&] {
            if (vsc->value() == mlngTopPosition)
                return;
            mlngTopPosition = vsc->value();
            m_fillFromScroll = true;
            FillGrid(false);
        });
        m_fillFromScroll = false;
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
        if (!SaveRecord()) {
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
