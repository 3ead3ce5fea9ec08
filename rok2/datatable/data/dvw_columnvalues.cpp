// Values of the columns: schema lookups for the data side.

#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/bassqlsupport.h"
#include "rok2/datatable/data/dvw.h"

namespace CorvaneVm2 {

// Opens the schema rowset and looks for the row whose first column equals the key, then reads the
// named field there. A missing connection, a failed open and a key not found leave the result an
// empty Variant, with the caller's error state put back.
vb::Variant dvw::SchemaValue(std::int32_t schema, const QString &key, const QString &field) const {
    const vb::ErrInfo before = vb::Err().info();
    vb::Variant value;
    ado::RecordsetPtr rowset;
    if (mConnection && vb::resumeNext([&] { rowset = mConnection->OpenSchema(schema); }) &&
        rowset) {
        vb::resumeNext([&] {
            const QString first = rowset->Fields()->Item(0)->Name();
            rowset->Find(basSqlSupport::BuildEqualsCondition(first, key, QString()), 0,
                         ado::adSearchForward, vb::Variant(std::int32_t(ado::adBookmarkFirst)));
            // Find leaves the rowset at its end when no row matches, where reading a value would
            // fail.
            if (!rowset->EOF_())
                value = rowset->Fields()->Item(field)->Value();
        });
    }
    vb::Err().set(before);
    return value;
}

void dvw::ApplyRecordsetFilter(const QString &filter) {
    if (!mrec)
        vb::raiseError(91);
    mrec->setFilter(filter);
}

} // namespace CorvaneVm2
