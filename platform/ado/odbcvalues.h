#pragma once

#include "platform/ado/odbchandle.h"
#include "platform/ado/provider.h"

#include <QByteArray>

#include <deque>

namespace ado::odbc {

// The data type and flags of an ODBC SQL type.
DataTypeEnum dataTypeOf(SQLSMALLINT sqlType, bool isUnsigned);
bool isLongType(SQLSMALLINT sqlType);

// Describes result column i (from 1) of an executed statement.
ColumnInfo describeColumn(SQLHSTMT statement, SQLUSMALLINT i);

// Reads column i (from 1) of the current row, as the column's type presents it.
vb::Variant readValue(SQLHSTMT statement, SQLUSMALLINT i, const ColumnInfo &column);

// The date's parts to the millisecond, as written: no local time between,
// whose clock changes would move a time that does not exist on it. Raises 6
// for a date out of range.
SQL_TIMESTAMP_STRUCT timestampOf(vb::Date date);

// A parameter value as the driver takes it.
struct ParameterValue {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLSMALLINT digits = 0;
    SQLULEN columnSize = 0;
    QByteArray buffer;
    SQLLEN indicator = 0;
};

// Parameter values bound to a statement; the buffers live as long as this.
class ParameterBinder {
public:
    // The driver of the link decides how texts are sent.
    explicit ParameterBinder(const Link &link);
    // Binds value to parameter index (from 1). Empty and Null bind NULL.
    void bind(SQLHSTMT statement, SQLUSMALLINT index, const vb::Variant &value);
    void bindAll(SQLHSTMT statement, const std::vector<vb::Variant> &values);
    // The value as the driver takes it, as bind() would bind it.
    void convert(const vb::Variant &value, ParameterValue &out) const;

private:
    std::deque<ParameterValue> m_slots;
    bool m_textAsUtf8 = false;
};

} // namespace ado::odbc
