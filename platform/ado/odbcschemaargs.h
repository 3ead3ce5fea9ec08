#pragma once

// What the ODBC schema rowsets share: their restrictions, and the values of
// the driver's catalog rows.
#include "platform/ado/odbchandle.h"
#include "platform/vb/variant.h"

#include <QString>

#include <vector>

namespace ado::odbc {

// Whether restriction i is given (not missing, Empty or Null).
bool restricts(const std::vector<vb::Variant> &r, std::size_t i);
// Restriction i as a text; empty where it is not given.
QString restriction(const std::vector<vb::Variant> &r, std::size_t i);
// A catalog or schema value of a catalog function row: engines without one
// give NULL or an empty text; both read as Null.
vb::Variant part(const vb::Variant &v);
// A value as a text; empty for Null or Empty.
QString textOf(const vb::Variant &v);
// Whether a value meets restriction i exactly (always where it is not given).
bool matches(const std::vector<vb::Variant> &r, std::size_t i, const vb::Variant &value);

// Catalog function arguments: an absent restriction is NULL (all), a present
// one is passed as a pattern that matches it and maybe more, and the rows are
// matched exactly afterwards.
struct Argument {
    QString text;
    bool present = false;
    SQLWCHAR *pointer() { return present ? wide(text) : nullptr; }
    SQLSMALLINT length() const { return present ? SQL_NTS : 0; }
};

// Restriction i as an argument; with pattern, its pattern characters escaped
// with escape.
Argument argument(const std::vector<vb::Variant> &r, std::size_t i, const QString &escape,
                  bool pattern);

} // namespace ado::odbc
