// Values of the columns: schema lookups for the data side.

#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"

namespace CorvaneVm2 {

vb::Variant dvw::SchemaValue(std::int32_t schema, const QString &key, const QString &field) const {
    if (!mConnection)
        return {};
    return {};
}

void dvw::ApplyRecordsetFilter(const QString &filter) {
    if (!mrec)
        vb::raiseError(91);
}

} // namespace CorvaneVm2
