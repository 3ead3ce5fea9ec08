#pragma once

#include <QString>

namespace tessary::Relations {

// Table > Children > an item: follows the relation its tag holds from the
// current record of the selected table's window.
//  - A child relation (this table's column, child table, child column) opens
//    a copy of the child table filtered to the rows whose column equals the
//    current value.
//  - A value-dependent relation (a column name and "?") reads, from the
//    connection file, which relation the column's current value stands for,
//    opens that related table and moves to its first row that matches.
// Without a selected table it does nothing; a relation that cannot be
// followed is told in a message box.
void OpenChild(const QString &tag);

} // namespace tessary::Relations
