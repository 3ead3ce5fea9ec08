// Operations on the current record of the bound recordset.

#include "platform/ado/connection.h"
#include "platform/ado/error.h"
#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/ado/refusal.h"
#include "platform/com/dispatch.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/screen.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScrollBar>

namespace CorvaneVm2 {

namespace {

void clearProviderErrors(const ado::ConnectionPtr &connection) {
    if (connection)
        connection->Errors()->Clear();
}

} // namespace

ColumnPtr dvw::FirstTypingColumn() const {
    ColumnPtr first;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        for (const ColumnPtr &c : mColumns->NewEnum())
            if (c->Visible() && c->Width() > 0 && c->Index() > 0 && !c->ReadOnly() &&
                (!first || c->Index() < first->Index()))
                first = c;
    });
    vb::Err().set(before);
    return first;
}

ColumnPtr dvw::RefusedColumn(const QStringList &messages) const {
    // The column the engine's message names, else the first empty one that
    // needs a value.
    const QString refused = ado::readRefusal(messages).column;
    ColumnPtr named;
    ColumnPtr missing;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        for (const ColumnPtr &c : mColumns->NewEnum()) {
            if (!c->Visible() || c->Width() <= 0 || c->Index() <= 0)
                continue;
            FieldPtr field;
            vb::resumeNext([&] { field = c->Field(); });
            if (!field)
                continue;
            if (!named && !refused.isEmpty() &&
                field->Name().compare(refused, Qt::CaseInsensitive) == 0)
                named = c;
            if (missing || c->ReadOnly())
                continue;
            vb::resumeNext([&] {
                if (field->Attributes() & ado::adFldIsNullable)
                    return;
                const vb::Variant value = field->Value();
                if (value.isNull() || value.isEmpty())
                    missing = c;
            });
        }
    });
    vb::Err().set(before);
    return named ? named : missing;
}

void dvw::GoToColumn(const ColumnPtr &column) {
    if (!column)
        return;
    const bool byCode = mfGridRowByCode;
    mfGridRowByCode = true;
    vb::resumeNext([&] { SetActiveColumn(QString(), std::int16_t(column->Index())); });
    mfGridRowByCode = byCode;
    mintGridCol = std::int16_t(column->Index());
    mActiveColumn = column;
}

void dvw::AddNewRecordAtFirstCell() {
    m_addingAtFirstCell = true;
    const auto reset = qScopeGuard([this] { m_addingAtFirstCell = false; });
    AddNewRecord();
}

void dvw::AddNewRecord() {
    // With nothing bound there is no record to add either.
    if (!(mlngUpdatability & InsertUpd) || !mrec) {
        QApplication::beep();
        return;
    }
    if (m_adding)
        return;
    m_adding = true;
    std::int32_t errorCode = 0;
    bool proceed = true;
    if (Dirty()) {
        // The record edited is saved first; the new record follows once it
        // is written.
        const bool atFirstCell = m_addingAtFirstCell;
        const std::optional<bool> saved =
            Saving() ? std::optional<bool>(false) : saveBefore([this, atFirstCell] {
                vb::resumeNext([&] {
                    if (atFirstCell)
                        AddNewRecordAtFirstCell();
                    else
                        AddNewRecord();
                });
                vb::Err().Clear();
            });
        if (!saved) {
            m_adding = false;
            return;
        }
        proceed = *saved;
    }
    if (proceed) {
        bool cancel = false;
        BeforeAddNew.raise(cancel);
        if (cancel) {
            errorCode = 18;
            proceed = false;
        }
    }
    if (proceed) {
        SwitchCellEditor(false);
        vb::Err().Clear();
        clearProviderErrors(mConnection);
        if (TryEditMode() != ado::adEditAdd) {
            mfLoading = true;
            vb::resumeNext([&] { mrec->AddNew(); });
            if (mConnection)
                errorCode = mConnection->Errors()->Count();
            mfLoading = false;
        }
        // A failed AddNew is no success, also when the provider left no
        // errors of its own (a run-time error alone).
        const bool addFailed = ErrorPending();
        if (addFailed)
            basZebGrid::ShowErrorAbout(mConnection, 0, Subject(basLocale::LoadLocalString(2721)));
        ShowCurrentRecord();
        // A new record starts in its first cell that takes typing, not in
        // the column the user worked in last.
        if (!addFailed && m_addingAtFirstCell && mlngView == GridView)
            GoToColumn(FirstTypingColumn());
        bool ok = errorCode == 0 && !addFailed;
        AfterAddNew.raise(ok);
        SwitchCellEditor(true);
    }
    m_adding = false;
    if (errorCode != 0)
        vb::raiseError(errorCode);
}

void dvw::CancelEdit() {
    // The editor goes without writing its text: the edit is being dropped.
    vb::resumeNext([&] { ExitCellEditor(true); });
    vb::resumeNext([&] {
        if (mrec && mrec->editModeUnchecked() != ado::adEditNone)
            mrec->CancelUpdate();
    });
    vb::Err().Clear();
}

void dvw::ShowCurrentRecord() {
    if (!mrec || !mrecNav || mfGridRowByCode || mfLoading || mfComputingLines || mfAddingRow)
        return;
    vb::resumeNext([&] {
        if (ToolButtonValue(QStringLiteral("Form")) == 1) {
            // The display values follow the record before they go into the
            // controls, or these would show the record left behind.
            vb::resumeNext([&] { RefreshDisplayValues(); });
            vb::resumeNext([&] { PushControls(); });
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
        for (const ColumnPtr &c : mColumns->NewEnum()) {
            vb::Variant d;
            if (vb::resumeNext([&] { d = c->CellDisplayValue(1); })) {
                vb::resumeNext([&] { FormatDisplayValue(c, d, mrec); });
            } else if (readFailed()) {
                // The record cannot be read: no empty value stands for it.
                d = QStringLiteral("#Error");
            }
            c->SetDisplayValue(d);
        }
    });
    vb::resumeNext([&] { SetToolButtonEnabled(QStringLiteral("Undo"), false); });
    vb::Err().set(before);
}

void dvw::RefreshRow(bool readAgain) {
    // A re-read the provider cannot do (E_FAIL, or a row it cannot give again)
    // is passed over quietly; anything else is reported, and every answer but
    // Retry goes on, so that the display always catches up.
    auto step = [&](const std::function<void()> &f) {
        for (;;) {
            try {
                f();
                return;
            } catch (...) {
                vb::takeCurrentException();
            }
            const std::int32_t number = vb::Err().Number();
            // Nor is there a record to re-read once the new record of an
            // empty table is taken back (no current record).
            if (number == std::int32_t(0x80004005u) || number == std::int32_t(0x80040E20u) ||
                number == 3021 || number == std::int32_t(0x800A0BCDu)) {
                vb::Err().Clear();
                if (mConnection)
                    mConnection->Errors()->Clear();
                return;
            }
            if (ReportError(basLocale::LoadLocalString(2723)) != 4)
                return;
        }
    };
    step([&] { SwitchCellEditor(false); });
    step([&] {
        const std::int32_t mode = TryEditMode(); // -1 with no recordset: nothing to undo
        if (mode == ado::adEditInProgress) {
            CancelEdit();
        } else if (mode == ado::adEditAdd) {
            CancelEdit();
            mfNewRowCounted = false;
            FillGrid(true);
        }
    });
    step([&] {
        // The row is read again only when the engine is free for it now:
        // while a job (the table's own open included) or the thread that
        // reads the rest of the keys holds the connection, the values shown
        // are the ones read, and nothing on the window's thread waits. Nor
        // is there a record to read again once the new record of an empty
        // table is taken back (the recordset stands at its end).
        // A record another user deleted has nothing left to read: it stays
        // as it was read, not emptied.
        const ado::RowStore *store = mrec ? mrec->store() : nullptr;
        const bool engineBusy = Refreshing() || (mConnection && mConnection->refusesCalls()) ||
                                (store && store->fetcherRunning());
        if (readAgain && mrec && !engineBusy && !mrec->BOF() && !mrec->EOF_() &&
            !(mrec->Status() & ado::adRecDBDeleted) && mrec->Supports(ado::adResync)) {
            const vb::Variant bookmark = mrec->Bookmark();
            mrec->Resync(ado::adAffectCurrent, ado::adResyncAllValues);
            mrec->setBookmark(bookmark);
        }
    });
    step([&] { RefreshDisplayValues(); });
    step([&] {
        std::int16_t row = -1;
        PaintGridRow(row);
    });
    step([&] { PushControls(); });
    vb::Err().Clear();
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
    if (value) {
        TakeTypedText();
        return;
    }
    // Text typed and not yet taken is part of the changes dropped: the
    // editor goes without being read.
    vb::resumeNext([&] { ExitCellEditor(true); });
    vb::Err().Clear();
    // Taking changes back needs nothing of the engine: the record shows
    // the values it was read with (a save that met another user's change
    // read them again in its job). Reading here would hold the window for
    // as long as a server that stopped answering.
    RefreshRow(false);
}

void dvw::TakeTypedText() {
    if (!mrec)
        return;
    if (CurrentView() == FormView) {
        PullControls();
        return;
    }
    if (!CellEditorShown() || mEditor->Locked() || !m_cellEdit.column())
        return;
    // Untouched, the cell keeps its value as stored.
    if (mEditor->Text() == m_editorText)
        return;
    const vb::Variant value = TakeEditorValue();
    // A lookup's text that names no entry of its list is refused as
    // leaving the cell refuses it, never taken as an empty lookup.
    if (mfEditorOnLookup)
        RefuseUnlistedValue(value);
    StoreEditorValue(value);
}

void dvw::setDisplayAll(bool value) {
    mfDisplayAll = value;
    PropertyChanged(QStringLiteral("DisplayAll"));
}

} // namespace CorvaneVm2
