// The record commands behind the toolbar, the record mark and the keys.

#include "platform/ado/connection.h"
#include "platform/ado/error.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/screen.h"
#include "platform/forms/toolbar.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/data/refreshrun_p.h"
#include "rok2/fields/txt.h"

#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"
#include <QFrame>

#include <QApplication>
#include <QPalette>
#include <QPointer>

namespace CorvaneVm2 {

namespace {

// The system window background as an OLE colour.
std::int32_t windowBackground() {
    const QColor c = QApplication::palette().color(QPalette::Base);
    return std::int32_t(c.red() | (c.green() << 8) | (c.blue() << 16));
}

} // namespace

void dvw::ToolButtonClicked(const QString &key) {
    const vb::ErrInfo before = vb::Err().info();
    // A dialog or an open in the background lets the user close the window
    // meanwhile, and the table goes with it: nothing more of it then.
    const QPointer<dvw> self(this);
    auto gone = [&] {
        if (self)
            return false;
        vb::Err().set(before);
        return true;
    };
    forms::Screen().setMousePointer(0);
    auto callHost = [&] {
        if (mHostCallback)
            vb::resumeNext(
                [&] { com::callByName(mHostCallback, u"OnViewChanged", com::InvokeMethod); });
    };
    if (key == QLatin1String("Form")) {
        vb::resumeNext([&] { SwitchToFormView(); });
        callHost();
    } else if (key == QLatin1String("Grid")) {
        vb::resumeNext([&] { SwitchToGridView(); });
        callHost();
    } else if (key == QLatin1String("New")) {
        vb::resumeNext([&] { AddNewRecordAtFirstCell(); });
    } else if (key == QLatin1String("Delete")) {
        bool del = true;
        vb::resumeNext([&] { DeleteCommand(del); });
    } else if (key == QLatin1String("Undo")) {
        bool del = false;
        vb::resumeNext([&] { DeleteCommand(del); });
    } else if (key == QLatin1String("Filter")) {
        // The click has toggled the button already; the dialog decides, and
        // the button then shows whether a filter is set.
        vb::resumeNext([&] { SetToolButtonValue(key, ToolButtonValue(key) ? 0 : 1); });
        vb::resumeNext([&] { ShowFilterOrderDialog(); });
        if (gone())
            return;
        vb::resumeNext([&] { SetToolButtonValue(key, mstrFilter.isEmpty() ? 0 : 1); });
        vb::resumeNext([&] { SwitchCellEditor(true); });
    } else if (key == QLatin1String("Find")) {
        vb::resumeNext([&] { ShowFindDialog(); });
        if (gone())
            return;
        vb::resumeNext([&] { SwitchCellEditor(true); });
    } else if (key == QLatin1String("Refresh")) {
        if (m_refresh && m_refresh->background()) {
            // Stops the open under way, as it stops a fetch.
            m_refresh->cancel();
        } else if (mrec && (mrec->State() & ado::adStateFetching)) {
            vb::resumeNext([&] { SetToolButtonEnabled(key, false); });
            vb::resumeNext([&] { mrec->Cancel(); });
            vb::resumeNext([&] { SetDataLocked(true); });
            QCoreApplication::processEvents();
            if (gone())
                return;
            vb::resumeNext([&] { SetToolButtonEnabled(key, true); });
        } else {
            // A lost connection is made again first where the user says so:
            // a file moved or replaced would otherwise show its old rows
            // again; a server that went away fails the refresh, and once it
            // is back the refresh is tried again on a new connection.
            const QString subject = basLocale::LoadLocalString(2738);
            if (mConnection && mConnection->IsLost() && !Saving()) {
                const QPointer<dvw> self(this);
                connectAgainThen(2743, 2744, 2791, subject, QString(), [self](bool) {
                    if (self && !self->m_released)
                        vb::resumeNext([&] { self->UserRefresh(true); });
                    vb::Err().Clear();
                });
            } else {
                UserRefresh(true);
            }
        }
    }
    vb::Err().set(before);
}

void dvw::RecordMarkClicked() {
    vb::resumeNext([&] {
        if (mActiveColumn && mActiveColumn->BoundControl())
            mActiveColumn->setValue(mActiveColumn->BoundControl()->Value());
    });
    vb::Err().Clear();
    vb::resumeNext([&] { SaveRecord(); });
    vb::Err().Clear();
}

void dvw::markDeleteRow(bool marked) {
    const bool busy = mfGridBusy;
    mfGridBusy = true;
    // Selecting the row to paint it is not the user selecting the record:
    // that would save the new record a delete of the last one started.
    const bool selChanging = mfSelChanging;
    mfSelChanging = true;
    vb::resumeNext([&] {
        fgd1->setCol(0);
        fgd1->setColSel(fgd1->Cols() - 1);
        if (marked)
            fgd1->setFillStyle(1);
        fgd1->setCellFontStrikeThrough(marked);
        fgd1->setCellBackColor(marked ? 255 : windowBackground());
    });
    mfSelChanging = selChanging;
    mfGridBusy = busy;
}

void dvw::endDeleteCommand() {
    std::int16_t row = -1;
    PaintGridRow(row);
    markDeleteRow(false);
    m_deletePending = false;
    picMain->update();
    mfDeletedShown = false;
    vb::resumeNext([&] { SetActiveColumn(QString(), mintGridCol); });
    if (mlngView == FormView)
        vb::resumeNext([&] { Refresh(Redraw); });
    vb::Err().Clear();
}

void dvw::DeleteCommand(bool &fDelete) {
    // The delete under way decides; a key meanwhile changes nothing.
    if (Saving())
        return;
    if (m_deletePending) {
        vb::resumeNext([&] { fgd1->setEnabled(true); });
        vb::resumeNext([&] { setViewsAllowed(mlngViewsAllowed); });
        vb::resumeNext(
            [&] { SetToolButtonEnabled(QStringLiteral("New"), mlngUpdatability & InsertUpd); });
        vb::resumeNext([&] { SetToolButtonEnabled(QStringLiteral("Undo"), Dirty()); });
        for (const char *k : {"Refresh", "Filter", "Find"})
            vb::resumeNext([&] { SetToolButtonEnabled(QString::fromLatin1(k), true); });
        if (fDelete) {
            bool cancel = false;
            BeforeDeleteRecord.raise(cancel);
            if (!cancel) {
                vb::Err().Clear();
                // The row stays marked while the engine deletes it; the
                // rest follows once it has.
                const QPointer<dvw> self(this);
                DeleteCurrentRecord([self](bool done) {
                    if (!self || self->m_released)
                        return;
                    dvw &table = *self;
                    const bool providerErrors =
                        table.mConnection && table.mConnection->Errors()->Count() > 0;
                    const bool failed = !done || providerErrors || vb::Err().Number() != 0;
                    basZebGrid::ReportSubject subject =
                        table.Subject(basLocale::LoadLocalString(2722), true);
                    subject.deleting = true;
                    if (done)
                        basZebGrid::ShowErrorAbout(table.mConnection, 0, subject);
                    // A delete that failed at all is no success, whatever
                    // the provider kept.
                    bool ok = !failed;
                    table.AfterDeleteRecord.raise(ok);
                    if (self)
                        table.endDeleteCommand();
                });
                return;
            }
        }
        endDeleteCommand();
        return;
    }
    if (!fDelete) {
        UndoCommand();
        return;
    }
    // Nothing bound, nothing to delete.
    if (!(mlngUpdatability & DeleteUpd) || !mrec || TryEditMode() == ado::adEditAdd) {
        QApplication::beep();
        return;
    }
    vb::resumeNext([&] { fgd1->setEnabled(false); });
    for (const vb::Variant &b : tbr1->Buttons()) {
        auto button = b.objectAs<forms::Button>();
        if (button && !button->Key().isEmpty())
            button->setEnabled(button->Key() == QLatin1String("Delete") ||
                               button->Key() == QLatin1String("Undo"));
    }
    vb::resumeNext([&] { SwitchCellEditor(false); });
    markDeleteRow(true);
    SetRowMark(mintCurrentGridRow, 6);
    m_deletePending = true;
    picMain->update();
    mfDeletedShown = true;
    if (mlngView == FormView)
        vb::resumeNext([&] { Refresh(Redraw); });
    vb::Err().Clear();
}

void dvw::UserRefresh(bool report) {
    // Reading the records again drops the record's changes: the user says
    // first whether they are saved, as closing the window asks. Text the
    // cell cannot take has been said and stays.
    if (mrec && !vb::resumeNext([&] { TakeTypedText(); })) {
        vb::Err().Clear();
        return;
    }
    vb::Err().Clear();
    if (mrec && Dirty()) {
        const int answer = forms::MsgBox(basLocale::LoadLocalString(2753),
                                         forms::vbYesNoCancel | forms::vbQuestion,
                                         basZebGrid::ReportCaption(Subject({}).window, {}));
        if (answer == forms::vbCancel)
            return;
        if (answer == forms::vbNo) {
            setDirty(false);
        } else {
            if (Saving())
                return;
            const QPointer<dvw> self(this);
            const std::optional<bool> saved = saveBefore([self, report] {
                if (self && !self->m_released)
                    self->refreshAsAsked(report);
                vb::Err().Clear();
            });
            if (!saved || !*saved)
                return; // the refresh follows the save, or not when it fails
        }
    }
    refreshAsAsked(report);
}

void dvw::refreshAsAsked(bool report) {
    if (report) {
        refreshAndReport(true);
        return;
    }
    // F5 reads again as it always did: what fails is raised to the caller or
    // told to the host once the refresh ends.
    vb::resumeNext([&] { Refresh(WithRecordSource); });
}

void dvw::UndoCommand() {
    // What the user typed into the current cell goes first; once there is
    // none, the whole record (a new one goes with it).
    if (TakeBackField())
        return;
    setDirty(false);
    // The cell the user stands on keeps its editor, the record taken back
    // or not.
    if (mlngView == GridView)
        vb::resumeNext([&] { SwitchCellEditor(true); });
    vb::Err().Clear();
}

bool dvw::TakeBackField() {
    // In the form view: the box of the active column, typed into.
    if (mlngView == FormView) {
        const ColumnPtr column = mActiveColumn;
        const auto box = column ? std::dynamic_pointer_cast<txt>(column->BoundControl()) : nullptr;
        if (!box || !box->TakeBackTyped())
            return false;
        vb::resumeNext([&] { SetToolButtonEnabled(QStringLiteral("Undo"), Dirty()); });
        vb::Err().Clear();
        return true;
    }
    if (mlngView != GridView || !CellEditorShown() || !m_cellEdit.column() ||
        !m_cellEdit.typedSince(mEditor->Text()))
        return false;
    // A value the field refused goes with the rest of the typing: it is no
    // longer said as the cell is left.
    mEditor->DropTyped();
    vb::resumeNext([&] { m_cellEdit.takeBack(); });
    vb::Err().Clear();
    // The editor shows the column's value again, on the cell it stands on
    // (opened again when the record's edit ended with the field).
    m_editorShows = vb::Variant::missing();
    vb::resumeNext([&] { SwitchCellEditor(true); });
    vb::resumeNext([&] {
        std::int16_t row = -1;
        PaintGridRow(row);
    });
    vb::resumeNext([&] { SetToolButtonEnabled(QStringLiteral("Undo"), Dirty()); });
    vb::Err().Clear();
    return true;
}

} // namespace CorvaneVm2
