/*
 * Maps between what SQLite stores and the typed values and column properties the ADO layer works
 * with. A declared type text is parsed to a type, size, precision and scale, which then describe
 * the column and steer how its cells are read; the reverse way binds a value to a statement
 * parameter in the storage class that suits it. SQLite lets a cell hold any storage class whatever
 * its column declares, so reading tries the declared type first and otherwise gives the value as
 * stored. For singles, currencies, dates and decimals kept as digits, the typed value is given
 * only when it stands for exactly what is stored, so reading and writing rules must change
 * together. The only state is constant tables and patterns.
 */
#include "platform/ado/sqlitetypes.h"

#include "platform/ado/error.h"

#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"

#include <QDateTime>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace ado::sqlite {

namespace {

// One row of the type table. The name must be in capitals with single blanks between words, since
// parseDeclaredType compares it with a text brought to that shape; a row written otherwise would
// never be found.
struct TypeName {
    const char *name;
    DataTypeEnum type;
    std::uint8_t precision;
    bool isLong;
    bool fixed;
};

// Declared type names the layer knows, by their first word(s).
const TypeName knownTypes[] = {
    {"INTEGER", adInteger, 10, false, true},
    {"INT", adInteger, 10, false, true},
    {"INT4", adInteger, 10, false, true},
    {"LONG", adInteger, 10, false, true},
    {"MEDIUMINT", adInteger, 10, false, true},
    {"COUNTER", adInteger, 10, false, true},
    {"AUTOINCREMENT", adInteger, 10, false, true},
    {"BIGINT", adBigInt, 19, false, true},
    {"INT8", adBigInt, 19, false, true},
    {"INT64", adBigInt, 19, false, true},
    {"UNSIGNED BIG INT", adUnsignedBigInt, 20, false, true},
    {"SMALLINT", adSmallInt, 5, false, true},
    {"INT2", adSmallInt, 5, false, true},
    {"SHORT", adSmallInt, 5, false, true},
    {"TINYINT", adUnsignedTinyInt, 3, false, true},
    {"BYTE", adUnsignedTinyInt, 3, false, true},
    {"BOOLEAN", adBoolean, 0, false, true},
    {"BOOL", adBoolean, 0, false, true},
    {"BIT", adBoolean, 0, false, true},
    {"YESNO", adBoolean, 0, false, true},
    {"LOGICAL", adBoolean, 0, false, true},
    {"REAL", adDouble, 15, false, true},
    {"FLOAT", adDouble, 15, false, true},
    {"DOUBLE", adDouble, 15, false, true},
    {"DOUBLE PRECISION", adDouble, 15, false, true},
    {"FLOAT8", adDouble, 15, false, true},
    {"SINGLE", adSingle, 7, false, true},
    {"FLOAT4", adSingle, 7, false, true},
    {"MONEY", adCurrency, 19, false, true},
    {"CURRENCY", adCurrency, 19, false, true},
    {"SMALLMONEY", adCurrency, 19, false, true},
    {"DECIMAL", adNumeric, 18, false, true},
    {"NUMERIC", adNumeric, 18, false, true},
    {"NUMBER", adNumeric, 18, false, true},
    // An exact number kept as the text of its digits (the engine's text
    // affinity, as "TEXT" is part of the name): no digit rounded away.
    {"DECIMAL TEXT", adNumeric, 18, false, true},
    // An exact number of more digits than a double keeps: its name gives the
    // column no affinity, so that the engine keeps each value as it is given
    // (a whole number, a double that holds it, or else its digits as text).
    {"DECIMAL_BLOB", adNumeric, 18, false, true},
    {"DATE", adDBDate, 0, false, true},
    {"TIME", adDBTime, 0, false, true},
    {"DATETIME", adDBTimeStamp, 0, false, true},
    {"TIMESTAMP", adDBTimeStamp, 0, false, true},
    {"SMALLDATETIME", adDBTimeStamp, 0, false, true},
    {"CHAR", adWChar, 0, false, true},
    {"NCHAR", adWChar, 0, false, true},
    {"CHARACTER", adWChar, 0, false, true},
    {"NATIVE CHARACTER", adWChar, 0, false, true},
    {"VARCHAR", adVarWChar, 0, false, false},
    {"NVARCHAR", adVarWChar, 0, false, false},
    {"VARYING CHARACTER", adVarWChar, 0, false, false},
    {"CHARACTER VARYING", adVarWChar, 0, false, false},
    {"VARCHAR2", adVarWChar, 0, false, false},
    {"STRING", adVarWChar, 0, false, false},
    {"TEXT", adLongVarWChar, 0, true, false},
    {"CLOB", adLongVarWChar, 0, true, false},
    {"MEMO", adLongVarWChar, 0, true, false},
    {"NOTE", adLongVarWChar, 0, true, false},
    {"LONGTEXT", adLongVarWChar, 0, true, false},
    {"MEDIUMTEXT", adLongVarWChar, 0, true, false},
    {"LONGCHAR", adLongVarWChar, 0, true, false},
    {"NTEXT", adLongVarWChar, 0, true, false},
    {"BINARY", adBinary, 0, false, true},
    {"VARBINARY", adVarBinary, 0, false, false},
    {"BLOB", adLongVarBinary, 0, true, false},
    {"IMAGE", adLongVarBinary, 0, true, false},
    {"LONGBINARY", adLongVarBinary, 0, true, false},
    {"OLEOBJECT", adLongVarBinary, 0, true, false},
    {"GUID", adGUID, 0, false, true},
    {"UUID", adGUID, 0, false, true},
    {"UNIQUEIDENTIFIER", adGUID, 0, false, true},
};

// The size given to every long text or binary column, 2^30 - 1, whatever its declaration says.
constexpr std::int32_t LongSize = 1073741823;

// The conversion to double can round a value beyond 2^53, but that does not change the answer for
// bounds as small as the ones used here (at most 32767).
bool inRange(sqlite3_int64 v, double lo, double hi) {
    return double(v) >= lo && double(v) <= hi;
}

// The size of the value decides, not the column's type: 2147483647 comes as a 32-bit integer,
// 2147483648 as a Decimal, so no digit is lost.
vb::Variant integerValue(sqlite3_int64 v) {
    if (v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max())
        return vb::Variant(std::int32_t(v));
    vb::Decimal d;
    d.mantissa = v;
    return vb::Variant(d);
}

// The text must be asked for before its length: the first call may convert the cell to UTF-8, and
// only then does the second count the bytes of that form. Passing the length also keeps a text
// with a zero character whole.
QString textOf(sqlite3_stmt *s, int i) {
    // As UTF-8, the form the engine keeps texts in: its UTF-16 would be
    // converted into a buffer of its own first.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(s, i));
}

// How a decimal is stored: a whole number as an integer, one that a double
// holds exactly as that double, any other as its digits, which a column
// without affinity keeps as they are (a numeric column still makes them the
// nearest double, as it always did).
enum class DecimalStorage { Integer, Real, Digits };

// Used both to write a decimal and to judge a stored text, so the two cannot disagree. The
// mantissa is wider than 64 bits, hence the range test: 5 is an Integer, while
// 12345678901234567890.5 has more digits than a double keeps and becomes Digits.
DecimalStorage decimalStorage(const vb::Decimal &d) {
    if (d.scale == 0 && d.mantissa >= std::numeric_limits<std::int64_t>::min() &&
        d.mantissa <= std::numeric_limits<std::int64_t>::max())
        return DecimalStorage::Integer;
    // Goes to the double and back, and compares. There may be no decimal for the double, which
    // counts as not held.
    const std::optional<vb::Decimal> held = vb::Decimal::exactly(d.toDouble());
    return held && *held == d ? DecimalStorage::Real : DecimalStorage::Digits;
}

// The decimal a stored text stands for, where writing that decimal stores
// the very same text again; any other text stays a text.
std::optional<vb::Decimal> decimalOfDigits(const QString &text) {
    const std::optional<vb::Decimal> d = vb::parseDecimalText(text);
    // The text "5" parses and prints the same, yet a decimal 5 would be bound as an integer, so
    // that text stays a text. One with other spelling than toString gives, such as surplus blanks,
    // stays a text too.
    if (!d || d->toString() != text || decimalStorage(*d) != DecimalStorage::Digits)
        return std::nullopt;
    return d;
}

} // namespace

// Splits the declaration into a name and up to two numbers, looks the name up, falls back on the
// engine's affinity rules, and then lets the numbers adjust type and size. "varchar( 20 )" gives
// the name VARCHAR and 20, so adVarWChar of size 20; "DECIMAL(10,2)" gives precision 10 and scale
// 2.
DeclaredType parseDeclaredType(const QString &declared) {
    DeclaredType t;
    static const QRegularExpression shape(QStringLiteral(
        "^\\s*([A-Za-z_][A-Za-z0-9_ ]*?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"
        "\\s*$"));
    const auto m = shape.match(declared);
    // A declaration of another shape is taken whole as the name. "VARCHAR(MAX)" is then in no
    // table row, but contains CHAR and so becomes a long text.
    const QString base =
        m.hasMatch() ? m.captured(1).simplified().toUpper() : declared.simplified().toUpper();
    // -1 marks a number that is absent. One too large for an int reads as 0, which the tests below
    // treat like an absent one.
    const int arg1 = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : -1;
    const int arg2 = m.hasMatch() && !m.captured(3).isEmpty() ? m.captured(3).toInt() : -1;
    if (base.isEmpty())
        return t; // an expression: any kind of value
    const TypeName *known = nullptr;
    for (const TypeName &k : knownTypes)
        if (base == QLatin1String(k.name)) {
            known = &k;
            break;
        }
    // Set before the affinity rules below fill in the pointer, so that it tells a name found in
    // the table from a type merely derived.
    t.known = known != nullptr;
    // The order decides where several words match: "FLOATING POINT" contains INT and is an
    // integer, though it contains FLOA as well. The rows are static because the pointer to the
    // chosen one is used after this block ends.
    if (!known) {
        // The engine's affinity rules, in their order.
        static const TypeName integerAffinity{"", adInteger, 10, false, true};
        static const TypeName textAffinity{"", adLongVarWChar, 0, true, false};
        static const TypeName blobAffinity{"", adLongVarBinary, 0, true, false};
        static const TypeName realAffinity{"", adDouble, 15, false, true};
        static const TypeName numericAffinity{"", adNumeric, 18, false, true};
        if (base.contains(QLatin1String("INT")))
            known = &integerAffinity;
        else if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("CLOB")) ||
                 base.contains(QLatin1String("TEXT")))
            known = &textAffinity;
        else if (base.contains(QLatin1String("BLOB")))
            known = &blobAffinity;
        else if (base.contains(QLatin1String("REAL")) || base.contains(QLatin1String("FLOA")) ||
                 base.contains(QLatin1String("DOUB")))
            known = &realAffinity;
        else
            known = &numericAffinity;
    }
    t.type = known->type;
    t.precision = known->precision;
    t.isLong = known->isLong;
    t.fixed = known->fixed;
    // The numbers in brackets can turn a bounded type into a long one and back, so isLong is final
    // only after this switch.
    switch (t.type) {
    case adNumeric:
        // The precision is held in one byte: a declared 300 is capped at 255 instead of wrapping
        // round to 44. Without a number the table's 18 stays.
        if (arg1 > 0)
            t.precision = std::uint8_t(std::min(arg1, 255));
        t.scale = std::uint8_t(std::max(arg2, 0));
        break;
    case adWChar:
        // CHAR without a length is a single character.
        t.size = arg1 > 0 ? arg1 : 1;
        break;
    case adVarWChar:
        if (arg1 > 0) {
            t.size = arg1;
        } else {
            // VARCHAR without a length has no bound to report, so it is described as a long text
            // and gets LongSize below.
            t.type = adLongVarWChar;
            t.isLong = true;
        }
        break;
    case adLongVarWChar:
        if (arg1 > 0) { // TEXT(n) is a bounded text
            t.type = adVarWChar;
            t.size = arg1;
            t.isLong = false;
        }
        break;
    case adBinary:
    case adVarBinary:
        if (arg1 > 0) {
            t.size = arg1;
        } else {
            t.type = adLongVarBinary;
            t.isLong = true;
        }
        break;
    default:
        break;
    }
    // Must come after the switch, which may have changed isLong. A size taken from the declaration
    // is kept; the others get the fixed size of their type, so a DECIMAL(10,2) has size 19 as any
    // other numeric has.
    if (t.isLong)
        t.size = LongSize;
    else if (t.size == 0) {
        switch (t.type) {
        case adSmallInt:
            t.size = 2;
            break;
        case adInteger:
        case adSingle:
            t.size = 4;
            break;
        case adBigInt:
        case adUnsignedBigInt:
        case adDouble:
        case adCurrency:
        case adDate:
            t.size = 8;
            break;
        case adUnsignedTinyInt:
        case adTinyInt:
            t.size = 1;
            break;
        case adBoolean:
            t.size = 2;
            break;
        case adNumeric:
            t.size = 19;
            break;
        case adDBDate:
            t.size = 6;
            break;
        case adDBTime:
            t.size = 6;
            break;
        case adDBTimeStamp:
            t.size = 16;
            break;
        case adGUID:
            t.size = 16;
            break;
        default:
            break;
        }
    }
    return t;
}

// Copies the parsed type into the column. The flags are added to those already set and none is
// cleared, so a column described twice keeps the flags of the first type as well.
void applyDeclaredType(ColumnInfo &column, const QString &declared) {
    const DeclaredType t = parseDeclaredType(declared);
    column.declaredType = declared;
    column.type = t.type;
    column.definedSize = t.size;
    column.precision = t.precision;
    column.scale = t.scale;
    if (t.isLong)
        column.attributes |= adFldLong;
    if (t.fixed)
        column.attributes |= adFldFixed;
}

namespace {

// The calendar day and the milliseconds into it of a date; the fraction of a
// day before 1899-12-30 counts forward from midnight too.
void splitDays(vb::Date date, QDate &day, qint64 &ms) {
    // Truncation goes toward zero, so -1.25 is day -1 and a quarter of a day: 1899-12-29 06:00,
    // not 18:00 of the day before. dateOfIsoText puts the parts together by the same rule.
    const double whole = std::trunc(date.days);
    const double fraction = std::fabs(date.days - whole);
    day = QDate(1899, 12, 30).addDays(qint64(whole));
    ms = qint64(std::llround(fraction * 86400000.0));
    if (ms >= 86400000) { // rounded up to the next midnight
        day = day.addDays(date.days < 0 ? -1 : 1);
        ms = 0;
    }
}

} // namespace

// Asks for the shortest form and relies on dateText to add what the value needs: 2.0 gives
// "1900-01-01", 2.5 gives "1900-01-01 12:00:00", 0.5 gives "12:00:00". Day 0 without a time gives
// "00:00:00", so midnight alone reads as a time.
QString isoTextOfDate(vb::Date date) {
    DateTextForm form;
    form.time = false;
    if (std::trunc(date.days) == 0 && date.days >= 0)
        form.date = false;
    return dateText(date, form);
}

// Tells how a stored date text is spelled, so that a date can be written back in the same
// spelling. "2024-03-05T10:20Z" gives date and time, the separator T, no seconds, no fraction and
// the Z. Nothing is returned for a text that is no date.
std::optional<DateTextForm> dateTextFormOf(const QString &text) {
    static const QRegularExpression iso(QStringLiteral(
        "^\\s*(\\d{4}-\\d{1,2}-\\d{1,2})?(?:([ T]?)\\d{1,2}:\\d{2}(:\\d{2}(?:\\.(\\d+))?)?)?"
        "\\s*(Z)?$"));
    vb::Date ignored;
    // The pattern checks only the shape and would take a month 13 or a bare "Z"; parsing the text
    // first rules those out.
    if (!dateOfIsoText(text, ignored))
        return std::nullopt;
    const auto m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    DateTextForm form;
    form.date = m.capturedLength(1) > 0;
    form.time = text.contains(u':');
    // The pattern lets the separator be absent, and taking the first character of an empty capture
    // would be out of bounds; the form's default stays then.
    if (form.date && form.time && m.capturedLength(2) > 0)
        form.separator = m.captured(2).at(0);
    form.seconds = m.capturedLength(3) > 0;
    form.fractionDigits = int(m.capturedLength(4));
    form.zulu = m.capturedLength(5) > 0;
    return form;
}

// Leaves out the part that the column type does not have. That is no filter: dateText still writes
// a time of day that a value for an adDBDate column carries.
DateTextForm fullDateTextForm(DataTypeEnum type) {
    DateTextForm form;
    if (type == adDBDate)
        form.time = false;
    else if (type == adDBTime)
        form.date = false;
    return form;
}

namespace {

// A date in its form through the calendar's own texts, for years that take
// other than four digits.
QString generalDateText(QDate day, qint64 ms, bool withDate, bool withTime,
                        const DateTextForm &form) {
    // Must give the same choice of parts as dateText, which hands over to it with the parts
    // already decided; a change to one of the two has to be made in the other.
    QString text;
    if (withDate)
        text = day.toString(QStringLiteral("yyyy-MM-dd"));
    if (withTime) {
        const QTime time = QTime(0, 0).addMSecs(int(ms));
        if (withDate)
            text += form.date && form.time ? form.separator : QChar(u' ');
        text += time.toString(QStringLiteral("HH:mm"));
        const int fraction = time.msec() != 0 ? std::max(form.fractionDigits, 3)
                                              : (form.time ? form.fractionDigits : 0);
        if (form.seconds || !form.time || time.second() != 0 || fraction > 0)
            text += time.toString(QStringLiteral(":ss"));
        if (fraction > 0)
            text += u'.' + QStringLiteral("%1")
                               .arg(time.msec(), 3, 10, QChar(u'0'))
                               .leftJustified(fraction, u'0');
        if (form.zulu)
            text += u'Z';
    }
    return text;
}

} // namespace

// The form is the least that is written, not the most: parts the form lacks are added when the
// value would lose something without them.
QString dateText(vb::Date date, const DateTextForm &form) {
    QDate day;
    qint64 ms = 0;
    splitDays(date, day, ms);
    // A day other than 1899-12-30 forces the date, milliseconds force the time, and a value with
    // neither part asked for gets the time, so the text is never empty.
    const bool withDate = form.date || std::trunc(date.days) != 0 || date.days < 0;
    const bool withTime = form.time || ms != 0 || !withDate;
    // Written digit by digit: a copy of many records writes a date a record.
    char16_t text[40];
    qsizetype n = 0;
    // Fills the field from its last digit backwards, which gives leading zeros: put(7, 2) writes
    // "07". Digits beyond the width would be dropped silently, so the value must fit.
    const auto put = [&](int value, int width) {
        for (int w = width - 1; w >= 0; --w, value /= 10)
            text[n + w] = char16_t(u'0' + value % 10);
        n += width;
    };
    if (withDate) {
        const int year = day.year();
        // A year outside four digits would be cut by put, so such a date starts over in
        // generalDateText.
        if (year < 0 || year > 9999)
            return generalDateText(day, ms, withDate, withTime, form);
        put(year, 4);
        text[n++] = u'-';
        put(day.month(), 2);
        text[n++] = u'-';
        put(day.day(), 2);
    }
    if (withTime) {
        const QTime time = QTime(0, 0).addMSecs(int(ms));
        if (withDate)
            text[n++] = form.date && form.time ? form.separator.unicode() : u' ';
        put(time.hour(), 2);
        text[n++] = u':';
        put(time.minute(), 2);
        // Milliseconds that are not zero get at least three digits, whatever the form says, so
        // none is cut off. With zero milliseconds the form's own count decides whether a fraction
        // is written at all.
        const int fraction = time.msec() != 0 ? std::max(form.fractionDigits, 3)
                                              : (form.time ? form.fractionDigits : 0);
        if (fraction > 20)
            return generalDateText(day, ms, withDate, withTime, form);
        // Seconds the form leaves out are still written when they are not zero, when a fraction
        // has to follow them, or when the time was not part of the form.
        if (form.seconds || !form.time || time.second() != 0 || fraction > 0) {
            text[n++] = u':';
            put(time.second(), 2);
        }
        if (fraction > 0) {
            text[n++] = u'.';
            // Three digits are the fewest written, zeros filling up a longer fraction: 7 ms in a
            // form of five digits is ".00700". A stored ".5" would come back as ".500", which is
            // why exactDateOfText leaves such a text alone.
            put(time.msec(), 3);
            for (int f = 3; f < fraction; ++f)
                text[n++] = u'0';
        }
        if (form.zulu)
            text[n++] = u'Z';
    }
    return QString(reinterpret_cast<const QChar *>(text), n);
}

namespace {

// The parts of a date text: a day, a time of day, or both.
struct IsoParts {
    // The numbers are as read, not checked for range; dateOfIsoText does that. Those of a part
    // count only when its flag is set.
    bool hasDate = false, hasTime = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
};

// The forms this provider writes itself ("yyyy-MM-dd", then a blank or "T",
// "HH:mm", ":ss", ".zzz"), read without the general pattern: every date cell
// the grid shows goes through here.
bool commonIsoParts(QStringView t, IsoParts &p) {
    const auto digits = [&](qsizetype at, qsizetype count, int &value) {
        value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + int(c - u'0');
        }
        return true;
    };
    const qsizetype n = t.size();
    // The lengths of a date alone and of one with minutes, with seconds and with milliseconds.
    // This test must come first, as the fixed positions read below rely on it. A time alone has
    // none of these lengths and goes to the general pattern.
    if (n != 10 && n != 16 && n != 19 && n != 23)
        return false;
    if (!digits(0, 4, p.year) || t[4] != u'-' || !digits(5, 2, p.month) || t[7] != u'-' ||
        !digits(8, 2, p.day))
        return false;
    p.hasDate = true;
    if (n == 10)
        return true;
    if ((t[10] != u' ' && t[10] != u'T') || !digits(11, 2, p.hour) || t[13] != u':' ||
        !digits(14, 2, p.minute))
        return false;
    p.hasTime = true;
    if (n >= 19 && (t[16] != u':' || !digits(17, 2, p.second)))
        return false;
    if (n == 23 && (t[19] != u'.' || !digits(20, 3, p.ms)))
        return false;
    return true;
}

// Takes what the quick reader turns down: blanks around the text, months and days of one digit, a
// time without a date, a closing Z and fractions of any length, of which the digits after the
// third are dropped.
bool generalIsoParts(const QString &text, IsoParts &p) {
    static const QRegularExpression iso(
        QStringLiteral("^\\s*(?:(\\d{4})-(\\d{1,2})-(\\d{1,2}))?(?:[ "
                       "T]?(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3})\\d*)?)?)?"
                       "\\s*(?:Z)?$"));
    const auto m = iso.match(text);
    // Every part of the pattern is optional, so an empty text or a lone "Z" matches too; a day or
    // an hour has to be there.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(4).isEmpty()))
        return false;
    p.hasDate = !m.captured(1).isEmpty();
    if (p.hasDate) {
        p.year = m.captured(1).toInt();
        p.month = m.captured(2).toInt();
        p.day = m.captured(3).toInt();
    }
    p.hasTime = !m.captured(4).isEmpty();
    if (p.hasTime) {
        p.hour = m.captured(4).toInt();
        p.minute = m.captured(5).toInt();
        p.second = m.captured(6).toInt();
        // The digits are a fraction, not a count: ".5" is padded to "500" and means 500 ms, where
        // plain conversion would give 5.
        p.ms = m.captured(7).isEmpty() ? 0 : m.captured(7).leftJustified(3, '0').toInt();
    }
    return true;
}

} // namespace

// Counts days from 1899-12-30 and adds the time as a fraction of a day. A closing Z is accepted
// but shifts nothing. The date is set only when the result is true.
bool dateOfIsoText(const QString &text, vb::Date &date) {
    IsoParts p;
    // A failed quick read may leave some parts filled in. That does no harm, because a match of
    // the general pattern sets both flags anew and every number that belongs to a set flag.
    if (!commonIsoParts(text, p) && !generalIsoParts(text, p))
        return false;
    double days = 0;
    if (p.hasDate) {
        const QDate d(p.year, p.month, p.day);
        if (!d.isValid())
            return false;
        days = double(QDate(1899, 12, 30).daysTo(d));
    }
    double fraction = 0;
    if (p.hasTime) {
        if (p.hour > 23 || p.minute > 59 || p.second > 59)
            return false;
        fraction =
            (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.ms) / 86400000.0;
    }
    // Before 1899-12-30 the time is taken away from the negative day number: 1899-12-29 06:00 is
    // -1 - 0.25 = -1.25, which splitDays reads back as the same moment.
    date.days = days < 0 ? days - fraction : days + fraction;
    return true;
}

std::optional<vb::Currency> exactCurrency(double value) {
    // Within the range of a Currency, and with no digits beyond its four.
    if (!(std::fabs(value) < 9.0e14))
        return std::nullopt;
    // Rounds to ten-thousandths and compares: 1.25 becomes 12500 and matches, 0.00001 becomes 0
    // and does not. The limit above keeps the product, below 9.0e18, within 64 bits, and its
    // negated comparison also turns NaN away.
    const vb::Currency c{std::int64_t(std::nearbyint(value * 10000.0))};
    if (c.toDouble() != value)
        return std::nullopt;
    return c;
}

// Goes through the shortest digits that stand for the single, so 0.1 as a single becomes the
// double 0.1 and not 0.10000000149011612. Infinities and NaN have no digits to go through and are
// converted directly.
double doubleOfSingle(float value) {
    if (!std::isfinite(value))
        return double(value);
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    double d = double(value);
    std::from_chars(digits, written.ptr, d);
    return d;
}

// Undoes doubleOfSingle: 0.1 is accepted, whereas 0.123456789 has more digits than a single keeps
// and is refused, so the caller can keep the double.
std::optional<float> exactSingle(double value) {
    const float f = float(value);
    if (doubleOfSingle(f) != value)
        return std::nullopt;
    return f;
}

bool exactDateOfText(const QString &text, vb::Date &date) {
    // A year a date does not hold (before 100) stays the text it is.
    if (!dateOfIsoText(text, date) || !vb::isValidDate(date))
        return false;
    // Writes the date back in the text's own form and accepts it only when the same text results;
    // "2024-3-5" would become "2024-03-05" and is refused. The date may have been set even when
    // the answer is false.
    const std::optional<DateTextForm> form = dateTextFormOf(text);
    return form && dateText(date, *form) == text;
}

// Reads one cell as its column's type where the stored value allows that. A break in the first
// switch means that it does not fit, and the second switch then gives the value by its storage
// class alone.
vb::Variant columnValue(sqlite3_stmt *s, int i, DataTypeEnum type) {
    // Must be asked before any of the reading calls, since those may convert the cell, after which
    // its type is no longer defined.
    const int storage = sqlite3_column_type(s, i);
    if (storage == SQLITE_NULL)
        return vb::Variant(vb::Null);
    switch (type) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
        if (storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(s, i);
            // A value too large for the declared type is widened, not cut: 40000 in a SMALLINT
            // column comes as a 32-bit integer.
            if (type == adSmallInt && inRange(v, -32768, 32767))
                return vb::Variant(std::int16_t(v));
            if (type == adUnsignedTinyInt && inRange(v, 0, 255))
                return vb::Variant(std::uint8_t(v));
            return integerValue(v);
        }
        break;
    case adBoolean:
        // The 1 and 0 a Boolean is written as; any other number or text
        // reads as it is.
        if (storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(s, i);
            if (v == 0 || v == 1)
                return vb::Variant(v == 1);
        }
        break;
    case adDouble:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return vb::Variant(sqlite3_column_double(s, i));
        break;
    case adSingle:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(s, i);
            // A whole number that a double or a single cannot hold stays whole: 16777217 would be
            // 16777216 as a single, so it is given as an integer.
            if (storage == SQLITE_INTEGER && double(sqlite3_column_int64(s, i)) != v)
                break;
            if (const std::optional<float> f = exactSingle(v))
                return vb::Variant(*f);
        }
        break;
    case adCurrency:
        if (storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(s, i);
            // The widest whole amounts whose ten-thousandfold still fits in 64 bits; a larger
            // number goes to the second switch and comes as a Decimal.
            if (v >= -922337203685477 && v <= 922337203685477)
                return vb::Variant(vb::Currency{v * 10000});
        } else if (storage == SQLITE_FLOAT) {
            if (const std::optional<vb::Currency> c = exactCurrency(sqlite3_column_double(s, i)))
                return vb::Variant(*c);
        }
        break;
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        if (storage == SQLITE_INTEGER) {
            vb::Decimal d;
            d.mantissa = sqlite3_column_int64(s, i);
            return vb::Variant(d);
        }
        if (storage == SQLITE_FLOAT) {
            // A stored double comes back as the decimal that reads as the same
            // double; one too large or too small for a decimal stays a double.
            const double v = sqlite3_column_double(s, i);
            if (const auto d = vb::Decimal::exactly(v))
                return vb::Variant(*d);
            return vb::Variant(v);
        }
        if (storage == SQLITE_TEXT) {
            // The digits of a decimal that no double holds, as written.
            const QString t = textOf(s, i);
            if (const std::optional<vb::Decimal> d = decimalOfDigits(t))
                return vb::Variant(*d);
            return vb::Variant(t);
        }
        break;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        if (storage == SQLITE_TEXT) {
            // A text that a date would write back otherwise (more digits
            // than milliseconds, blanks, one-digit months) stays a text.
            vb::Date d;
            const QString t = textOf(s, i);
            if (exactDateOfText(t, d))
                return vb::Variant(d);
            return vb::Variant(t);
        }
        break;
    case adChar:
    case adWChar:
    case adVarChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
    case adBSTR:
    case adGUID:
        // Numbers in a text column are read as the text the engine makes of them; only a blob
        // keeps its bytes, as they need not be UTF-8.
        if (storage != SQLITE_BLOB)
            return vb::Variant(textOf(s, i));
        break;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: {
        // As with texts, the pointer is fetched before the length. For a blob of no bytes the
        // engine gives a null pointer with length 0, which QByteArray takes as empty.
        const auto *p = static_cast<const char *>(sqlite3_column_blob(s, i));
        return vb::Variant::fromBytes(QByteArray(p, sqlite3_column_bytes(s, i)));
    }
    default:
        break;
    }
    // Null was returned at the top, so what remains for the default is a blob.
    switch (storage) {
    case SQLITE_INTEGER:
        return integerValue(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT:
        return vb::Variant(sqlite3_column_double(s, i));
    case SQLITE_TEXT:
        return vb::Variant(textOf(s, i));
    default: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(s, i));
        return vb::Variant::fromBytes(QByteArray(p, sqlite3_column_bytes(s, i)));
    }
    }
}

// Binds a value so that columnValue can recover it from a column of the fitting type. The engine's
// result code is returned and has to be checked by the caller; only NaN raises an error here. The
// text and blob buffers are local, so SQLITE_TRANSIENT has the engine copy them before they go.
int bindValue(sqlite3_stmt *s, int index, const vb::Variant &value, const DateTextForm *dateForm) {
    switch (value.varType()) {
    case vb::vbEmpty:
    case vb::vbNull:
        return sqlite3_bind_null(s, index);
    case vb::vbBoolean:
        // True is stored as 1, not as Basic's -1, because columnValue takes only 0 and 1 for a
        // Boolean.
        return sqlite3_bind_int(s, index, value.boolean() ? 1 : 0);
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbByte:
        return sqlite3_bind_int64(s, index, sqlite3_int64(value.numericValue()));
    case vb::vbSingle:
    case vb::vbDouble:
        // The engine keeps the infinities, but stores a NaN as NULL: that is
        // refused, never a value lost without a word.
        if (std::isnan(value.numericValue()))
            raiseProviderError(hr::DB_E_CANTCONVERTVALUE,
                               QStringLiteral("The value NaN (not a number) cannot be stored: the "
                                              "file database holds no such number."),
                               QStringLiteral("SQLite"), SQLITE_MISMATCH, QStringLiteral("22018"));
        // Stored by its shortest digits, so that exactSingle finds the same single again on
        // reading.
        if (value.varType() == vb::vbSingle)
            return sqlite3_bind_double(s, index, doubleOfSingle(float(value.numericValue())));
        return sqlite3_bind_double(s, index, value.numericValue());
    case vb::vbCurrency: {
        const vb::Currency c = value.currency();
        // A whole amount is stored as an integer: 20000 ten-thousandths are bound as 2, while
        // 12500 are bound as the double 1.25.
        if (c.scaled % 10000 == 0)
            return sqlite3_bind_int64(s, index, c.scaled / 10000);
        return sqlite3_bind_double(s, index, c.toDouble());
    }
    case vb::vbDecimal: {
        const vb::Decimal d = value.decimal();
        switch (decimalStorage(d)) {
        case DecimalStorage::Integer:
            return sqlite3_bind_int64(s, index, sqlite3_int64(d.mantissa));
        case DecimalStorage::Real:
            return sqlite3_bind_double(s, index, d.toDouble());
        case DecimalStorage::Digits:
            break;
        }
        // Only decimals that neither an integer nor a double holds get here; the text is the one
        // that decimalOfDigits recognises on reading.
        const QByteArray t = d.toString().toLatin1();
        return sqlite3_bind_text(s, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case vb::vbDate: {
        // With a form given, the date keeps that spelling; without one it gets the shortest that
        // loses nothing down to the millisecond.
        const QByteArray t =
            (dateForm ? dateText(value.date(), *dateForm) : isoTextOfDate(value.date())).toUtf8();
        return sqlite3_bind_text(s, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case vb::vbString: {
        // As UTF-8, the form the engine keeps texts in.
        const QByteArray t = value.stringRef().toUtf8();
        // This call takes a 64-bit length, so the size needs no narrowing to int; a text beyond
        // the engine's limit comes back as an error code.
        return sqlite3_bind_text64(s, index, t.constData(), sqlite3_uint64(t.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default:
        if (value.isArray()) {
            const QByteArray b = value.bytes();
            return sqlite3_bind_blob(s, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        // Nothing was bound for a value of another kind: the parameter still has whatever it had
        // before, so the statement must not be run after this code.
        return SQLITE_MISMATCH;
    }
}

} // namespace ado::sqlite
