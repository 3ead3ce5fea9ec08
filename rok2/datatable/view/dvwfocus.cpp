// The focus entering and leaving the control: help ids for its parts, the
// cell editor, and while designed the switch that lets the developer size
// the grid's columns and then shows the placed controls again.

#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/arrayhelpers.h"

namespace CorvaneVm2 {

void dvw::EnterFocus() {
    mfHasFocus = true;
    if (mfSkipEnterFocus) {
        mfSkipEnterFocus = false;
        return;
    }
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        if (std::shared_ptr<forms::Form> form = Site().Parent())
            mPrevFocusControl = form->ActiveControl();
    });
    vb::resumeNext([&] { basZebGrid::InheritHelpIds(Extender(), this); });
    if (View() == GridView) {
        vb::resumeNext([&] { CloseListPopup(); });
        vb::resumeNext([&] { SwitchCellEditor(true); });
    }
    if (!UserMode() && (mlngViewsAllowed & GridOnly)) {
        // The grid comes up for sizing its columns; the start-up view the
        // developer chose stays as it is.
        vb::resumeNext([&] { ShowView(GridView); });
        vb::resumeNext([&] { fgd1->setAllowUserResizing(1); });
        fgd1->setEnabled(true);
    }
    vb::Err().set(before);
}

void dvw::ExitFocus() {
    const vb::ErrInfo before = vb::Err().info();
    if (!UserMode())
        vb::resumeNext([&] { ShowView(FormView); });
    mfHasFocus = false;
    vb::Err().set(before);
}

} // namespace CorvaneVm2
