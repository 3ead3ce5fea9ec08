#include "platform/ado/odbcvalues.h"

#include "platform/ado/odbcdialect.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace ado::odbc {

namespace {

constexpr std::int32_t LongSize = 1073741823;

struct TypeRow {
    SQLSMALLINT sqlType;
    DataTypeEnum signedType;
    DataTypeEnum unsignedType;
};

// What each ODBC SQL type is called in the data layer.
const TypeRow typeRows[] = {
    {SQL_BIT, adBoolean, adBoolean},
    {SQL_TINYINT, adTinyInt, adUnsignedTinyInt},
    {SQL_SMALLINT, adSmallInt, adUnsignedSmallInt},
    {SQL_INTEGER, adInteger, adUnsignedInt},
    {SQL_BIGINT, adBigInt, adUnsignedBigInt},
    {SQL_REAL, adSingle, adSingle},
    {SQL_FLOAT, adDouble, adDouble},
    {SQL_DOUBLE, adDouble, adDouble},
    {SQL_NUMERIC, adNumeric, adNumeric},
    {SQL_DECIMAL, adNumeric, adNumeric},
    {SQL_CHAR, adChar, adChar},
    {SQL_VARCHAR, adVarChar, adVarChar},
    {SQL_LONGVARCHAR, adLongVarChar, adLongVarChar},
    {SQL_WCHAR, adWChar, adWChar},
    {SQL_WVARCHAR, adVarWChar, adVarWChar},
    {SQL_WLONGVARCHAR, adLongVarWChar, adLongVarWChar},
    {SQL_BINARY, adBinary, adBinary},
    {SQL_VARBINARY, adVarBinary, adVarBinary},
    {SQL_LONGVARBINARY, adLongVarBinary, adLongVarBinary},
    {SQL_TYPE_DATE, adDBDate, adDBDate},
    {SQL_DATE, adDBDate, adDBDate},
    {SQL_TYPE_TIME, adDBTime, adDBTime},
    {SQL_TIME, adDBTime, adDBTime},
    {SQL_TYPE_TIMESTAMP, adDBTimeStamp, adDBTimeStamp},
    {SQL_TIMESTAMP, adDBTimeStamp, adDBTimeStamp},
    {SQL_GUID, adGUID, adGUID},
};

vb::Variant integerValue(std::int64_t v) {
    if (v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max())
        return vb::Variant(std::int32_t(v));
    vb::Decimal d;
    d.mantissa = v;
    return vb::Variant(d);
}

vb::Decimal decimalOfText(const QString &text, bool *ok) {
    vb::Decimal d;
    *ok = false;
    QString digits = text.trimmed();
    bool negative = false;
    if (digits.startsWith(QLatin1Char('-'))) {
        negative = true;
        digits.remove(0, 1);
    } else if (digits.startsWith(QLatin1Char('+'))) {
        digits.remove(0, 1);
    }
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        // More decimals than a Decimal holds: the text stays text, unrounded.
        if (digits.size() - point - 1 > vb::MaxDecimalScale)
            return d;
        d.scale = std::uint8_t(digits.size() - point - 1);
        digits = digits.left(point) + digits.mid(point + 1);
    }
    if (digits.isEmpty())
        return d;
    // Up to a numeric(38)'s digits; more stay text, unrounded.
    qsizetype lead = 0;
    while (lead + 1 < digits.size() && digits.at(lead) == u'0')
        ++lead;
    if (digits.size() - lead > vb::MaxDecimalDigits)
        return d;
    vb::Decimal::Int128 m = 0;
    for (QChar c : digits) {
        if (!c.isDigit())
            return d;
        m = m * 10 + (c.unicode() - u'0');
    }
    d.mantissa = negative ? -m : m;
    *ok = true;
    return d;
}

// Reads a whole column piece by piece into bytes (characters as UTF-16).
bool readAll(SQLHSTMT s, SQLUSMALLINT i, SQLSMALLINT cType, QByteArray &out) {
    out.clear();
    const SQLLEN terminator = cType == SQL_C_WCHAR ? 2 : 0;
    char buffer[8192];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(s, i, cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, s, QStringLiteral("Could not read a column value."));
        if (indicator == SQL_NULL_DATA)
            return false;
        SQLLEN got = sizeof buffer - terminator;
        if (rc == SQL_SUCCESS && indicator != SQL_NO_TOTAL && indicator < got) {
            got = indicator;
            // A wide text ends at its terminator: a driver that counts the
            // bytes of some characters short still writes them all.
            if (terminator)
                while (got + 1 < SQLLEN(sizeof buffer) - terminator &&
                       (buffer[got] != 0 || buffer[got + 1] != 0))
                    got += 2;
        }
        out.append(buffer, qsizetype(got));
        if (rc == SQL_SUCCESS)
            break;
    }
    return true;
}

// Day 0 of dates, as a day of Qt's calendar.
const qint64 EpochJulian = QDate(1899, 12, 30).toJulianDay();
// The days of dates before 0001-01-01 and from 10000-01-01 on (a date before
// 1899-12-30 counts its time of day forward from a negative day).
const double OldestTimestampDays = double(QDate(1, 1, 1).toJulianDay() - EpochJulian) - 1.0;
const double NewestTimestampDays = double(QDate(10000, 1, 1).toJulianDay() - EpochJulian);

// The date of the parts as the engine gave them, to the millisecond, with no
// local time between (see timestampOf).
vb::Date dateOfTimestamp(const SQL_TIMESTAMP_STRUCT &v) {
    const QDate day(v.year, v.month, v.day);
    const QTime time(v.hour, v.minute, v.second, int(v.fraction / 1000000));
    return vb::dateFromLinear(double(day.toJulianDay() - EpochJulian) +
                              time.msecsSinceStartOfDay() / 86400000.0);
}

bool withinDates(int year) {
    return year >= 100 && year <= 9999;
}

// The milliseconds of a fraction of a second's digits; nothing when a digit
// beyond them is not zero.
std::optional<int> millisecondsOf(const QString &digits) {
    for (qsizetype i = 3; i < digits.size(); ++i)
        if (digits.at(i) != u'0')
            return std::nullopt;
    return (digits + QStringLiteral("000")).left(3).toInt();
}

// A time of day in whole seconds as a date on day 0; any other time
// (negative, a day or longer, with a fraction of a second, a shape not
// known) stays the engine's text, which shows it as it is held: a date
// shows no fraction of a second.
vb::Variant timeValue(const QString &text) {
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(0*))?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return vb::Variant(text);
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!time.isValid())
        return vb::Variant(text);
    return vb::Variant(vb::Date{time.msecsSinceStartOfDay() / 86400000.0});
}

// A date and time, to the millisecond, as written (the zone a driver adds
// is left as the time structure leaves it); a year out of the dates' range,
// digits beyond milliseconds or a shape not known stay the engine's text.
vb::Variant timestampValue(const QString &text) {
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?: (\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?)?"
                       "(?:[+-]\\d{2}(?::?\\d{2})?)?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch() || !withinDates(m.captured(1).toInt()))
        return vb::Variant(text);
    const std::optional<int> ms = millisecondsOf(m.captured(7));
    if (!ms)
        return vb::Variant(text);
    SQL_TIMESTAMP_STRUCT v{};
    v.year = SQLSMALLINT(m.captured(1).toInt());
    v.month = SQLUSMALLINT(m.captured(2).toInt());
    v.day = SQLUSMALLINT(m.captured(3).toInt());
    v.hour = SQLUSMALLINT(m.captured(4).toInt());
    v.minute = SQLUSMALLINT(m.captured(5).toInt());
    v.second = SQLUSMALLINT(m.captured(6).toInt());
    v.fraction = SQLUINTEGER(*ms) * 1000000u;
    if (!QDate(v.year, v.month, v.day).isValid() || !QTime(v.hour, v.minute, v.second).isValid())
        return vb::Variant(text);
    return vb::Variant(dateOfTimestamp(v));
}

} // namespace

SQL_TIMESTAMP_STRUCT timestampOf(vb::Date date) {
    // A day outside the years a Date shows (one a SQLite file holds, year 1
    // say) is still a day of the calendar, which the structure holds from
    // year 1 to 9999.
    if (!std::isfinite(date.days) || date.days <= OldestTimestampDays ||
        date.days >= NewestTimestampDays)
        vb::raiseError(6);
    const std::int64_t ms = std::llround(vb::linearDays(date) * 86400000.0);
    const std::int64_t dayNo = ms >= 0 ? ms / 86400000 : -((-ms + 86400000 - 1) / 86400000);
    const auto msOfDay = std::int64_t(ms - dayNo * 86400000);
    int year = 0, month = 0, day = 0;
    QDate::fromJulianDay(EpochJulian + dayNo).getDate(&year, &month, &day);
    SQL_TIMESTAMP_STRUCT v{};
    v.year = SQLSMALLINT(year);
    v.month = SQLUSMALLINT(month);
    v.day = SQLUSMALLINT(day);
    v.hour = SQLUSMALLINT(msOfDay / 3600000);
    v.minute = SQLUSMALLINT(msOfDay / 60000 % 60);
    v.second = SQLUSMALLINT(msOfDay / 1000 % 60);
    // The milliseconds too, as the value read back holds them.
    v.fraction = SQLUINTEGER(msOfDay % 1000) * 1000000u;
    return v;
}

DataTypeEnum dataTypeOf(SQLSMALLINT sqlType, bool isUnsigned) {
    for (const TypeRow &r : typeRows)
        if (r.sqlType == sqlType)
            return isUnsigned ? r.unsignedType : r.signedType;
    return adVarWChar;
}

bool isLongType(SQLSMALLINT sqlType) {
    return sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR ||
           sqlType == SQL_LONGVARBINARY;
}

ColumnInfo describeColumn(SQLHSTMT s, SQLUSMALLINT i) {
    SQLWCHAR name[512] = {};
    SQLSMALLINT nameLength = 0, sqlType = 0, scale = 0, nullable = 0;
    SQLULEN size = 0;
    check(SQLDescribeColW(s, i, name, 512, &nameLength, &sqlType, &size, &scale, &nullable),
          SQL_HANDLE_STMT, s, QStringLiteral("Could not describe a result column."));
    auto textAttr = [&](SQLUSMALLINT field) {
        SQLWCHAR buffer[512] = {};
        SQLSMALLINT bytes = 0;
        if (!SQL_SUCCEEDED(SQLColAttributeW(s, i, field, buffer, sizeof buffer, &bytes, nullptr)))
            return QString();
        return fromWide(buffer, bytes / SQLSMALLINT(sizeof(SQLWCHAR)));
    };
    auto numberAttr = [&](SQLUSMALLINT field) {
        SQLLEN value = 0;
        if (!SQL_SUCCEEDED(SQLColAttributeW(s, i, field, nullptr, 0, nullptr, &value)))
            return SQLLEN(0);
        return value;
    };
    ColumnInfo c;
    c.name = fromWide(name, nameLength);
    const bool isUnsigned = numberAttr(SQL_DESC_UNSIGNED) == SQL_TRUE && sqlType != SQL_REAL &&
                            sqlType != SQL_FLOAT && sqlType != SQL_DOUBLE;
    c.type = dataTypeOf(sqlType, isUnsigned && sqlType != SQL_NUMERIC && sqlType != SQL_DECIMAL);
    c.declaredType = textAttr(SQL_DESC_TYPE_NAME);
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
        c.definedSize = size > SQLULEN(LongSize) ? LongSize : std::int32_t(size);
        break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_LONGVARBINARY:
        c.definedSize = LongSize;
        break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        c.precision = std::uint8_t(std::min<SQLULEN>(size, 255));
        c.scale = std::uint8_t(scale);
        c.definedSize = 19;
        break;
    default:
        c.definedSize = std::int32_t(std::min<SQLULEN>(size, SQLULEN(LongSize)));
        c.precision = std::uint8_t(std::min<SQLULEN>(size, 255));
        break;
    }
    c.attributes = 0;
    if (nullable != SQL_NO_NULLS)
        c.attributes |= adFldIsNullable | adFldMayBeNull;
    if (isLongType(sqlType))
        c.attributes |= adFldLong;
    if (sqlType == SQL_CHAR || sqlType == SQL_WCHAR || sqlType == SQL_BINARY ||
        (sqlType != SQL_VARCHAR && sqlType != SQL_WVARCHAR && sqlType != SQL_VARBINARY &&
         !isLongType(sqlType)))
        c.attributes |= adFldFixed;
    const SQLLEN updatable = numberAttr(SQL_DESC_UPDATABLE);
    if (updatable != SQL_ATTR_READONLY)
        c.attributes |= updatable == SQL_ATTR_WRITE ? adFldUpdatable : adFldUnknownUpdatable;
    c.autoIncrement = numberAttr(SQL_DESC_AUTO_UNIQUE_VALUE) == SQL_TRUE;
    c.baseCatalog = textAttr(SQL_DESC_CATALOG_NAME);
    c.baseSchema = textAttr(SQL_DESC_SCHEMA_NAME);
    c.baseTable = textAttr(SQL_DESC_BASE_TABLE_NAME);
    c.baseColumn = textAttr(SQL_DESC_BASE_COLUMN_NAME);
    return c;
}

vb::Variant readValue(SQLHSTMT s, SQLUSMALLINT i, const ColumnInfo &column) {
    SQLLEN indicator = 0;
    auto get = [&](SQLSMALLINT cType, void *target, SQLLEN size) {
        check(SQLGetData(s, i, cType, target, size, &indicator), SQL_HANDLE_STMT, s,
              QStringLiteral("Could not read a column value."));
        return indicator != SQL_NULL_DATA;
    };
    const vb::Variant null(vb::Null);
    switch (column.type) {
    case adBoolean: {
        unsigned char v = 0;
        return get(SQL_C_BIT, &v, 0) ? vb::Variant(v != 0) : null;
    }
    case adTinyInt:
    case adSmallInt: {
        SQLSMALLINT v = 0;
        return get(SQL_C_SSHORT, &v, 0) ? vb::Variant(std::int16_t(v)) : null;
    }
    case adUnsignedTinyInt: {
        SQLCHAR v = 0;
        return get(SQL_C_UTINYINT, &v, 0) ? vb::Variant(std::uint8_t(v)) : null;
    }
    case adUnsignedSmallInt:
    case adInteger: {
        SQLINTEGER v = 0;
        return get(SQL_C_SLONG, &v, 0) ? vb::Variant(std::int32_t(v)) : null;
    }
    case adUnsignedInt:
    case adBigInt: {
        SQLBIGINT v = 0;
        return get(SQL_C_SBIGINT, &v, 0) ? integerValue(v) : null;
    }
    case adUnsignedBigInt: {
        // Read unsigned: the top half of its range is no negative number.
        SQLUBIGINT v = 0;
        if (!get(SQL_C_UBIGINT, &v, 0))
            return null;
        if (v <= SQLUBIGINT(std::numeric_limits<std::int32_t>::max()))
            return vb::Variant(std::int32_t(v));
        vb::Decimal d;
        d.mantissa = vb::Decimal::Int128(v);
        return vb::Variant(d);
    }
    case adSingle: {
        SQLREAL v = 0;
        return get(SQL_C_FLOAT, &v, 0) ? vb::Variant(float(v)) : null;
    }
    case adDouble: {
        SQLDOUBLE v = 0;
        return get(SQL_C_DOUBLE, &v, 0) ? vb::Variant(double(v)) : null;
    }
    case adNumeric:
    case adDecimal: {
        char text[128] = {};
        if (!get(SQL_C_CHAR, text, sizeof text))
            return null;
        bool ok = false;
        const vb::Decimal d = decimalOfText(QString::fromLatin1(text), &ok);
        return ok ? vb::Variant(d) : vb::Variant(QString::fromLatin1(text));
    }
    case adDBDate: {
        SQL_DATE_STRUCT v{};
        if (!get(SQL_C_TYPE_DATE, &v, 0))
            return null;
        // A day before or after the years a date holds keeps the engine's
        // digits: it would show as nothing, like Null.
        const vb::Date d = vb::fromQDate(QDate(v.year, v.month, v.day));
        if (!withinDates(v.year) || !vb::isValidDate(d))
            return vb::Variant(
                QString::asprintf("%04d-%02d-%02d", int(v.year), int(v.month), int(v.day)));
        return vb::Variant(d);
    }
    case adDBTime: {
        // As text: a time may be negative or longer than a day, which no
        // time structure holds, and may have fractions of a second.
        char text[64] = {};
        if (!get(SQL_C_CHAR, text, sizeof text))
            return null;
        return timeValue(QString::fromLatin1(text));
    }
    case adDBTimeStamp: {
        char text[64] = {};
        if (!get(SQL_C_CHAR, text, sizeof text))
            return null;
        return timestampValue(QString::fromLatin1(text));
    }
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: {
        QByteArray bytes;
        if (!readAll(s, i, SQL_C_BINARY, bytes))
            return null;
        return vb::Variant::fromBytes(bytes);
    }
    case adGUID: {
        // The engines write a uuid in small letters (and read it in any); a
        // driver's conversion to text may give capitals, which a copy would
        // keep as a different text.
        QByteArray bytes;
        if (!readAll(s, i, SQL_C_WCHAR, bytes))
            return null;
        return vb::Variant(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                              bytes.size() / 2)
                               .toLower());
    }
    default: {
        QByteArray bytes;
        if (!readAll(s, i, SQL_C_WCHAR, bytes))
            return null;
        return vb::Variant(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                              bytes.size() / 2));
    }
    }
}

ParameterBinder::ParameterBinder(const Link &link)
    : m_textAsUtf8(link.dialect && link.dialect->textAsUtf8) {}

void ParameterBinder::bind(SQLHSTMT s, SQLUSMALLINT index, const vb::Variant &value) {
    ParameterValue &slot = m_slots.emplace_back();
    convert(value, slot);
    check(SQLBindParameter(s, index, SQL_PARAM_INPUT, slot.cType, slot.sqlType, slot.columnSize,
                           slot.digits, slot.buffer.data(), slot.buffer.size(), &slot.indicator),
          SQL_HANDLE_STMT, s, QStringLiteral("Could not bind a parameter."));
}

void ParameterBinder::convert(const vb::Variant &value, ParameterValue &slot) const {
    SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR, digits = 0;
    SQLULEN columnSize = 0;
    auto store = [&](const void *data, std::size_t size) {
        slot.buffer = QByteArray(static_cast<const char *>(data), qsizetype(size));
        slot.indicator = SQLLEN(size);
    };
    // A value left out is sent as Null.
    const int kind = value.isMissing() ? int(vb::vbNull)
                     : value.isArray() ? int(vb::vbArray)
                                       : int(value.varType());
    switch (kind) {
    case vb::vbEmpty:
    case vb::vbNull:
        cType = SQL_C_CHAR;
        sqlType = SQL_VARCHAR;
        columnSize = 1;
        slot.buffer = QByteArray(1, '\0');
        slot.indicator = SQL_NULL_DATA;
        break;
    case vb::vbBoolean: {
        const unsigned char v = value.boolean() ? 1 : 0;
        cType = SQL_C_BIT;
        sqlType = SQL_BIT;
        store(&v, sizeof v);
        break;
    }
    case vb::vbByte:
    case vb::vbInteger:
    case vb::vbLong: {
        const SQLINTEGER v = vb::CLng(value);
        cType = SQL_C_SLONG;
        sqlType = SQL_INTEGER;
        store(&v, sizeof v);
        break;
    }
    case vb::vbSingle:
    case vb::vbDouble: {
        const SQLDOUBLE v = value.numericValue();
        cType = SQL_C_DOUBLE;
        sqlType = SQL_DOUBLE;
        store(&v, sizeof v);
        break;
    }
    case vb::vbCurrency:
    case vb::vbDecimal: {
        // Written from the scaled integer, as every digit of it counts.
        const QByteArray text =
            (value.varType() == vb::vbCurrency ? vb::Decimal{value.currency().scaled, 4}.toString()
                                               : value.decimal().toString())
                .toLatin1();
        cType = SQL_C_CHAR;
        sqlType = SQL_NUMERIC;
        columnSize = 38;
        digits = SQLSMALLINT(value.varType() == vb::vbCurrency ? 4 : value.decimal().scale);
        store(text.constData(), std::size_t(text.size()));
        break;
    }
    case vb::vbDate: {
        SQL_TIMESTAMP_STRUCT v = timestampOf(value.date());
        cType = SQL_C_TYPE_TIMESTAMP;
        sqlType = SQL_TYPE_TIMESTAMP;
        columnSize = v.fraction ? 23 : 19;
        digits = v.fraction ? 3 : 0;
        store(&v, sizeof v);
        break;
    }
    case vb::vbArray: {
        const QByteArray bytes = value.bytes();
        cType = SQL_C_BINARY;
        sqlType = SQL_VARBINARY;
        columnSize = SQLULEN(std::max<qsizetype>(bytes.size(), 1));
        store(bytes.constData(), std::size_t(bytes.size()));
        break;
    }
    default: {
        const QString text = vb::CStr(value);
        if (m_textAsUtf8) {
            const QByteArray utf8 = text.toUtf8();
            cType = SQL_C_CHAR;
            sqlType = SQL_VARCHAR;
            columnSize = SQLULEN(std::max<qsizetype>(utf8.size(), 1));
            store(utf8.constData(), std::size_t(utf8.size()));
            slot.buffer.append('\0');
            break;
        }
        columnSize = SQLULEN(std::max<qsizetype>(text.size(), 1));
        store(text.utf16(), std::size_t(text.size()) * 2);
        slot.buffer.append(2, '\0');
        break;
    }
    }
    slot.cType = cType;
    slot.sqlType = sqlType;
    slot.digits = digits;
    slot.columnSize = columnSize;
}

void ParameterBinder::bindAll(SQLHSTMT s, const std::vector<vb::Variant> &values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(s, SQLUSMALLINT(i + 1), values[i]);
}

} // namespace ado::odbc
