// The in-cell editor of the grid view: a bound text box laid over the current
// cell, its list and zoom buttons, the write-back of its value into the
// active column and the type-ahead of lookup columns.

#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "rok2/datatable/data/bassqlsupport.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/basadosupport.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/tbt.h"
#include "rok2/foundation/variantcompare.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>

#include <functional>

namespace CorvaneVm2 {

namespace {

// Sees a press before the popups do: installed on the application after
// them, it runs first.
class PressWatch : public QObject {
public:
    PressWatch(QObject *parent, std::function<void(QWidget *)> onPress)
        : QObject(parent), m_onPress(std::move(onPress)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
            m_onPress(static_cast<QWidget *>(watched));
        return false;
    }

private:
    std::function<void(QWidget *)> m_onPress;
};

// Runs one step of opening a popup; a failure asks the user whether to
// retry it, go on or leave. False means leave.
bool popupStep(const QString &title, const std::function<void()> &step) {
    for (;;) {
        vb::Err().Clear();
        if (vb::resumeNext(step))
            return true;
        const int answer = forms::MsgBox(vb::Err().Description(),
                                         forms::vbAbortRetryIgnore | forms::vbCritical, title);
        vb::Err().Clear();
        if (answer == forms::vbRetry)
            continue;
        return answer == forms::vbIgnore;
    }
}

} // namespace

void dvw::SwitchCellEditor(bool on) {
    if (on != mfCellEditorActive) {
        if (on)
            vb::resumeNext([&] { EnterCellEditor(); });
        else
            ExitCellEditor(false); // a value the editor cannot give back reaches the caller
    } else if (on && mEditor && !mEditor->isHidden() &&
               (fgd1->Row() != m_editorRow || fgd1->Col() != m_editorCol ||
                m_cellEdit.column() != mActiveColumn)) {
        // The record or the column moved under an open editor: it follows
        // the cell, and writes the column it stands on. Its value belongs to
        // the record left, which has been saved.
        vb::resumeNext([&] { ExitCellEditor(true); });
        vb::resumeNext([&] { EnterCellEditor(); });
    } else if (on && mEditor && !mEditor->isHidden() && mActiveColumn) {
        // The column changed under the editor (an undo, the zoom): it shows
        // the column's value again. While the column keeps the value the
        // editor showed, text typed and not yet taken stays.
        vb::resumeNext([&] {
            const vb::Variant now = mActiveColumn->DisplayValue();
            if (basZebGrid::VariantsEqual(now, m_editorShows))
                return;
            m_editorShows = now;
            mEditor->setValue(now);
            m_editorText = mEditor->Text();
            mEditor->setSelStart(0);
            mEditor->setSelLength(txt::ToTheEnd);
        });
    }
    vb::resumeNext([&] {
        const bool shown = mEditor && !mEditor->isHidden();
        // In the form view the keyboard stays in the field's box: the grid,
        // hidden there, is no place for it.
        if (!IsActiveControl() || mlngView != GridView)
            return;
        QWidget *focus = QApplication::focusWidget();
        if (shown) {
            if (focus != mEditor.get() && !mEditor->isAncestorOf(focus))
                mEditor->setFocus();
        } else if (focus != fgd1.get()) {
            fgd1->setFocus();
        }
    });
    vb::Err().Clear();
}

void dvw::CreateCellEditor() {
    mEditor = forms::makeControl<txt>(picMain);
    mEditor->setObjectName(QStringLiteral("txtEdi"));
    // A site of its own carries the data format the editor formats with; the
    // host form never sees the editor among its controls.
    mEditorSite =
        std::make_shared<forms::Extender>(nullptr, mEditor.get(), mEditor, QStringLiteral("txtEdi"),
                                          QStringLiteral("CorvaneVm2.txt"));
    mEditor->setExtender(mEditorSite);
    mEditor->runInitialize();
    mEditor->hide();
    mEditor->raise();
    mEditor->setLabelWidth(0);
    mEditor->setBorderStyle(0);
    mEditor->setAppearance(0);
    mEditor->setStandardSize(false);
    mEditor->setCellEditor(true);
    txtEdi = mEditor;
    mCellEditor = mEditorSite;
    // A click on the table's tool bar leaves the keyboard in the cell: the
    // editor does not lose the focus to the control (and say a refusal)
    // before Undo or another button acts on what it holds.
    if (tbr1)
        tbr1->setFocusProxy(mEditor.get());
    // The control previews the editor's keys (KeyDownHandler runs once per
    // press); the editor itself reports committed values and released keys.
    mEditor->Change.connect([this] {
        if (mEditor && !mEditor->isHidden())
            WriteEditorValue();
    });
    // A key released with Ctrl or Alt held (Ctrl+A, Ctrl+V) is no letter
    // typed: the text as it stands is not completed from the lookup's list,
    // which would drop the selection Ctrl+A made.
    mEditor->KeyUp.connect([this](std::int16_t &keyCode, std::int16_t &shift) {
        if ((shift & (2 | 4)) && mEditor)
            mstrTypeAhead = mEditor->Text();
        EditorKeyUp(keyCode);
    });
    mEditor->KeyPress.connect([this](std::int16_t &keyAscii) { EditorKeyPress(keyAscii); });
}

void dvw::EditorKeyPress(std::int16_t &keyAscii) {
    if (mEditor && mEditor->Locked() && RefuseTyping(m_readOnlyTold))
        keyAscii = 0;
}

bool dvw::RefuseTyping(bool &told) {
    if (!mConnection)
        return false;
    bool readOnlyDatabase = false;
    vb::resumeNext([&] { readOnlyDatabase = mConnection->Mode() == ado::adModeRead; });
    vb::Err().Clear();
    // Records the engine cannot write back at all (a view, a query without
    // a table's key): the typing is refused, and the user told why. With no
    // records behind the grid (a refresh that failed) the cell only takes
    // no typing.
    bool unwritable = false;
    vb::resumeNext([&] {
        unwritable = mrec && (mrec->State() & ado::adStateOpen) && !mrec->Supports(ado::adUpdate) &&
                     !mrec->Supports(ado::adAddNew);
    });
    vb::Err().Clear();
    // A table whose records can be added to but not changed (the rows of
    // a text file): typing into a record it holds says so too.
    if (!readOnlyDatabase && !unwritable && (!AppendOnly() || FillingAppendedRecord()))
        return false;
    if (told)
        return true;
    told = true;
    // Titled by the window the table stands in, as the user knows it.
    QString title;
    for (const QWidget *w = this; w && title.isEmpty(); w = w->parentWidget())
        title = w->windowTitle();
    forms::MsgBox(basLocale::LoadLocalString(readOnlyDatabase ? 2712
                                             : unwritable     ? 2792
                                                              : 2719),
                  forms::vbExclamation, title);
    return true;
}

rok2::tbt &dvw::MakeCellButton(std::shared_ptr<rok2::tbt> &button, const char *name) {
    if (!button) {
        button = forms::makeControl<rok2::tbt>(picMain);
        button->setObjectName(QString::fromLatin1(name));
        button->setButtonPicture(196613);
        button->resize(forms::twipsToPixelsX(255), forms::twipsToPixelsY(255));
        button->hide();
        const bool list = button == cmdButton;
        button->Click.connect([this, list] { CellButtonClicked(list); });
    }
    return *button;
}

QRect dvw::CellEditorPlace(bool scrollIntoView) {
    // Reading the cell's place can scroll it into view; that scroll is ours.
    const int col = fgd1->Col();
    QRect cell;
    const bool placing = mfPlacingEditor;
    mfPlacingEditor = true;
    vb::resumeNext([&] {
        // A cell the keys moved to may be out of view, or partly: the grid
        // shows it first, as a click on it would (its own geometry reads
        // scroll; the table's keep the grid where it is and would give the
        // place the cell has once scrolled).
        if (scrollIntoView)
            (void)fgd1->CellLeft();
        // The cell's place in the control, over which the editor stands:
        // where the grid draws it, to the pixel, less its grid lines.
        const QRect drawn = fgd1->cellRect(fgd1->Row(), col);
        if (!drawn.isEmpty()) {
            const int line = fgd1->GridLines() == 0 ? 0 : 1;
            cell = QRect(fgd1->viewport()->mapTo(picMain, drawn.topLeft()),
                         (drawn.size() - QSize(line, line)).expandedTo(QSize(1, 1)));
            return;
        }
        const QPoint topLeft(forms::twipsToPixelsX(CellLeft()), forms::twipsToPixelsY(CellTop()));
        cell = QRect(picMain->mapFrom(this, topLeft), QSize(forms::twipsToPixelsX(CellWidth()),
                                                            forms::twipsToPixelsY(CellHeight())));
    });
    mfPlacingEditor = placing;
    // The part of the cell the grid shows: a column wider than the grid, or
    // partly scrolled out, would put the editor and its buttons over the
    // grid's scroll bar or outside the grid.
    vb::resumeNext([&] {
        const QWidget *port = fgd1->viewport();
        const QRect shown = cell & QRect(port->mapTo(picMain, QPoint(0, 0)), port->size());
        if (!shown.isEmpty())
            cell = shown;
    });
    return cell;
}

void dvw::PlaceCellEditor() {
    // Only an editor shown over the cell the grid stands on follows it.
    if (!mEditor || mEditor->isHidden() || mlngView != GridView || fgd1->Row() != m_editorRow ||
        fgd1->Col() != m_editorCol)
        return;
    const vb::ErrInfo before = vb::Err().info();
    // A column widened so far that the cell left the view: the grid stays
    // where the user put it.
    QRect cell;
    if (fgd1->ColIsVisible(m_editorCol))
        cell = CellEditorPlace(false);
    vb::Err().set(before);
    if (cell.isEmpty())
        return;
    txt &editor = *mEditor;
    const int gap = 2;
    const int room = cell.width();
    const int buttonWidth = forms::twipsToPixelsX(255);
    rok2::tbt *list = cmdButton && !cmdButton->isHidden() ? cmdButton.get() : nullptr;
    rok2::tbt *zoom = cmdZoom && !cmdZoom->isHidden() ? cmdZoom.get() : nullptr;
    editor.move(cell.topLeft());
    if (list) {
        const int listWidth = std::min(buttonWidth, room);
        editor.resize(std::max(0, room - listWidth), cell.height());
        list->setGeometry(cell.left() + room - listWidth, cell.top(), listWidth, cell.height());
    } else if (zoom) {
        // Just right of the cell, or inside its end at the grid's edge.
        const QWidget *view = fgd1->viewport();
        const QRect port(view->mapTo(picMain, QPoint(0, 0)), view->size());
        const int zoomWidth = std::min(buttonWidth, room);
        int left = cell.right() + 1;
        int width = cell.width() - gap;
        if (left + zoomWidth - 1 > port.right()) {
            left = cell.left() + room - zoomWidth;
            width = left - cell.left();
        }
        editor.resize(std::max(0, width), cell.height());
        zoom->setGeometry(left, cell.top(), zoomWidth, cell.height());
    } else {
        editor.resize(std::max(0, cell.width() - gap), cell.height());
    }
}

void dvw::EnterCellEditor() {
    const ColumnPtr column = mActiveColumn;
    if (!fgd1->isVisibleTo(this) || CurrentGridRow() < 1 || !column || !column->Visible() ||
        fgd1->Col() == 0)
        return;
    if (!IsActiveControl())
        return;

    const int col = fgd1->Col();
    const QRect cell = CellEditorPlace(true);

    mfEditorEntered = true;
    m_readOnlyTold = false;
    bool cancel = false;
    BeforeCellEditorEnter.raise(cancel);
    m_editorRow = fgd1->Row();
    m_editorCol = col;
    if (cancel) {
        mfCellEditorActive = true;
        return;
    }
    if (column->IsCheckBoxColumn()) {
        mfCheckCellEditing = !column->ReadOnly();
        mfCellEditorActive = true;
        return;
    }

    if (!mEditor)
        CreateCellEditor();
    txt &editor = *mEditor;
    editor.hide();
    editor.setGeometry(cell);
    vb::resumeNext([&] { editor.setValue(vb::Variant()); });

    // The value type and whether the value may be Null.
    vb::resumeNext([&] {
        if (!column->ForeignDvw()) {
            const FieldPtr display = column->DisplayField();
            const FieldPtr field = column->Field();
            if (!display || !field)
                vb::raiseError(91); // a column not bound (yet)
            editor.setVarType(basAdoSupport::AdoTypeToVarType(display->Type()));
            editor.setWholeNumbersOf(display->Type());
            if (editor.VarType() == vb::vbVariant && display->Value().isString())
                editor.setVarType(vb::vbString);
            editor.setNullAllowed((field->Attributes() & 32) != 0);
            // A text of bounded size takes no more characters than its
            // field: more are refused as typed, not when the record is saved.
            const int type = field->Type();
            const bool boundedText = (type == ado::adChar || type == ado::adWChar ||
                                      type == ado::adVarChar || type == ado::adVarWChar) &&
                                     !(field->Attributes() & ado::adFldLong);
            editor.setMaxChars(boundedText && field == display ? field->DefinedSize() : 0);
            mfEditorOnLookup = false;
        } else {
            const RecordsetPtr foreign = column->ForeignRecordset();
            if (!foreign)
                vb::raiseError(91); // the list's recordset is closed
            const FieldPtr display =
                foreign->Fields()->Item(vb::Variant(column->ForeignDisplayFieldName()));
            editor.setVarType(basAdoSupport::AdoTypeToVarType(display->Type()));
            editor.setWholeNumbersOf(display->Type());
            editor.setNullAllowed(true);
            editor.setMaxChars(0);
            mfEditorOnLookup = true;
        }
    });
    const vb::Variant value = column->DisplayValue();

    // The column's format, less its false and null values (the editor shows
    // the value, not a check box); a plain number keeps its field's scale.
    vb::resumeNext([&] {
        auto format = std::make_shared<com::StdDataFormat>();
        if (const auto given = column->DataFormat()) {
            format->setFormat(given->Format());
            format->setType(given->Type());
            format->setTrueValue(given->TrueValue());
        }
        const int varType = editor.VarType();
        if (varType != vb::vbCurrency && varType != vb::vbDate &&
            format->Type() == com::StdDataFormat::fmtGeneral) {
            int scale = 0;
            // A column no recordset is bound to (a refresh that failed
            // left none) has no field to take the scale of.
            vb::resumeNext([&] {
                if (const FieldPtr field = column->Field())
                    scale = field->NumericScale();
            });
            if (scale >= 1 && scale <= 127) {
                format->setType(com::StdDataFormat::fmtCustom);
                format->setFormat(vb::scaledNumberPattern(scale));
            }
        }
        mEditorSite->setDataFormat(format);
    });

    // Without a recordset behind the column (a refresh that failed left
    // none) the cell takes no typing: there is no record to keep it.
    vb::resumeNext([&] {
        editor.setLocked(column->ReadOnly() || (!column->ForeignDvw() && !column->Field()));
    });
    vb::resumeNext([&] { editor.setToolTipText(column->ToolTipText()); });
    vb::resumeNext([&] { editor.setValueName(column->Caption()); });
    editor.setEntryValue(value);
    vb::resumeNext([&] { editor.setValue(value); });
    m_editorShows = value;
    m_editorText = editor.Text();
    m_cellEdit.open(column, m_editorRow, m_editorCol, m_editorText);
    vb::resumeNext([&] { editor.setAlignment(fgd1->ColAlignment(col) == 6 ? 1 : 0); });
    const int gap = 2;
    // A lookup's list button stands at the cell's right end, inside the
    // cell and off its grid lines, so that it covers neither the next
    // column nor the next row; the editor leaves it room before it shows,
    // so that its box takes that width too, and reaches it, so that none of
    // the cell's old text shows between.
    rok2::tbt *list =
        column->ForeignFormName().isEmpty() ? nullptr : &MakeCellButton(cmdButton, "cmdButton");
    const int room = cell.width();
    const int listWidth = list ? std::min(list->width(), room) : 0;
    editor.resize(std::max(0, list ? room - listWidth : cell.width() - gap), cell.height());
    editor.setSelStart(0);
    editor.setSelLength(txt::ToTheEnd);

    // A text that does not fit gets the zoom button: just right of the
    // cell, or at the grid's right edge inside the cell's end, the editor
    // leaving it room. Measured and placed before the editor shows, whose
    // box follows its size from then on only through its container.
    rok2::tbt *zoom = nullptr;
    QRect zoomPlace;
    if (!list) {
        bool tooLong = false;
        vb::resumeNext([&] { tooLong = vb::CBool(editor.Aux(vb::Variant(std::int16_t(3)))); });
        if (tooLong) {
            zoom = &MakeCellButton(cmdZoom, "cmdZoom");
            QRect port = cell;
            vb::resumeNext([&] {
                const QWidget *view = fgd1->viewport();
                port = QRect(view->mapTo(picMain, QPoint(0, 0)), view->size());
            });
            const int zoomWidth = std::min(zoom->width(), room);
            int left = cell.right() + 1;
            if (left + zoomWidth - 1 > port.right()) {
                left = cell.left() + room - zoomWidth;
                editor.resize(std::max(0, left - cell.left()), cell.height());
            }
            zoomPlace = QRect(left, cell.top(), zoomWidth, cell.height());
        }
    }
    editor.show();
    editor.raise();
    // The type-ahead completes what the user types from here on: the key
    // that brought the editor here (an arrow, Tab) is released in it and
    // must not complete the text shown, which would put the caret at its
    // end.
    mstrTypeAhead = editor.Text();
    if (zoom) {
        zoom->setGeometry(zoomPlace);
        zoom->show();
        zoom->raise();
    } else if (list) {
        list->setGeometry(cell.left() + room - listWidth, cell.top(), listWidth, cell.height());
        list->show();
        list->raise();
    }
    mfCellEditorActive = true;
}

void dvw::ExitCellEditor(bool fCancel) {
    if (!fCancel && mHostCallback) {
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext(
            [&] { com::callByName(mHostCallback, u"OnPullData", com::InvokeMethod, {}); });
        vb::Err().set(before);
    }
    if (mEditor && !mEditor->isHidden()) {
        // Nothing typed: the column keeps its value as it is.
        if (!fCancel && mEditor->Text() == m_editorText)
            fCancel = true;
        vb::Variant value;
        if (!fCancel)
            value = TakeEditorValue(); // typed text it cannot take: stays open
        else
            mEditor->DropTyped(); // nor asked about as the focus leaves it
        if (!fCancel && mfEditorOnLookup)
            RefuseUnlistedValue(value);
        const bool hadFocus = mEditor->isAncestorOf(QApplication::focusWidget());
        mEditor->hide();
        if (hadFocus && IsActiveControl())
            fgd1->setFocus();
        // Without a recordset (a new connection dropped it) there is no
        // record to take the text.
        if (!fCancel && !mEditor->Locked() && mrec) {
            const vb::ErrInfo before = vb::Err().info();
            vb::resumeNext([&] {
                if (m_cellEdit.column())
                    StoreEditorValue(value);
            });
            vb::Err().set(before);
        }
    }
    if (cmdButton)
        cmdButton->hide();
    if (cmdZoom)
        cmdZoom->hide();
    if (cmdEtc)
        cmdEtc->hide();
    vb::resumeNext([&] { CloseListPopup(); });
    // The zoom writes into the active column as the user types: it goes
    // with the cell.
    vb::resumeNext([&] { CloseTextZoom(); });
    mfCheckCellEditing = false;
    mfCellEditorActive = false;
    m_editorRow = m_editorCol = -1;
    m_cellEdit.close();
    if (mfEditorEntered) {
        mfEditorEntered = false;
        AfterCellEditorExit.raise();
    }
}

vb::Variant dvw::TakeEditorValue() {
    // A nullable editor reads text it cannot take as Null; leaving the cell
    // must refuse it instead, or the typing is lost. An empty text still
    // gives Null.
    const bool nullAllowed = mEditor->NullAllowed();
    const bool asItIs = !nullAllowed || mEditor->Text().isEmpty();
    if (!asItIs)
        mEditor->setNullAllowed(false);
    vb::Variant value;
    // Text the editor cannot read is refused by the editor itself, which
    // says so now, in words about the field, rather than when it next loses
    // the focus.
    const bool ok = vb::resumeNext([&] {
        if (!mEditor->ValidateTyped())
            vb::raiseError(vb::Err().Number(), vb::Err().Description());
        value = mEditor->Value();
    });
    mEditor->setNullAllowed(nullAllowed);
    if (!ok)
        vb::raiseError(vb::Err().Number(), vb::Err().Description());
    return value;
}

bool dvw::Listed(Column &column, const vb::Variant &typed) {
    if (typed.isNull() || typed.isEmpty())
        return true;
    bool listed = true;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const RecordsetPtr foreign = column.ForeignRecordset();
        listed =
            !foreign || basAdoSupport::FindRecord(foreign,
                                                  basSqlSupport::BuildEqualsCondition(
                                                      column.ForeignDisplayFieldName(), typed, {}),
                                                  0);
    });
    vb::Err().set(before);
    return listed;
}

void dvw::RefuseUnlistedValue(const vb::Variant &typed) {
    // Emptying the cell clears the lookup.
    const ColumnPtr column = m_cellEdit.column();
    if (!column || Listed(*column, typed))
        return;
    // Said each time the user tries to leave the cell with it, until it is
    // mended or taken back.
    const QString text = mEditor->Text();
    const QString message = basLocale::LoadLocalString(2736, {column->Caption(), text});
    forms::MsgBox(message, forms::vbOKOnly | forms::vbExclamation,
                  basZebGrid::ReportCaption(Subject({}).window, {}));
    vb::raiseError(380, message);
}

void dvw::StoreEditorValue(const vb::Variant &value) {
    const ColumnPtr column = m_cellEdit.column();
    if (!column)
        vb::raiseError(91);
    if (mfEditorOnLookup)
        column->setDisplayValue(value);
    else
        column->setValue(value);
    m_editorShows = column->DisplayValue();
}

void dvw::WriteEditorValue() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const ColumnPtr column = m_cellEdit.column();
        if (!column || mEditor->Locked())
            return;
        if (mEditor->Text() == m_editorText)
            return;
        const vb::Variant value = mEditor->Value();
        // A lookup takes only a text of its list as it is typed: another
        // waits in the editor, to be refused when the cell is left.
        if (mfEditorOnLookup && !Listed(*column, value))
            return;
        StoreEditorValue(value);
        m_editorText = mEditor->Text();
    });
    vb::Err().set(before);
}

bool dvw::TypedInCell() const {
    return mEditor && !mEditor->isHidden() && !mEditor->Locked() && m_cellEdit.column() &&
           m_cellEdit.typedSince(mEditor->Text());
}

void dvw::MarkRowTyped() {
    if (mlngView != GridView)
        return;
    const vb::ErrInfo before = vb::Err().info();
    // The pencil, on a new record's row with the new record's star.
    const std::int16_t row = mintCurrentGridRow;
    bool fresh = TryEditMode() == ado::adEditAdd;
    if (row > 0 && std::size_t(row) < mavarRowBookmarks.size() &&
        IsRowMark(mavarRowBookmarks[std::size_t(row)]))
        fresh = true;
    SetRowMark(row, 4 + (fresh ? 1 : 0));
    vb::Err().set(before);
}

void dvw::EditorKeyUp(std::int16_t keyCode) {
    const ColumnPtr column = m_cellEdit.column();
    // Typing is there to take back, a text the field will refuse too; the
    // row shows it is edited from the first key on, not once it is left.
    if (column && mEditor && !mEditor->Locked() && m_cellEdit.typedSince(mEditor->Text())) {
        vb::resumeNext([&] { SetToolButtonEnabled(QStringLiteral("Undo"), true); });
        MarkRowTyped();
    }
    if (!cmdButton || cmdButton->isHidden() || !column || !mfEditorOnLookup)
        return;
    const QString typed = mEditor->Text();
    // Backspace and Delete take letters away: completing the text again
    // would give back what the user just removed.
    constexpr std::int16_t Backspace = 8;
    constexpr std::int16_t Delete = 46;
    if (keyCode == Backspace || keyCode == Delete) {
        mstrTypeAhead = typed;
        return;
    }
    if (typed.isEmpty() || typed == mstrTypeAhead)
        return;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const QString displayName = column->ForeignDisplayFieldName();
        const QString criterion = basSqlSupport::BuildCondition(displayName, QStringLiteral("LIKE"),
                                                                vb::Variant(typed + u'*'),
                                                                QStringLiteral("AND"), QString());
        const RecordsetPtr foreign = column->ForeignRecordset();
        mstrTypeAhead = typed;
        if (!foreign)
            return;
        if (basAdoSupport::FindRecord(foreign, criterion, 0)) {
            mEditor->setValue(foreign->Fields()->Item(vb::Variant(displayName))->Value());
            mEditor->setSelStart(std::int32_t(typed.size()));
            mEditor->setSelLength(txt::ToTheEnd);
            // The completed text is what the next key is measured against:
            // releasing Shift or an arrow changes nothing, and must not
            // complete it again (which would drop the selection).
            mstrTypeAhead = mEditor->Text();
        } else {
            QApplication::beep();
        }
    });
    vb::Err().set(before);
}

void dvw::CellButtonClicked(bool list) {
    if (m_pressClosedPopup) {
        // The press that led to this click closed the popup already.
        m_pressClosedPopup = false;
        if (list)
            vb::resumeNext([&] { CloseListPopup(); });
        else
            vb::resumeNext([&] { CloseTextZoom(); });
        vb::resumeNext([&] { SwitchCellEditor(true); }); // the focus back in the editor
        vb::Err().Clear();
        return;
    }
    if (list) {
        if (mfrmLstPopup && mfrmLstPopup->isVisible()) {
            vb::resumeNext([&] { CloseListPopup(); });
            vb::resumeNext([&] { SwitchCellEditor(true); });
        } else
            popupStep(basZebGrid::ReportCaption(Subject({}).window, {}), [&] { OpenListPopup(); });
    } else {
        if (mfrmTxtZoom && mfrmTxtZoom->isVisible()) {
            vb::resumeNext([&] { CloseTextZoom(); });
            vb::resumeNext([&] { SwitchCellEditor(true); });
        } else {
            vb::Variant value;
            if (popupStep(basZebGrid::ReportCaption(Subject({}).window, {}), [&] {
                    if (mEditor)
                        value = mEditor->Value();
                }))
                popupStep(basZebGrid::ReportCaption(Subject({}).window, {}),
                          [&] { OpenTextZoom(value); });
        }
    }
    WatchCellButtonPresses();
    vb::Err().Clear();
}

void dvw::WatchCellButtonPresses() {
    if (!m_buttonPressWatch)
        m_buttonPressWatch = new PressWatch(this, [this](QWidget *target) {
            const auto on = [&](const std::shared_ptr<rok2::tbt> &b) {
                return b && (b.get() == target || b->isAncestorOf(target));
            };
            m_pressClosedPopup = (on(cmdButton) && mfrmLstPopup && mfrmLstPopup->isVisible()) ||
                                 (on(cmdZoom) && mfrmTxtZoom && mfrmTxtZoom->isVisible());
        });
    // The latest filter runs first: ahead of the popup that just installed
    // its own.
    qApp->removeEventFilter(m_buttonPressWatch);
    qApp->installEventFilter(m_buttonPressWatch);
}

} // namespace CorvaneVm2
