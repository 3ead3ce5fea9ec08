#pragma once

#include "platform/ado/memoryrowset.h"

#include <memory>

namespace ado {

// An empty rowset with the standard columns of a schema rowset, in their
// standard order, as every provider answers it (callers read some of them by
// position). Raises 3251 for a schema without a standard layout.
std::shared_ptr<MemoryRowset> schemaRowset(int schema);

} // namespace ado
