#pragma once

#include "platform/ado/recordset.h"
#include "platform/ado/rowbuffer.h"

namespace ado {

// Reads up to max records of a recordset from the current one on (from the
// first when before it), the value of every field a row, and moves past
// them (to EOF after the last record); the bookmark of each record too when
// asked. Records deleted since they were fetched are passed by. Returns the
// records read: 0 at EOF. A record that cannot be read raises, with the
// records before it in rows and the recordset standing on it.
std::size_t readRecords(Recordset &recordset, std::size_t max, std::vector<Row> &rows,
                        std::vector<vb::Variant> *bookmarks = nullptr);

// The same into a buffer of rows. With stored, the records unchanged since
// read come with their values as their engine stores them where the source
// reads them so (StoredRowReader), for a destination that binds them as
// they stand (BatchInsert::takesStoredValues); the others as the recordset
// shows them.
std::size_t readRecords(Recordset &recordset, std::size_t max, RowBuffer &rows,
                        std::vector<vb::Variant> *bookmarks, bool stored);

// Whether moving the recordset to a bookmark reads nothing from the engine:
// the recordset holds its rows, or a keyset's row there was read already.
// False for a bookmark that names no record.
bool recordAtHand(const Recordset &recordset, const vb::Variant &bookmark);

} // namespace ado
