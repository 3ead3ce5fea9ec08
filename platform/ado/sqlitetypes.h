#pragma once

#include "platform/ado/provider.h"

#include <sqlite3.h>

#include <optional>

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
    // The name is one of the types the layer knows, not read by the
    // engine's affinity rules alone ("JSON" reads as a number so).
    bool known = false;
};
DeclaredType parseDeclaredType(const QString &declared);

// Fills the type fields of a column from its declared type.
void applyDeclaredType(ColumnInfo &column, const QString &declared);

// The value of result column i of a stepped statement, as the column's type
// presents it.
vb::Variant columnValue(sqlite3_stmt *statement, int i, DataTypeEnum type);

// How a date is written as text: the parts present and what stands between
// them. A column's rows keep one form, so that text comparisons and indexes
// keep finding them after an edit.
struct DateTextForm {
    bool date = true;
    bool time = true;
    QChar separator = u' '; // between the date and the time: ' ' or 'T'
    bool seconds = true;
    int fractionDigits = 0; // digits after the seconds' point
    bool zulu = false;      // a trailing "Z"
};
// The form of a stored date text; nothing when the text is no ISO date.
std::optional<DateTextForm> dateTextFormOf(const QString &text);
// The form a new value of a column of this type takes: the date and the time
// to the second, the date alone for a date column, the time alone for a time
// column.
DateTextForm fullDateTextForm(DataTypeEnum type);
// A date in a form; parts the form lacks but the value needs (a time of
// day, seconds, milliseconds) are added, so that nothing is lost.
QString dateText(vb::Date date, const DateTextForm &form);

// Binds a value to parameter index (from 1). Dates are written as ISO text
// (in the given form, or the shortest that holds them), Booleans as 1 and 0,
// Empty and Null as NULL.
int bindValue(sqlite3_stmt *statement, int index, const vb::Variant &value,
              const DateTextForm *dateForm = nullptr);

// Dates between the automation form (days from 1899-12-30) and ISO text.
QString isoTextOfDate(vb::Date date);
bool dateOfIsoText(const QString &text, vb::Date &date);

// The narrower kinds a declared type reads its values as, taken only where
// they hold the stored value exactly; a value they would round or cut reads
// as it was stored, so that saving it again changes nothing.
std::optional<vb::Currency> exactCurrency(double value);
std::optional<float> exactSingle(double value);
// A date text that a date writes back as the very same text.
bool exactDateOfText(const QString &text, vb::Date &date);
// The double a Single stands for: the one its shortest digits read as, so
// that a stored 0.1 read as a Single is written back as 0.1.
double doubleOfSingle(float value);

} // namespace ado::sqlite
