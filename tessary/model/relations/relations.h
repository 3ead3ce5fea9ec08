#pragma once

#include "platform/com/object.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessary {

class frmTab;
struct ChildRelation;

namespace Relations {
class RelationsReading;
}

// The relations of a table window's table: lookups of its columns into
// other tables and the list of its child tables, read from the relation
// entries of the connection file and then from the provider's foreign keys,
// which override the entries for the same column.
namespace Relations {

// Reading them is split from showing them, so that the reading can run as
// part of the refresh's job, off the window's thread:
//  - Prepare (window's thread) takes what the reading needs from the tree,
//    the data table and the connection file; null when the window shows no
//    table of the tree.
//  - RelationsReading::read (any thread) reads the foreign keys, the
//    referencing tables and the column each lookup shows.
//  - Show (window's thread) gives the columns their lookups, fills the
//    window's children and says an illegal entry; a reading that did not
//    end (cancelled, connection given up) shows nothing, and the window
//    keeps what it showed.
// Every error is ignored.
std::shared_ptr<RelationsReading> Prepare(frmTab &window);
void Show(frmTab &window, const RelationsReading &reading);
// The three in a row, here: for a reload of the window's data that read
// nothing beforehand.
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
