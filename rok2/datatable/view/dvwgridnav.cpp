// Moving between the rows of the grid's window: leaving a row saves or
// abandons its record, the new-record line starts one, a record row moves
// the bound recordset to its record. Also the walk of the navigation
// recordset, which grows the record-count estimate as it passes it.

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/forms/flexgrid.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/variantcompare.h"

#include <QPointer>
#include <QScrollBar>

namespace CorvaneVm2 {

namespace {

constexpr std::int32_t errSaveFailed = 440;

// Sets a flag for the length of a scope, giving back its earlier value.
class FlagScope {
public:
    explicit FlagScope(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_was; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

} // namespace

void dvw::GotoGridRow(std::int16_t row) {
    if (row == mintCurrentGridRow)
        return;
    // A control whose recordset was dropped (a new connection) has no
    // record to go to.
    if (!mrec) {
        mintCurrentGridRow = -1;
        return;
    }
    forms::FlexGrid &grid = *fgd1;
    const int fixed = grid.FixedRows();
    auto bookmarkOf = [&](int r) {
        return r >= 0 && std::size_t(r) < mavarRowBookmarks.size()
                   ? mavarRowBookmarks[std::size_t(r)]
                   : vb::Variant();
    };
    auto becomeNewRecordLine = [&] {
        if (mintCurrentGridRow >= 0 && std::size_t(mintCurrentGridRow) < mavarRowBookmarks.size())
            mavarRowBookmarks[std::size_t(mintCurrentGridRow)] = QStringLiteral("*1");
    };

    const bool editorWasOn = CellEditorActive();
    const std::int32_t editMode = TryEditMode();
    vb::Variant current;
    vb::resumeNext([&] { current = CurrentBookmark(mrec); });
    vb::Err().Clear();
    bool leaving = row >= 0 && !basZebGrid::VariantsEqual(bookmarkOf(row), current);

    if (leaving) {
        if (Dirty()) {
            // The record is saved first, and the move follows once it is
            // written; meanwhile the grid stays on it. A save that failed
            // keeps the grid on this record, and the caller sees why.
            if (Saving()) {
                keepGridOnRecord();
                vb::raiseError(errSaveFailed);
            }
            // The record asked for, wherever the window stands once it is
            // saved: its row of the grid then, else the record itself.
            const QPointer<dvw> self(this);
            const vb::Variant wanted = bookmarkOf(row);
            const std::optional<bool> saved = saveBefore([self, row, wanted] {
                if (!self)
                    return;
                dvw &table = *self;
                int at = -1;
                for (int r = table.fgd1->FixedRows(); r < table.fgd1->Rows(); ++r)
                    if (std::size_t(r) < table.mavarRowBookmarks.size() &&
                        basZebGrid::VariantsEqual(table.mavarRowBookmarks[std::size_t(r)], wanted))
                        at = r;
                vb::resumeNext([&] {
                    if (at >= 0 || IsRowMark(wanted)) {
                        table.GotoGridRow(std::int16_t(at >= 0 ? at : row));
                    } else if (table.mrec) {
                        table.GotoBookmark(table.mrec, wanted);
                        table.FillGrid(FillSync);
                        table.ShowCurrentRecord();
                    }
                });
                vb::Err().Clear();
            });
            if (!saved) {
                // Meanwhile the caller stays on the record, as after a save
                // that failed (said by the save's end, if it fails).
                keepGridOnRecord();
                vb::raiseError(errSaveFailed);
            }
            if (!*saved) {
                if (!ErrorPending())
                    vb::raiseError(errSaveFailed);
                return;
            }
        } else {
            SwitchCellEditor(false);
            CancelEdit();
            if (editMode == ado::adEditAdd)
                becomeNewRecordLine();
        }
    }

    struct RedrawOnExit {
        forms::FlexGrid &grid;
        ~RedrawOnExit() { grid.setRedraw(true); }
    } redrawOnExit{grid};
    grid.setRedraw(false);
    // The row left keeps its cells, only its mark goes.
    if (mintCurrentGridRow >= 0 && mintCurrentGridRow < grid.Rows())
        SetRowMark(mintCurrentGridRow, IsRowMark(bookmarkOf(mintCurrentGridRow)) ? 1 : 0);

    if (row < fixed || row >= grid.Rows()) {
        mintCurrentGridRow = -1;
    } else {
        if (leaving)
            SwitchCellEditor(false);
        const vb::Variant target = bookmarkOf(row);
        bool started = false;
        bool addedOk = false;
        bool moved = true;
        std::int32_t mark = 2;
        if (IsRowMark(target)) {
            if (TryEditMode() != ado::adEditAdd) {
                bool cancel = false;
                BeforeAddNew.raise(cancel);
                SwitchCellEditor(false);
                if (cancel) {
                    moved = false;
                } else {
                    {
                        FlagScope adding(mfAddingRow);
                        vb::Err().Clear();
                        addedOk = vb::resumeNext([&] { mrec->AddNew(); });
                    }
                    started = true;
                    mark = 3;
                }
            } else {
                bool dirty = false;
                vb::resumeNext([&] { dirty = Dirty(); });
                mark = dirty ? 5 : 3;
            }
        } else {
            bool same = false;
            vb::resumeNext([&] { same = basZebGrid::VariantsEqual(target, mrec->Bookmark()); });
            vb::Err().Clear();
            if (!same) {
                if (TryEditMode() == ado::adEditAdd) {
                    CancelEdit();
                    becomeNewRecordLine();
                }
                {
                    FlagScope moving(mfGridRowByCode);
                    mrec->setBookmark(target);
                }
                ShowCurrentRecord();
                leaving = false;
            }
            mark = TryEditMode() == ado::adEditInProgress ? 4 : 2;
        }
        if (moved) {
            mintCurrentGridRow = row;
            SetRowMark(row, mark);
            if (leaving)
                RefreshDisplayValues();
            PaintGridRow(row);
            mintEnteredRow = row;
            mintEnteredCol = std::int16_t(grid.Col());
            {
                FlagScope moving(mfGridRowByCode);
                vb::resumeNext([&] { grid.setRow(row); });
            }
            if (started) {
                bool ok = addedOk;
                AfterAddNew.raise(ok);
                vb::resumeNext([&] { SwitchCellEditor(true); });
            }
        }
    }

    // The cut-off last row and no row at all show no active cell.
    if (mintCurrentGridRow > m_visibleLines - 1 || mintCurrentGridRow < 1) {
        if (grid.Col() > 0)
            SelectGridColumn(0);
    } else {
        // The cursor keeps its column (the record-mark column opens no
        // editor until the user enters a cell); the cell counts as handled.
        mintEnteredCol = std::int16_t(grid.Col());
        mintEnteredRow = std::int16_t(grid.Row());
    }
    grid.setRedraw(true);
    if (editorWasOn)
        vb::resumeNext([&] { SwitchCellEditor(true); });
}

void dvw::SelectGridColumn(std::int16_t col) {
    const vb::ErrInfo before = vb::Err().info();
    mintEnteredCol = col;
    mintEnteredRow = std::int16_t(fgd1->Row());
    // The control's own selection: no whole-record selection to act on.
    FlagScope selecting(mfSelChanging);
    vb::resumeNext([&] {
        fgd1->setCol(col);
        fgd1->setColSel(col);
    });
    vb::Err().set(before);
}

void dvw::MoveNavBy(std::int32_t n) {
    const vb::ErrInfo before = vb::Err().info();
    ado::Recordset &nav = *mrecNav;
    auto position = [&] {
        std::int32_t p = 0;
        vb::resumeNext([&] { p = vb::CLng(RecordPosition(mrecNav)); });
        return p;
    };
    auto seek = [&](std::int32_t to) {
        vb::Err().Clear();
        return vb::resumeNext([&] { nav.setAbsolutePosition(to); });
    };
    vb::resumeNext([&] {
        if (nav.BOF())
            nav.MoveFirst();
        else if (nav.EOF_())
            nav.MoveLast();
    });
    const std::int32_t from = position();
    const std::int32_t to = from + n;
    if (!seek(to)) {
        // A walk that goes past either end of the records stops at that end:
        // the look-ahead of the record count meets the end that way.
        std::int32_t count = -1;
        vb::resumeNext([&] { count = nav.RecordCount(); });
        vb::resumeNext([&] {
            if (nav.BOF() || to < 1)
                nav.MoveFirst();
            else if (nav.EOF_() || (count >= 0 && to > count))
                nav.MoveLast();
            else
                basZebGrid::ShowErrorAbout(mConnection, 0, Subject({}));
        });
    } else if (position() != to) {
        // A provider that cannot place the row yet may place one a little
        // further on; failing that, the walk goes record by record.
        for (std::int32_t k = to; k <= to + 10; ++k)
            if (seek(k) && position() == k) {
                vb::Err().set(before);
                return;
            }
        seek(from);
        for (std::int32_t i = 0; i < (n < 0 ? -n : n); ++i)
            vb::resumeNext([&] {
                if (n > 0)
                    nav.MoveNext();
                else
                    nav.MovePrevious();
            });
    }
    vb::resumeNext([&] {
        const std::int32_t reached = position();
        if (reached > vb::CLng(RecordCount()))
            setRecordCount(reached);
    });
    vb::Err().set(before);
}

void dvw::MoveNavNext() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        mrecNav->MoveNext();
        if (mrecNav->EOF_()) {
            setRecordCount(CountRecords(mrecNav));
            return;
        }
        // Past the estimate the walk looks two pages ahead, so that the
        // scroll bar has room to go on.
        if (vb::CLng(RecordPosition(mrecNav)) > vb::CLng(RecordCount())) {
            const vb::Variant kept = mrecNav->Bookmark();
            MoveNavBy(2 * std::max(1, vsc->pageStep()));
            setRecordCount(RecordPosition(mrecNav));
            mrecNav->setBookmark(kept);
        }
    });
    vb::Err().set(before);
}

} // namespace CorvaneVm2
