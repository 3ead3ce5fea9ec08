// The data table's find and filter-and-order dialogs, one of each per
// table, made on first use.

#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/frmfilterorder.h"
#include "rok2/datatable/view/frmfind.h"

namespace CorvaneVm2 {

void dvw::ShowFindDialog() {
    auto *dialog = qobject_cast<frmFind *>(mfrmFind.data());
    if (!dialog) {
        dialog = new frmFind(window());
        mfrmFind = dialog;
    }
    dialog->ShowFor(this);
}

void dvw::ShowFilterOrderDialog() {
    auto *dialog = qobject_cast<frmFilterOrder *>(mfrmFilterOrder.data());
    if (!dialog) {
        dialog = new frmFilterOrder(window());
        mfrmFilterOrder = dialog;
    }
    dialog->ShowFor(this);
}

void dvw::ClearFindCriterion() {
    // Before the dialog is first used there is no criterion to clear.
    if (auto *dialog = qobject_cast<frmFind *>(mfrmFind.data()))
        dialog->ClearCriterion();
}

void dvw::UnloadDialogs() {
    // Later, not now: the control may end while one of them still runs its
    // modal loop.
    if (auto *dialog = qobject_cast<frmFind *>(mfrmFind.data())) {
        vb::resumeNext([&] { dialog->Unload(); });
        dialog->deleteLater();
    }
    if (auto *dialog = qobject_cast<frmFilterOrder *>(mfrmFilterOrder.data())) {
        vb::resumeNext([&] { dialog->Unload(); });
        dialog->deleteLater();
    }
    mfrmFind = nullptr;
    mfrmFilterOrder = nullptr;
}

} // namespace CorvaneVm2
