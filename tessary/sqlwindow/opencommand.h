#pragma once

#include "platform/ado/recordset.h"

#include <functional>

namespace tessary {

class CConnection;
class CTable;
class CTree;

// Opens a table window on a recordset for the object: the tree model's
// CTree::OpenTbl(ctb, false, rec, "") unless replaced.
using OpenTblWithRecordset = std::function<void(const CTable &, const ado::RecordsetPtr &)>;
OpenTblWithRecordset &OpenCommandResult();

// Table > Open Command/SQL: asks an SQL text in the shared command window,
// starting from the selected object's SQL, runs it on the active connection
// and opens its result under a new temporary command node. A failed run
// returns to the window with the provider's message until the user cancels.
//
// Returns at once: the text runs as a job of the connection once the user
// runs it, and what follows (the rows shown, the parameters asked, the
// window back with the engine's refusal) comes as the job's continuation.
void OpenCommandSql();
// An Open Command/SQL is under way: its window shows, its statement runs,
// or its parameters are asked.
bool OpenCommandSqlRuns();

// What a command run by the user gave: a new command of that caption under
// the connection's Temp Commands, selected, and its rows in a table window
// (a statement without rows says what it did there); a statement that made,
// changed or dropped an object shows in the tree at once.
void ShowCommandResult(const CConnection &connection, const QString &caption, const QString &sql,
                       const ado::RecordsetPtr &rec);

// After a statement that made, changed or dropped an object, the tree reads
// the selected node's schema (or database) again and keeps the node selected.
void ShowDefinitionsChanged(CTree &tree, const QString &sql);

} // namespace tessary
