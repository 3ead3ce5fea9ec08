// Values and foreign lookups of a column.

#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/foundation/variantcompare.h"

namespace CorvaneVm2 {

vb::Variant Column::Value() const {
    if (mfEmptied)
        return {};
    FieldPtr field = Field();
    if (!field)
        vb::raiseError(91);
    return field->Value();
}

vb::Variant Column::OriginalValue() const {
    FieldPtr field = Field();
    if (!field)
        vb::raiseError(91);
    return field->OriginalValue();
}

bool Column::Dirty() const {
    const vb::ErrInfo before = vb::Err().info();
    bool dirty = false;
    vb::resumeNext(
        [&] { dirty = !ReadOnly() && !basZebGrid::VariantsEqual(Value(), OriginalValue()); });
    vb::Err().set(before);
    return dirty;
}

vb::Variant Column::CellDisplayValue(int recordsetNumber) const {
    const vb::ErrInfo before = vb::Err().info();
    vb::Variant value;
    vb::resumeNext([&] {
        if (FieldPtr field = GetField(1, recordsetNumber))
            value = field->Value();
    });
    vb::Err().set(before);
    return value;
}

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
