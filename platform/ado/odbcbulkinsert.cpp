#include "platform/ado/odbcbulkinsert.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/odbcvalues.h"
#include "platform/vb/conversions.h"

#include <charconv>
#include <cmath>

namespace ado::odbc {

namespace {

// The types whose input reads the text the elements are written in as a
// bound value of the same kind would be read, by their type's number (fixed
// for the built-in types), and the name the elements are cast to: without
// a length or precision, so that the cast keeps every character and digit
// and the column's own limits are checked when the row is stored.
struct CastType {
    std::int64_t oid;
    const char *name;
};
constexpr CastType castTypes[] = {
    {16, "boolean"},   {17, "bytea"},       {20, "bigint"},
    {21, "smallint"},  {23, "integer"},     {25, "text"},
    {114, "json"},     {700, "real"},       {701, "double precision"},
    {1042, "bpchar"},  {1043, "varchar"},   {1082, "date"},
    {1083, "time"},    {1114, "timestamp"}, {1184, "timestamptz"},
    {1700, "numeric"}, {2950, "uuid"},      {3802, "jsonb"},
};

const char *castTypeOf(std::int64_t oid) {
    for (const CastType &t : castTypes)
        if (t.oid == oid)
            return t.name;
    return nullptr;
}

// The type of each column as the server knows it, by number, from a query of
// no rows (a row of Nulls joined to it, whose types are the columns' types).
std::vector<std::int64_t> columnTypes(const LinkPtr &link, const QString &table,
                                      const QStringList &columns) {
    QStringList types, names;
    for (const QString &c : columns) {
        types << QStringLiteral("pg_catalog.pg_typeof(s.%1)::pg_catalog.oid").arg(c);
        names << c;
    }
    const QString sql =
        QStringLiteral("SELECT %1 FROM (SELECT 1) AS o LEFT JOIN (SELECT %2 FROM %3 LIMIT 0) AS s "
                       "ON true")
            .arg(types.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")), table);
    Statement statement(link);
    const SQLHSTMT s = statement.handle();
    SQLRETURN rc;
    {
        Link::Executing executing(*link, s);
        rc = SQLExecDirectW(s, wide(sql), SQL_NTS);
    }
    statement.check(rc, QStringLiteral("Could not run '%1'.").arg(sql));
    statement.check(SQLFetch(s), QStringLiteral("Could not read the columns' types."));
    std::vector<std::int64_t> oids;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        SQLBIGINT oid = 0;
        SQLLEN indicator = 0;
        statement.check(SQLGetData(s, SQLUSMALLINT(i + 1), SQL_C_SBIGINT, &oid, 0, &indicator),
                        QStringLiteral("Could not read the columns' types."));
        oids.push_back(indicator == SQL_NULL_DATA ? 0 : std::int64_t(oid));
    }
    SQLFreeStmt(s, SQL_CLOSE);
    return oids;
}

// The driver's protocol setting ends in the level of what it rolls back
// when a statement fails: -0 nothing, -1 the transaction, -2 the statement
// alone; without one, the statement alone (its default with the servers of
// these years, a savepoint before each statement in a transaction).
bool undoesFailedStatements(const QString &completed) {
    const QString protocol = ConnectionString(completed).value(QStringLiteral("Protocol"));
    const qsizetype dash = protocol.indexOf(u'-');
    return dash < 0 || QStringView(protocol).mid(dash + 1).trimmed() == u"2";
}

void appendLatin1(std::u16string &out, const char *text, std::size_t size) {
    const std::size_t at = out.size();
    out.resize(at + size);
    char16_t *to = out.data() + at;
    for (std::size_t i = 0; i < size; ++i)
        to[i] = char16_t(static_cast<unsigned char>(text[i]));
}

// A text as a quoted element: a quote or backslash in it escaped with a
// backslash; everything else, commas, braces and blanks too, as it stands.
void appendQuoted(std::u16string &out, const char16_t *text, std::size_t size) {
    out.push_back(u'"');
    const char16_t *run = text;
    const char16_t *end = text + size;
    for (const char16_t *p = text; p != end; ++p) {
        if (*p == u'"' || *p == u'\\') {
            out.append(run, p);
            out.push_back(u'\\');
            run = p;
        }
    }
    out.append(run, end);
    out.push_back(u'"');
}

void appendQuoted(std::u16string &out, const QString &text) {
    appendQuoted(out, reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()));
}

template <class T> void appendNumber(std::u16string &out, T value) {
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    appendLatin1(out, buffer, std::size_t(r.ptr - buffer));
}

// The shortest text that reads back as the same double; the names the
// server gives the values that are not numbers.
void appendDouble(std::u16string &out, double value) {
    if (std::isnan(value))
        out += u"NaN";
    else if (std::isinf(value))
        out += value < 0 ? u"-Infinity" : u"Infinity";
    else
        appendNumber(out, value);
}

void appendTwo(char *&p, unsigned value) {
    *p++ = char('0' + value / 10 % 10);
    *p++ = char('0' + value % 10);
}

// yyyy-mm-dd hh:mm:ss[.fff]: the parts as written, to the millisecond; read
// as the day alone by a date and as the time alone by a time.
void appendDate(std::u16string &out, vb::Date date) {
    const SQL_TIMESTAMP_STRUCT v = timestampOf(date);
    char text[32];
    char *p = text;
    appendTwo(p, unsigned(v.year) / 100);
    appendTwo(p, unsigned(v.year) % 100);
    *p++ = '-';
    appendTwo(p, v.month);
    *p++ = '-';
    appendTwo(p, v.day);
    *p++ = ' ';
    appendTwo(p, v.hour);
    *p++ = ':';
    appendTwo(p, v.minute);
    *p++ = ':';
    appendTwo(p, v.second);
    // The milliseconds where there are any, as the driver writes a bound date.
    if (const unsigned ms = v.fraction / 1000000u) {
        *p++ = '.';
        *p++ = char('0' + ms / 100);
        appendTwo(p, ms % 100);
    }
    out.push_back(u'"');
    appendLatin1(out, text, std::size_t(p - text));
    out.push_back(u'"');
}

// \x and the bytes in hexadecimal; the backslash escaped for the quotes.
void appendBytes(std::u16string &out, const QByteArray &bytes) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    out += u"\"\\\\x";
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    out.push_back(u'"');
}

} // namespace

void appendArrayElement(std::u16string &out, const vb::Variant &value) {
    switch (value.varType()) {
    case vb::vbEmpty:
    case vb::vbNull:
        out += u"NULL";
        break;
    case vb::vbBoolean:
        // As a bound bit: read by booleans and numbers alike.
        out.push_back(value.boolean() ? u'1' : u'0');
        break;
    case vb::vbByte:
    case vb::vbInteger:
    case vb::vbLong:
        appendNumber(out, vb::CLng(value));
        break;
    case vb::vbSingle:
    case vb::vbDouble:
        appendDouble(out, value.numericValue());
        break;
    case vb::vbCurrency: {
        const QString text = vb::Decimal{value.currency().scaled, 4}.toString();
        appendLatin1(out, text.toLatin1().constData(), std::size_t(text.size()));
        break;
    }
    case vb::vbDecimal: {
        const QString text = value.decimal().toString();
        appendLatin1(out, text.toLatin1().constData(), std::size_t(text.size()));
        break;
    }
    case vb::vbDate:
        appendDate(out, value.date());
        break;
    case vb::vbString:
        appendQuoted(out, value.stringRef());
        break;
    default:
        // A value left out is Null, as a bound one would be.
        if (value.isMissing())
            out += u"NULL";
        else if (value.isArray())
            appendBytes(out, value.bytes());
        else
            appendQuoted(out, vb::CStr(value));
        break;
    }
}

PgArrayInsert::PgArrayInsert(const LinkPtr &link, const QString &table, const QStringList &columns,
                             const QStringList &castTypes, bool failsAlone)
    : m_statement(link), m_arrays(std::size_t(columns.size())),
      m_lengths(std::size_t(columns.size())), m_failsAlone(failsAlone) {
    // The arrays unnested side by side in the select list, each row made as
    // it is inserted, rather than all of them first gathered by a table
    // function.
    QStringList arrays;
    for (const QString &type : castTypes)
        arrays << QStringLiteral("unnest(?::%1[])").arg(type);
    m_sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3")
                .arg(table, columns.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")));
    m_statement.check(SQLPrepareW(m_statement.handle(), wide(m_sql), SQL_NTS),
                      QStringLiteral("Could not prepare '%1'.").arg(m_sql));
}

void PgArrayInsert::insert(std::span<const Row> rows) {
    const std::size_t width = m_arrays.size();
    for (const Row &row : rows)
        if (row.size() < width)
            raiseAdoError(adErrInvalidArgument);
    m_statement.link()->ensureAlive();
    for (std::u16string &array : m_arrays) {
        array.clear();
        array.push_back(u'{');
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < width; ++c) {
            if (r > 0)
                m_arrays[c].push_back(u',');
            appendArrayElement(m_arrays[c], rows[r][c]);
        }
    }
    const SQLHSTMT s = m_statement.handle();
    for (std::size_t c = 0; c < width; ++c) {
        std::u16string &array = m_arrays[c];
        array.push_back(u'}');
        m_lengths[c] = SQLLEN(array.size() * sizeof(char16_t));
        m_statement.check(SQLBindParameter(s, SQLUSMALLINT(c + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                           SQL_WLONGVARCHAR, SQLULEN(array.size()), 0, array.data(),
                                           m_lengths[c], &m_lengths[c]),
                          QStringLiteral("Could not bind a parameter."));
    }
    struct CloseAfter {
        SQLHSTMT s;
        ~CloseAfter() { SQLFreeStmt(s, SQL_CLOSE); }
    } closeAfter{s};
    // Cancellable as any statement of a job: a row another session holds
    // makes it wait for as long as that session keeps it.
    SQLRETURN rc;
    {
        Link::Executing executing(*m_statement.link(), s);
        rc = SQLExecute(s);
    }
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        m_statement.link()->fail(SQL_HANDLE_STMT, s,
                                 QStringLiteral("Could not run '%1'.").arg(m_sql));
}

std::unique_ptr<BulkInsert> prepareArrayInsert(const LinkPtr &link, const QString &completed,
                                               const QString &table, const QStringList &columns) {
    if (columns.isEmpty() || !link->dbmsName.startsWith(u"PostgreSQL", Qt::CaseInsensitive) ||
        !link->driverName.startsWith(u"psqlodbc", Qt::CaseInsensitive))
        return nullptr;
    QStringList casts;
    for (const std::int64_t oid : columnTypes(link, table, columns)) {
        const char *name = castTypeOf(oid);
        if (!name)
            return nullptr;
        casts << QLatin1String(name);
    }
    return std::make_unique<PgArrayInsert>(link, table, columns, casts,
                                           undoesFailedStatements(completed));
}

} // namespace ado::odbc
