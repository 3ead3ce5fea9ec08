// Reading a result many rows a fetch into arrays bound column by column,
// instead of asking the driver for each cell: a catalog of thousands of
// tables costs a few calls instead of one per value.
#include "platform/ado/odbcblockread.h"

#include <algorithm>
#include <cstring>

namespace ado::odbc {

namespace {

enum class Kind { Text, Short, Long };

// Characters a bound text takes: its column's size, at most the longest
// (a longer value sends the whole result to be read cell by cell), or a
// name's length where the driver tells no size (MariaDB's NULL columns).
constexpr std::int32_t LongestBoundText = 1024;
constexpr std::int32_t UnsizedText = 256;
// Rows a fetch, and the most bytes the arrays of a fetch take.
constexpr SQLULEN RowsAFetch = 512;
constexpr std::size_t MostBytes = 1 << 20;

std::optional<Kind> kindOf(const ColumnInfo &c) {
    switch (c.type) {
    case adChar:
    case adVarChar:
    case adWChar:
    case adVarWChar:
        if (c.attributes & adFldLong)
            return std::nullopt;
        return Kind::Text;
    case adTinyInt:
    case adSmallInt:
        return Kind::Short;
    case adUnsignedSmallInt:
    case adInteger:
        return Kind::Long;
    default:
        return std::nullopt;
    }
}

// One bound column: its values of a fetch, side by side.
struct BoundColumn {
    Kind kind = Kind::Text;
    SQLLEN width = 0; // bytes a value
    std::vector<char> values;
    std::vector<SQLLEN> indicators;
    // The value of the row before: catalog rows repeat their catalog,
    // schema and type, which then share one text.
    QByteArray lastBytes;
    vb::Variant last;
};

SQLLEN widthOf(const ColumnInfo &c, Kind kind) {
    switch (kind) {
    case Kind::Short:
        return sizeof(SQLSMALLINT);
    case Kind::Long:
        return sizeof(SQLINTEGER);
    case Kind::Text:
        break;
    }
    const std::int32_t characters =
        c.definedSize > 0 ? std::min(c.definedSize, LongestBoundText) : UnsizedText;
    // Room for every character as a surrogate pair, and the terminator.
    return SQLLEN(characters * 2 + 1) * SQLLEN(sizeof(SQLWCHAR));
}

// The text of a bound wide value, or nothing if it did not fit.
std::optional<vb::Variant> textOf(BoundColumn &b, SQLULEN row) {
    const SQLLEN indicator = b.indicators[row];
    const char *at = b.values.data() + row * SQLULEN(b.width);
    const SQLLEN room = b.width - SQLLEN(sizeof(SQLWCHAR));
    if (indicator == SQL_NO_TOTAL || indicator > room)
        return std::nullopt;
    // A wide text ends at its terminator: a driver that counts the bytes of
    // some characters short still writes them all.
    SQLLEN bytes = indicator;
    while (bytes < room && (at[bytes] != 0 || at[bytes + 1] != 0))
        bytes += 2;
    if (at[bytes] != 0 || at[bytes + 1] != 0)
        return std::nullopt;
    if (!b.last.isEmpty() && b.lastBytes.size() == bytes &&
        std::memcmp(b.lastBytes.constData(), at, std::size_t(bytes)) == 0)
        return b.last;
    b.lastBytes = QByteArray(at, bytes);
    b.last = vb::Variant(
        QString::fromUtf16(reinterpret_cast<const char16_t *>(at), qsizetype(bytes / 2)));
    return b.last;
}

} // namespace

bool blockReadable(const std::vector<ColumnInfo> &columns) {
    return !columns.empty() && std::all_of(columns.begin(), columns.end(),
                                           [](const auto &c) { return kindOf(c).has_value(); });
}

std::optional<std::vector<Row>>
readBlocks(const Statement &statement, const std::vector<ColumnInfo> &columns, std::size_t width) {
    const SQLHSTMT h = statement.handle();
    const QString failed = QStringLiteral("Could not read the catalog.");
    std::vector<BoundColumn> bound(columns.size());
    std::size_t rowBytes = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        bound[i].kind = *kindOf(columns[i]);
        bound[i].width = widthOf(columns[i], bound[i].kind);
        rowBytes += std::size_t(bound[i].width);
    }
    SQLULEN rows =
        std::clamp<SQLULEN>(SQLULEN(MostBytes / std::max<std::size_t>(rowBytes, 1)), 1, RowsAFetch);
    statement.check(SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, SQLPOINTER(SQL_BIND_BY_COLUMN), 0),
                    failed);
    statement.check(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(rows), 0), failed);
    // A driver may take fewer rows a fetch than asked.
    SQLULEN taken = 0;
    if (SQL_SUCCEEDED(SQLGetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr)) &&
        taken > 0 && taken < rows)
        rows = taken;
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status(rows);
    statement.check(SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), failed);
    statement.check(SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0), failed);
    for (std::size_t i = 0; i < bound.size(); ++i) {
        BoundColumn &b = bound[i];
        b.values.assign(rows * SQLULEN(b.width), 0);
        b.indicators.assign(rows, 0);
        const SQLSMALLINT cType = b.kind == Kind::Text    ? SQL_C_WCHAR
                                  : b.kind == Kind::Short ? SQL_C_SSHORT
                                                          : SQL_C_SLONG;
        statement.check(SQLBindCol(h, SQLUSMALLINT(i + 1), cType, b.values.data(), b.width,
                                   b.indicators.data()),
                        failed);
    }
    // The arrays are this function's: the statement forgets them on return.
    struct Unbind {
        SQLHSTMT h;
        ~Unbind() {
            SQLFreeStmt(h, SQL_UNBIND);
            SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        }
    } unbind{h};
    std::vector<Row> out;
    const vb::Variant null(vb::Null);
    for (;;) {
        fetched = 0;
        const SQLRETURN rc = SQLFetch(h);
        if (rc == SQL_NO_DATA)
            break;
        statement.check(rc, failed);
        for (SQLULEN r = 0; r < fetched; ++r) {
            if (status[r] == SQL_ROW_NOROW)
                break;
            if (status[r] == SQL_ROW_ERROR)
                statement.check(SQL_ERROR, failed);
            Row row(std::max(width, bound.size()), null);
            for (std::size_t i = 0; i < bound.size(); ++i) {
                BoundColumn &b = bound[i];
                if (b.indicators[r] == SQL_NULL_DATA) {
                    row[i] = null;
                    continue;
                }
                const char *at = b.values.data() + r * SQLULEN(b.width);
                switch (b.kind) {
                case Kind::Short: {
                    SQLSMALLINT v = 0;
                    std::memcpy(&v, at, sizeof v);
                    row[i] = vb::Variant(std::int16_t(v));
                    break;
                }
                case Kind::Long: {
                    SQLINTEGER v = 0;
                    std::memcpy(&v, at, sizeof v);
                    row[i] = vb::Variant(std::int32_t(v));
                    break;
                }
                case Kind::Text: {
                    std::optional<vb::Variant> text = textOf(b, r);
                    if (!text)
                        return std::nullopt;
                    row[i] = std::move(*text);
                    break;
                }
                }
            }
            out.push_back(std::move(row));
        }
    }
    return out;
}

} // namespace ado::odbc
