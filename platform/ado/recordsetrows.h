#pragma once

#include "platform/ado/recordset.h"

namespace ado {

// Reads up to max records of a recordset from the current one on (from the
// first when before it), the value of every field a row, and moves past
// them (to EOF after the last record); the bookmark of each record too when
// asked. Records deleted since they were fetched are passed by. Returns the
// records read: 0 at EOF. A record that cannot be read raises, with the
// records before it in rows and the recordset standing on it.
std::size_t readRecords(Recordset &recordset, std::size_t max, std::vector<Row> &rows,
                        std::vector<vb::Variant> *bookmarks = nullptr);

} // namespace ado
