#pragma once

#include "platform/ado/odbchandle.h"
#include "platform/ado/provider.h"

#include <optional>

namespace ado::odbc {

// Whether every column of a result can be read into bound arrays: texts that
// are not long and small integers (what catalog functions give).
bool blockReadable(const std::vector<ColumnInfo> &columns);

// Reads all rows of an executed statement whose columns are blockReadable,
// many rows a fetch into bound arrays, with the values readValue would give.
// Returns nothing when a value did not fit its bound size (the driver told
// a size too small, or none): the statement's cursor has moved on by
// then, so the caller runs it again and reads it cell by cell. Rows have
// width values where that is more than the columns, Null past them.
std::optional<std::vector<Row>> readBlocks(const Statement &statement,
                                           const std::vector<ColumnInfo> &columns,
                                           std::size_t width = 0);

} // namespace ado::odbc
