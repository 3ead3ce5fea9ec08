#pragma once

#include "platform/com/object.h"

#include <QStringList>

namespace rok2 {

// The field names of a data source's member as the pages offer them: from a
// new FieldNameLister, asked from 1 until it raises. An error in making the
// lister or in reaching the member is raised to the caller.
QStringList listFieldNames(const QString &dataMember, const com::ObjectPtr &dataSource);

} // namespace rok2
