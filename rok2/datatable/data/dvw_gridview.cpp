// What the data side asks of the grid view: toolbar state and the dialogs.

#include "rok2/datatable/data/dvw.h"

namespace CorvaneVm2 {

void dvw::SetToolButtonValue(const QString &key, int value) {
    m_toolButtonValues[key.toCaseFolded()] = value;
}

int dvw::ToolButtonValue(const QString &key) const {
    return m_toolButtonValues.value(key.toCaseFolded(), 0);
}

void dvw::ClearFindCriterion() {
    // The find dialog is made on first use; before that there is nothing to clear.
    if (mfrmFind)
        mfrmFind->setProperty("criterion", QString());
}

} // namespace CorvaneVm2
