#pragma once

#include "platform/ado/recordset.h"

#include <functional>

namespace tessary {

class CTable;

// Opens a table window on a recordset for the object: the tree model's
// CTree::OpenTbl(ctb, false, rec, "") unless replaced.
using OpenTblWithRecordset = std::function<void(const CTable &, const ado::RecordsetPtr &)>;
OpenTblWithRecordset &OpenCommandResult();

// Table > Open Command/SQL: asks an SQL text in the shared command window,
// starting from the selected object's SQL, runs it on the active connection
// and opens its result under a new temporary command node. A failed run
// returns to the window with the provider's message until the user cancels.
void OpenCommandSql();

} // namespace tessary
