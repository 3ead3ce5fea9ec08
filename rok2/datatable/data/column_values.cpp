// Values and foreign lookups of a column.

#include "platform/ado/recordset.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"

namespace CorvaneVm2 {

RecordsetPtr Column::ForeignRecordset() {
    if (mstrForeignFormName.isEmpty())
        return nullptr;
    vb::raiseError(445, QStringLiteral("Foreign lookups are not available yet"));
}

void Column::CloseForeignRecordset() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        if (mrecForeign)
            mrecForeign->Close();
    });
    mrecForeign.reset();
    vb::Err().set(before);
}

} // namespace CorvaneVm2
