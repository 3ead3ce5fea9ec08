// The popups of the cell editor: the list of a foreign-key column's records,
// the zoom of a long text and the "..." button that opens the column's
// foreign form.

#include "platform/forms/promptservice.h"
#include "platform/forms/twips.h"
#include "platform/vb/err.h"
#include "platform/vb/variant.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/frmlstpopup.h"
#include "rok2/datatable/view/frmtxtzoom.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/arrayhelpers.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/outsidehelpers.h"
#include "rok2/foundation/tbt.h"

#include <QApplication>
#include <QFrame>

namespace CorvaneVm2 {

namespace {

// The cast is unchecked, so the pointer may hold nothing but a frmLstPopup. It gives null when no
// list was made or it has been deleted, which callers test for.
frmLstPopup *listOf(const QPointer<QWidget> &form) {
    return static_cast<frmLstPopup *>(form.data());
}

frmTxtZoom *zoomOf(const QPointer<QWidget> &form) {
    return static_cast<frmTxtZoom *>(form.data());
}

} // namespace

// Without an active column this raises an error, but a column without a foreign table gets a
// message box, and one whose records are still awaited gets a beep.
void dvw::OpenListPopup() {
    const ColumnPtr column = ActiveColumn();
    if (!column)
        vb::raiseError(91);
    const std::shared_ptr<dvw> foreign = column->ForeignDvw();
    if (!foreign) {
        QString message;
        const vb::ErrInfo before = vb::Err().info();
        // If the text cannot be built, message stays empty and the box still appears. Err is put
        // back as it was before.
        vb::resumeNext([&] {
            message = rok2::textFormatter().Format(basLocale::LoadLocalString(2711),
                                                   vb::Variant::array({column->ForeignFormName()}));
        });
        vb::Err().set(before);
        forms::MsgBox(message, forms::vbOKOnly | forms::vbCritical | forms::vbMsgBoxHelpButton,
                      basZebGrid::ReportCaption(Subject({}).window, {}),
                      basZebGrid::LibraryHelpFile(), 10001);
        return;
    }
    // Its records still come from the server: the list opens once they
    // are there.
    bool waits = false;
    const vb::ErrInfo before = vb::Err().info();
    // LookupWaits is asked only when there is no foreign recordset yet. Should either call fail,
    // waits stays false and the list is opened.
    vb::resumeNext([&] { waits = !column->ForeignRecordset() && column->LookupWaits(); });
    vb::Err().set(before);
    if (waits) {
        QApplication::beep();
        return;
    }
    // One list is made on first need and reused. Init hands it the current column's records, value
    // and field names each time, so it must run on every opening.
    if (!mfrmLstPopup)
        mfrmLstPopup = new frmLstPopup(this);
    listOf(mfrmLstPopup)
        ->Init(this, foreign->Recordset(), column->Value(), column->ForeignDisplayFieldName(),
               column->ForeignFieldName());
}

void dvw::OpenTextZoom(const vb::Variant &value) {
    // Only texts are zoomed.
    if (value.varType() != vb::vbString)
        return;
    if (!mfrmTxtZoom)
        mfrmTxtZoom = new frmTxtZoom(this);
    zoomOf(mfrmTxtZoom)->Init(this, value);
}

void dvw::ChooseListValue(const vb::Variant &key) {
    const ColumnPtr column = ActiveColumn();
    if (!column)
        vb::raiseError(91);
    // Runs outside resumeNext, so an error raised here reaches the caller before the editor is
    // touched.
    column->setValue(key);
    // A text typed over the column's value (one the list refused, too) gives
    // way to the entry, also when that is the value the column holds.
    if (!CellEditorShown() || m_cellEdit.column() != column)
        return;
    mEditor->DropTyped();
    // Forgotten before SwitchCellEditor runs, so that the value shown until now cannot count as
    // the one already on display.
    m_editorShows = vb::Variant::missing();
    vb::resumeNext([&] { SwitchCellEditor(true); });
    vb::Err().Clear();
}

// Does nothing when no list exists. The pointer is not reset here, unlike in UnloadListPopup, so
// the next opening can use the same list.
void dvw::CloseListPopup() {
    if (frmLstPopup *list = listOf(mfrmLstPopup))
        list->Done();
}

void dvw::CloseTextZoom() {
    if (frmTxtZoom *zoom = zoomOf(mfrmTxtZoom))
        zoom->Done();
}

// Works as a toggle: a list that exists but is hidden counts as closed and is opened again.
void dvw::ListButtonClicked() {
    if (mfrmLstPopup && mfrmLstPopup->isVisible())
        CloseListPopup();
    else
        OpenListPopup();
}

void dvw::ZoomButtonClicked(const vb::Variant &value) {
    if (mfrmTxtZoom && mfrmTxtZoom->isVisible())
        CloseTextZoom();
    else
        OpenTextZoom(value);
}

// Creates the button on the first call and returns the same one afterwards. It starts hidden, so
// the caller has to place and show it.
rok2::tbt &dvw::EtcButton() {
    if (!cmdEtc) {
        cmdEtc = forms::makeControl<rok2::tbt>(picMain);
        cmdEtc->setObjectName(QStringLiteral("cmdEtc"));
        cmdEtc->setButtonPicture(-2);
        cmdEtc->setMaskColor(0xFFFFFF);
        cmdEtc->setUseMaskColor(true);
        // 255 twips are 17 pixels at 96 dots per inch, where a pixel is 15 twips.
        cmdEtc->resize(forms::twipsToPixelsX(255), forms::twipsToPixelsY(255));
        cmdEtc->hide();
        // Connected once, at creation. The column is looked up at the click, so one button serves
        // whichever column is active then, and without one the click does nothing.
        cmdEtc->Click.connect([this] {
            const vb::ErrInfo before = vb::Err().info();
            vb::resumeNext([&] {
                if (const ColumnPtr column = ActiveColumn())
                    column->ShowForeignForm();
            });
            vb::Err().set(before);
        });
    }
    return *cmdEtc;
}

void dvw::UnloadListPopup() {
    if (frmLstPopup *list = listOf(mfrmLstPopup)) {
        // Reset before Done and Unload, so that code they set off finds no list and cannot close
        // it a second time. The local pointer keeps it reachable until the delete, which is
        // immediate: none of the list's own code may still be running.
        mfrmLstPopup = nullptr;
        list->Done();
        list->Unload();
        delete list;
    }
}

} // namespace CorvaneVm2
