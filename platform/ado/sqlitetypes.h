#pragma once

#include "platform/ado/provider.h"

#include <sqlite3.h>

namespace ado::sqlite {

// What a declared column type means for the data layer: the data type and
// its size, precision and scale, read from the declaration the way the
// engine's own affinity rules do for names it does not know.
struct DeclaredType {
    DataTypeEnum type = adVariant;
    std::int32_t size = 0;
    std::uint8_t precision = 0;
    std::uint8_t scale = 0;
    bool isLong = false;
    bool fixed = false;
};
DeclaredType parseDeclaredType(const QString &declared);

// Fills the type fields of a column from its declared type.
void applyDeclaredType(ColumnInfo &column, const QString &declared);

// The value of result column i of a stepped statement, as the column's type
// presents it.
vb::Variant columnValue(sqlite3_stmt *statement, int i, DataTypeEnum type);

// Binds a value to parameter index (from 1). Dates are written as ISO text,
// Booleans as 1 and 0, Empty and Null as NULL.
int bindValue(sqlite3_stmt *statement, int index, const vb::Variant &value);

// Dates between the automation form (days from 1899-12-30) and ISO text.
QString isoTextOfDate(vb::Date date);
bool dateOfIsoText(const QString &text, vb::Date &date);

} // namespace ado::sqlite
