/*
 * Lists a data source member's field names by counting an index up until the lister raises.
 */
#include "rok2/propertypages/fieldnames.h"

#include "interfaces/outside/helpers.h"
#include "platform/com/classfactory.h"
#include "platform/vb/err.h"

namespace rok2 {

QStringList listFieldNames(const QString &dataMember, const com::ObjectPtr &dataSource) {
    const auto lister = com::query<CorvaneUtil::IFieldNameLister>(
        com::CreateObject(QString::fromLatin1(CorvaneUtil::ProgIdFieldNameLister)));
    if (!lister)
        vb::raiseError(429);
    lister->setDataMember(dataMember);
    lister->setDataSource(dataSource);
    QStringList names;
    try {
        // Field numbers start at 1. The last one asked for is 32766, so the 16-bit counter cannot
        // overflow when no error comes.
        for (std::int16_t i = 1; i < 32767; ++i)
            names << lister->FieldName(i);
    } catch (const vb::VbError &) {
        // past the last field
    }
    return names;
}

} // namespace rok2
