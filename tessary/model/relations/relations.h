#pragma once

#include "platform/com/object.h"

#include <QString>

#include <vector>

namespace tessary {

class frmTab;
struct ChildRelation;

// The relations of a table window's table: lookups of its columns into
// other tables and the list of its child tables, read from the relation
// entries of the connection file and then from the provider's foreign keys,
// which override the entries for the same column.
namespace Relations {

// Run on every reload of the window's data; every error is ignored.
void AfterRequery(frmTab &window);
// The column of that name of a data table.
com::ObjectPtr ColumnOf(const com::ObjectPtr &dvw, const QString &name);
// Before the window's current record is deleted: when the engine would
// delete or change records of other tables with it (foreign keys ON DELETE
// CASCADE, SET NULL or SET DEFAULT), asks the user, naming how many records
// of which tables go or change, and asks too when they cannot be counted;
// false when the user keeps the record.
bool ConfirmDelete(frmTab &window);
// Fills Table > Children of the main window from the list.
void MakeChildrenMenu(const std::vector<ChildRelation> &children);

} // namespace Relations

} // namespace tessary
