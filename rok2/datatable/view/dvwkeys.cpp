// The data table's keyboard: one handler turns a key code and shift state
// into cell and record moves and the record commands, whether the key came
// from the control, its grid, its cell editor or a designer host.

#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/tbt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace CorvaneVm2 {

namespace {

// Shift states as key codes carry them, above the key.
constexpr std::int32_t ShiftKey = 1 << 16;
constexpr std::int32_t CtrlKey = 2 << 16;
constexpr std::int32_t AltKey = 4 << 16;

// Column steps that stand for the first and the last column.
constexpr std::int32_t FirstColumn = -32768;
constexpr std::int32_t LastColumn = 32767;

enum class TextMove { None, Previous, Next, Home, End };

// Where the caret of the cell editor stands; false when the editor could
// not be read.
struct Caret {
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::int32_t textLength = 0;
};

bool readCaret(const com::ObjectPtr &editor, Caret &caret) {
    const vb::ErrInfo before = vb::Err().info();
    const bool ok = vb::resumeNext([&] {
        caret.start = vb::CLng(com::callByName(editor, u"SelStart", com::InvokePropertyGet));
        caret.length = vb::CLng(com::callByName(editor, u"SelLength", com::InvokePropertyGet));
        caret.textLength =
            std::int32_t(vb::CStr(com::callByName(editor, u"Text", com::InvokePropertyGet)).size());
    });
    vb::Err().set(before);
    return ok;
}

// The column a column step ends on. usable[i] tells whether column i (from
// 1; entry 0 unused) is editable and visible. A step of FirstColumn or
// LastColumn goes to the first or last usable column; any other step walks
// over the columns that are not usable. Stepping past the last column with
// wrap set goes to the next row's first column, stepping before the first
// to the previous row's last; the row step then changes and wrap is spent.
std::int32_t columnTarget(const std::vector<bool> &usable, std::int32_t active,
                          std::int32_t &colStep, std::int64_t &rowStep, bool &wrap) {
    const std::int32_t count = std::int32_t(usable.size()) - 1;
    auto isUsable = [&](std::int32_t i) { return i >= 1 && i <= count && usable[std::size_t(i)]; };
    std::int32_t target = active + colStep;
    if (colStep != FirstColumn && colStep != LastColumn) {
        const std::int32_t direction = colStep > 0 ? 1 : -1;
        for (std::int32_t i = active; i >= 1 && i <= count && i != target;) {
            i += direction;
            if (!isUsable(i))
                target += direction;
        }
        if (target > count && wrap) {
            colStep = FirstColumn;
            rowStep += 1;
            wrap = false;
        }
    }
    if (colStep == FirstColumn)
        target = 0;
    else if (colStep == LastColumn)
        target = count;
    if (target <= 0) {
        if (wrap) {
            rowStep -= 1;
            wrap = false;
            target = count;
        } else {
            // The first usable column, else the last: and then the rule for
            // the last column below finds column 1.
            std::int32_t first = 1;
            while (first < count && !isUsable(first))
                ++first;
            target = first;
        }
    }
    if (target >= count) {
        std::int32_t last = count;
        while (last > 1 && !isUsable(last))
            --last;
        target = last;
    }
    return target;
}

} // namespace

bool dvw::CellEditorShown() const {
    return mEditor && !mEditor->isHidden();
}

bool dvw::FormViewRecordKey(std::int32_t code) {
    // The form shows one record: the page keys and Ctrl with the arrows step
    // by one record (past the last to a new one, as the scroll bar does),
    // Ctrl+Home and Ctrl+End go to the first and the last record.
    std::int64_t target = 0;
    const std::int64_t value = vsc->value();
    switch (code) {
    case 34:
    case CtrlKey + 40:
        target = value + 1;
        break;
    case 33:
    case CtrlKey + 38:
        target = value - 1;
        break;
    case CtrlKey + 36:
        target = vsc->minimum();
        break;
    case CtrlKey + 35: {
        // The last record, not the new one beyond it: counted to the end.
        vb::resumeNext([&] { setRecordCount(CountRecords(mrec)); });
        vb::Err().Clear();
        const bool newBeyond = (mlngUpdatability & InsertUpd) && TryEditMode() != ado::adEditAdd;
        target = vsc->maximum() - (newBeyond ? 1 : 0);
        break;
    }
    default:
        return false;
    }
    // The user tries to leave the field for another record: a text it
    // refused is said again, as for Tab.
    if (const auto box =
            mActiveColumn ? std::dynamic_pointer_cast<txt>(mActiveColumn->BoundControl()) : nullptr)
        box->SayRefusalAgain();
    if (!mrec)
        return true;
    // Another record may need the engine that another window's work holds.
    if (refusedWhileBusy())
        return true;
    target = std::clamp<std::int64_t>(target, vsc->minimum(), vsc->maximum());
    if (target != value)
        vb::resumeNext([&] { vsc->setValue(int(target)); });
    vb::Err().Clear();
    return true;
}

bool dvw::FormViewTabKey(bool back) {
    // The fields' boxes make their inner widgets as they are first needed,
    // so the window's focus chain does not follow the fields: Tab and
    // Shift+Tab go by the tab order of the table's own controls. Past the
    // first or the last, the window's order takes over.
    const QWidget *focus = QApplication::focusWidget();
    struct Stop {
        int index;
        QWidget *widget;
        bool stop;
    };
    std::vector<Stop> stops;
    int current = -1;
    for (const com::ObjectPtr &object : mBoundControls) {
        const auto site = std::dynamic_pointer_cast<forms::Extender>(object);
        QWidget *w = site ? site->widget() : nullptr;
        if (!w || !w->isVisible())
            continue;
        const int index = site->TabIndex();
        if (focus && (w == focus || w->isAncestorOf(focus)))
            current = index;
        stops.push_back({index, w, site->TabStop() && w->isEnabled()});
    }
    if (current < 0)
        return false;
    std::sort(stops.begin(), stops.end(),
              [](const Stop &a, const Stop &b) { return a.index < b.index; });
    if (back)
        std::reverse(stops.begin(), stops.end());
    for (const Stop &s : stops)
        if (s.stop && (back ? s.index < current : s.index > current)) {
            s.widget->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
    return false;
}

void dvw::KeyDownHandler(std::int16_t &keyCode, std::int16_t shift) {
    // While the record-number box is open no key acts on the table.
    if (mfrmVscPos && mfrmVscPos->isVisible()) {
        keyCode = 0;
        return;
    }
    const std::int32_t code = std::int32_t(shift) * 65536 + keyCode;
    if (CurrentView() == FormView && FormViewRecordKey(code)) {
        keyCode = 0;
        return;
    }
    // Home or End pressed again where the last press left the caret.
    const bool pressedAgain =
        code == m_lastKeyCode && fgd1->Row() == m_lastKeyRow && fgd1->Col() == m_lastKeyCol;
    m_lastKeyCode = code;
    m_lastKeyRow = fgd1->Row();
    m_lastKeyCol = fgd1->Col();
    std::int64_t rowStep = 0;
    std::int32_t colStep = 0;
    bool wrap = false;
    bool used = true;
    bool toLastRecord = false;
    TextMove textMove = TextMove::None;
    // Which columns take the cursor (entry 0 unused): editable and shown.
    auto usableColumns = [&] {
        const std::int32_t count = mColumns ? mColumns->Count() : 0;
        std::vector<bool> usable(std::size_t(count) + 1, false);
        for (std::int32_t i = 1; i <= count; ++i)
            vb::resumeNext([&] {
                const ColumnPtr c = mColumns->Item(i);
                usable[std::size_t(i)] = !c->ReadOnly() && c->Width() > 0;
            });
        return usable;
    };
    // A column step goes from the cell the cursor stands on: a table opened
    // from the tree shows its cursor before any cell was entered.
    auto columnFrom = [&](std::int32_t count) -> std::int32_t {
        if (View() == GridView && fgd1->Col() >= fgd1->FixedCols() && fgd1->Col() <= count)
            return fgd1->Col();
        return mintGridCol;
    };

    switch (code) {
    case 9:
    case ShiftKey + 9:
        // In the grid Tab goes on to the next cell and Shift+Tab back, over
        // the ends of the row as Enter does, keeping what was typed; the
        // focus never leaves for the table itself, where typing would be
        // lost. In the form view the keys move between the controls.
        if (CurrentView() != GridView)
            return;
        colStep = code == 9 ? 1 : -1;
        wrap = true;
        break;
    case 38:
        rowStep = -1;
        break;
    case 40:
        rowStep = 1;
        break;
    case 37:
    case ShiftKey + 13:
        textMove = TextMove::Previous;
        break;
    case 39:
    case 13:
        textMove = TextMove::Next;
        break;
    case 34:
        rowStep = vsc->pageStep();
        break;
    case 33:
        rowStep = -vsc->pageStep();
        break;
    case CtrlKey + 36:
        rowStep = std::numeric_limits<std::int32_t>::min();
        break;
    case 36:
        textMove = TextMove::Home;
        break;
    case CtrlKey + 35:
        // The last record itself: the window scrolls to the end, and the
        // cursor goes down to the last record in it.
        rowStep = std::numeric_limits<std::int32_t>::max();
        toLastRecord = true;
        break;
    case 35:
        textMove = TextMove::End;
        break;
    case CtrlKey + 13:
        colStep = FirstColumn;
        rowStep = 1;
        break;
    case 27:
    case CtrlKey + 90:        // Z
    case AltKey + 8: {        // Backspace
        bool fDelete = false; // withdraws a marked delete, else undoes
        vb::resumeNext([&] { DeleteCommand(fDelete); });
        // Text typed into the editor and not yet taken goes too: the editor
        // shows the column's value again when the mode is switched on below.
        if (CellEditorShown())
            m_editorShows = vb::Variant::missing();
        break;
    }
    case 116:
        vb::resumeNext([&] { UserRefresh(false); });
        break;
    case CtrlKey + 116:
        vb::resumeNext([&] { Refresh(DataOfRow); });
        break;
    case CtrlKey + 187: // plus of the main keyboard
    case CtrlKey + 107: // and of the numeric keypad
        vb::resumeNext([&] { AddNewRecordAtFirstCell(); });
        break;
    case CtrlKey + 189:
    case CtrlKey + 109: {
        bool fDelete = true; // the first press marks, the second deletes
        vb::resumeNext([&] { DeleteCommand(fDelete); });
        break;
    }
    case CtrlKey + 71: // G
        // A record by its number may be one not read yet.
        if (refusedWhileBusy()) {
            keyCode = 0;
            return;
        }
        vb::resumeNext([&] { RecordScrollFocus(); });
        vb::Err().Clear();
        keyCode = 0;
        return;
    case 123:
        vb::resumeNext([&] { SizeParent(true); });
        break;
    case AltKey + 40:
    case 115: {
        // The list of a lookup cell, else the zoom of a text that does not fit.
        bool zoom = false;
        if (!cmdButton || cmdButton->isHidden())
            vb::resumeNext([&] { zoom = mfCellEditorActive && mEditor && mEditor->CanZoom(); });
        if ((cmdButton && !cmdButton->isHidden()) || zoom) {
            m_pressClosedPopup = false;
            CellButtonClicked(!zoom);
            keyCode = 0;
            return;
        }
        break;
    }
    default:
        // Cursor keys with other shift states do nothing, and the grid does
        // not move its cursor away from the current record either.
        used = keyCode >= 33 && keyCode <= 40;
        break;
    }
    // A page or the end away may need records not read yet, from the engine
    // that another window's work holds.
    if ((rowStep > 1 || rowStep < -1) && refusedWhileBusy()) {
        keyCode = 0;
        return;
    }
    // Each try to leave the cell says again why its text is refused.
    if ((rowStep != 0 || colStep != 0 || textMove == TextMove::Previous ||
         textMove == TextMove::Next) &&
        CellEditorShown())
        mEditor->SayRefusalAgain();
    if (textMove != TextMove::None) {
        const bool shown = CellEditorShown();
        Caret caret;
        const bool readable = shown && readCaret(txtEdi, caret);
        const bool atStart = caret.start == 0 && caret.length == 0;
        // Enter takes a lookup's completion, selected to the end of the
        // text, as it stands; an arrow first puts the caret at its end.
        const bool atEnd =
            caret.start == caret.textLength ||
            (keyCode == 13 && caret.length > 0 && caret.start + caret.length == caret.textLength);
        const bool allSelected = caret.length >= caret.textLength;
        switch (textMove) {
        case TextMove::Previous:
        case TextMove::Next: {
            const std::int32_t step = textMove == TextMove::Next ? 1 : -1;
            if (!shown) {
                if (mfCheckCellEditing)
                    colStep = step;
            } else if (!readable || allSelected || (textMove == TextMove::Next ? atEnd : atStart)) {
                colStep = step;
            }
            wrap = keyCode == 13;
            break;
        }
        // In the editor Home and End act on the cell's text: a click on a
        // cell selects its text, or leaves it empty, and the key that follows
        // takes the caret to the text's start or end. Only a second press,
        // with the caret already there, goes on to the row's first or last
        // column: the text typed next stays in the cell the user chose.
        case TextMove::Home:
            if (!shown) {
                colStep = FirstColumn;
            } else if (readable && atStart && pressedAgain) {
                if (fgd1->Col() != fgd1->FixedCols())
                    colStep = FirstColumn;
                else
                    rowStep = std::int64_t(fgd1->FixedRows()) - fgd1->Row();
            }
            break;
        case TextMove::End:
            if (!shown) {
                colStep = LastColumn;
            } else if (readable && atEnd && pressedAgain) {
                if (fgd1->Cols() != fgd1->Col() + 1)
                    colStep = LastColumn;
                else
                    rowStep = std::int64_t(fgd1->Rows()) - fgd1->Row() - 2;
            }
            break;
        case TextMove::None:
            break;
        }
        if (shown && (textMove == TextMove::Home || textMove == TextMove::End))
            vb::resumeNext([&] { SwitchCellEditor(true); }); // keeps the focus in the editor
        // A key the text keeps moves the caret, not the cell.
        if (shown && colStep == 0 && rowStep == 0)
            used = false;
    }

    // A key that leaves the edited record saves it first, with the text
    // still in the cell editor, and acts once it is written: from where the
    // window stands then. Text the cell cannot take is said as leaving the
    // cell says it.
    // Tab, Shift+Tab and Enter past the row's ends leave it too.
    std::int64_t recordStep = rowStep;
    std::optional<std::pair<std::int32_t, std::int64_t>> wrapping;
    if (colStep != 0 && wrap && CurrentView() == GridView) {
        if (m_wrapDecided) {
            recordStep = m_wrapDecided->second;
        } else if (const std::vector<bool> usable = usableColumns(); usable.size() > 1) {
            std::int32_t c = colStep;
            bool w = wrap;
            const std::int32_t target =
                columnTarget(usable, columnFrom(std::int32_t(usable.size()) - 1), c, recordStep, w);
            if (recordStep != rowStep)
                wrapping.emplace(target, recordStep);
        }
    }
    // The key pressed again once what it waits for has ended (the save of
    // the record left, the records the move shows), as decided here.
    const QPointer<dvw> self(this);
    const auto pressAgain = [self, pressed = keyCode, shift, wrapping] {
        if (!self)
            return;
        std::int16_t again = pressed;
        self->m_wrapDecided = wrapping;
        vb::resumeNext([&] { self->KeyDownHandler(again, shift); });
        if (self)
            self->m_wrapDecided.reset();
        vb::Err().Clear();
    };
    bool typedTaken = true;
    if (recordStep != 0 && CurrentView() == GridView && mrec) {
        typedTaken = vb::resumeNext([&] { TakeTypedText(); });
        vb::Err().Clear();
        // Refused (and said): the cell keeps its text and the record stays.
        if (!typedTaken) {
            keyCode = 0;
            return;
        }
    }
    if (recordStep != 0 && CurrentView() == GridView && mrec && typedTaken && Dirty()) {
        if (Saving()) {
            keyCode = 0;
            return;
        }
        const std::optional<bool> saved = saveBefore(pressAgain);
        if (!saved || !*saved) {
            keyCode = 0;
            return;
        }
    }

    // Records the move shows that are not read yet are read first, and the
    // key acts once they are there (from where the window stands then).
    if (recordStep != 0 && CurrentView() == GridView && mrec && fgd1->isEnabled()) {
        std::int64_t top = vsc->value();
        const std::int64_t row = fgd1->Row();
        if (toLastRecord) {
            vb::resumeNext([&] { CountRecordsSoFar(); });
            vb::Err().Clear();
            top = vsc->maximum();
        } else if (row + recordStep > std::int64_t(m_visibleLines) - 1 ||
                   row + recordStep < fgd1->FixedRows()) {
            top += recordStep;
        }
        top = std::clamp<std::int64_t>(top, vsc->minimum(), vsc->maximum());
        if (readRowsFirst(std::int32_t(top), std::max<std::int32_t>(m_visibleLines, 1) + 1,
                          pressAgain, {})) {
            keyCode = 0;
            return;
        }
    }

    if ((rowStep != 0 || colStep != 0) && fgd1->isEnabled()) {
        // Leaving the cell: a value the editor cannot give back keeps it open.
        if (mfCellEditorActive) {
            if (!vb::resumeNext([&] { SwitchCellEditor(false); })) {
                keyCode = 0;
                return;
            }
            bool dirty = false;
            vb::resumeNext([&] { dirty = mActiveColumn && mActiveColumn->Dirty(); });
            if (dirty) {
                bool fOk = true;
                RaiseValidateValue(mintGridCol, fOk);
                if (!fOk) {
                    vb::resumeNext([&] { SwitchCellEditor(true); });
                    keyCode = 0;
                    return;
                }
            }
        }

        if (colStep != 0) {
            const std::vector<bool> usable = usableColumns();
            const std::int32_t count = std::int32_t(usable.size()) - 1;
            if (count == 0) {
                keyCode = 0;
                return;
            }
            mintGridCol = std::int16_t(columnFrom(count));
            // Decided on the record left, before it was saved.
            const auto decided = m_wrapDecided ? m_wrapDecided : wrapping;
            std::int32_t target = 0;
            if (decided && wrap) {
                target = decided->first;
                rowStep = decided->second;
            } else {
                target = columnTarget(usable, mintGridCol, colStep, rowStep, wrap);
            }
            colStep = target - mintGridCol;
        }

        // Row move: a step that leaves the window scrolls it through the
        // record scroll bar, as far as the bar goes; the rest moves the
        // grid's cursor.
        const std::int32_t row = fgd1->Row();
        std::int64_t step = rowStep;
        std::int64_t scroll = 0;
        if (row + step > std::int64_t(m_visibleLines) - 1 || row + step < fgd1->FixedRows())
            scroll = step;
        const std::int64_t value = vsc->value();
        std::int64_t wanted = value + scroll;
        std::int32_t lastRecord = 0;
        if (toLastRecord) {
            // The range first takes in every record read so far; the form
            // view's bar stands on the last record itself, not on the new
            // record one place beyond it.
            vb::resumeNext([&] { lastRecord = CountRecordsSoFar(); });
            wanted = View() == FormView ? std::max<std::int32_t>(lastRecord, 1) : vsc->maximum();
        }
        if (wanted != value) {
            std::int64_t next = wanted;
            if (wanted > vsc->maximum())
                next = vsc->maximum();
            else if (wanted < vsc->minimum())
                next = vsc->minimum();
            scroll = next - value;
            vb::resumeNext([&] { vsc->setValue(int(next)); });
        }
        step -= scroll;

        if (colStep != 0)
            vb::resumeNext(
                [&] { SetActiveColumn(QString(), std::int16_t(mintGridCol + colStep)); });
        if (View() == GridView) {
            vb::Err().Clear();
            std::int64_t target = row + step;
            if (target < fgd1->FixedRows())
                target = fgd1->FixedRows();
            if (target >= fgd1->Rows())
                target = fgd1->Rows() - 1;
            if (toLastRecord) {
                // The window ends with the last record, below it stands at
                // most the new-record line; while the keys still arrive the
                // window may go on below its last whole row, which is as far
                // as the cursor goes.
                target = std::min<std::int64_t>(fgd1->Rows(), m_visibleLines) - 1;
                while (target > fgd1->FixedRows() &&
                       (std::size_t(target) >= mavarRowBookmarks.size() ||
                        IsRowMark(mavarRowBookmarks[std::size_t(target)])))
                    --target;
            }
            vb::resumeNext([&] { GotoGridRow(std::int16_t(target)); });
            if (ErrorPending()) {
                // Grid and record back together: the cursor follows the record.
                vb::resumeNext([&] { GotoCurrentRow(); });
            }
        }
    }

    // The window follows a record that left it, and the scroll bar the window.
    if (CurrentGridRow() < 0)
        vb::resumeNext([&] { FillGrid(FillSync); });
    // While the keys still arrive the last record is the last one read so
    // far: the fetch's end takes the user on from there (dvw_recordsetevents).
    m_lastRecordSoFar = vb::Variant();
    if (toLastRecord)
        vb::resumeNext([&] {
            if (mrec && (mrec->State() & ado::adStateFetching))
                m_lastRecordSoFar = mrec->Bookmark();
        });
    vb::resumeNext([&] { SwitchCellEditor(true); });
    if (used)
        keyCode = 0;
}

bool dvw::PreviewKeyDown(QKeyEvent *event) {
    // On a design surface the keys belong to the designer.
    if (!UserMode())
        return false;
    // The keys of controls a host placed inside the table are theirs, and so
    // are those of the record-number box.
    const QWidget *target = QApplication::focusWidget();
    if (mfrmVscPos && (mfrmVscPos == target || mfrmVscPos->isAncestorOf(target)))
        return false;
    // The record keys of the form view reach the table from every field.
    if (CurrentView() == FormView) {
        const std::int32_t code =
            std::int32_t(forms::FlexGrid::shiftOf(event->modifiers())) * 65536 +
            forms::FlexGrid::keyCodeOf(event);
        const vb::ErrInfo before = vb::Err().info();
        bool taken = false;
        vb::resumeNext([&] { taken = FormViewRecordKey(code); });
        if (!taken && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            vb::resumeNext([&] { taken = FormViewTabKey(event->key() == Qt::Key_Backtab); });
        vb::Err().set(before);
        if (taken)
            return true;
    }
    for (const forms::ExtenderPtr &contained : ContainedControls())
        if (QWidget *w = contained->widget(); w && (w == target || w->isAncestorOf(target)))
            return false;
    std::int16_t keyCode = forms::FlexGrid::keyCodeOf(event);
    // Shift, Ctrl or Alt alone is no key of the table's: it must not open
    // the cell editor and take the focus from under the key that follows.
    if (keyCode == 0 || keyCode == 16 || keyCode == 17 || keyCode == 18)
        return false;
    const std::int16_t shift = forms::FlexGrid::shiftOf(event->modifiers());
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { KeyDownHandler(keyCode, shift); });
    vb::Err().set(before);
    if (keyCode != 0 && TypedIntoEditorFromGrid(event, target))
        return true;
    return keyCode == 0;
}

// A key that types text and reached the grid itself (after a click on no
// cell, or with the editor not open yet) is typed into the cell editor the
// handler has given the focus: the first key of a word is never lost.
bool dvw::TypedIntoEditorFromGrid(QKeyEvent *event, const QWidget *target) {
    if (event->text().isEmpty() || !event->text().at(0).isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const forms::FlexGrid *grid = fgd1.get();
    if (!grid || !target || (target != grid && !grid->isAncestorOf(target)))
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!CellEditorShown() || !focus || (focus != mEditor.get() && !mEditor->isAncestorOf(focus)))
        return false;
    QKeyEvent typed(event->type(), event->key(), event->modifiers(), event->text(),
                    event->isAutoRepeat(), event->count());
    QCoreApplication::sendEvent(focus, &typed);
    return true;
}

} // namespace CorvaneVm2
