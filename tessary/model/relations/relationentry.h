#pragma once

#include <QString>

namespace tessary {

// One relation entry of a connection file ("R1", "R2", ...), as written:
//   column ">-" [owner "."] table "." column   a lookup into that table,
//   column "-<" [owner "."] table "." column   a child table referring here,
//   text "?"                                   a child chosen by the value
//                                              of the column before the "?".
struct RelationEntry {
    enum Kind { Illegal, Lookup, Child, ValueDependent };
    Kind kind = Illegal;
    QString column;      // this table's column
    QString otherTable;  // the foreign or child table, with its owner
    QString otherColumn; // its column

    static RelationEntry parse(const QString &text);
};

} // namespace tessary
