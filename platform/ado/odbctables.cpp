// The tables rowset of the ODBC provider: through the driver's SQLTables, or,
// where the dialect knows a query of the engine's catalog that gives the
// same rows, through that query read many rows a fetch (a driver's own
// catalog function may cost several times the query it runs).
#include "platform/ado/connectionstring.h"
#include "platform/ado/memoryrowset.h"
#include "platform/ado/odbcdialect.h"
#include "platform/ado/odbcschemaargs.h"
#include "platform/ado/odbcsession.h"
#include "platform/ado/schemalayouts.h"
#include "platform/vb/conversions.h"

#include <algorithm>

namespace ado::odbc {

namespace {

using V = vb::Variant;

// TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, TABLE_GUID,
// DESCRIPTION, TABLE_PROPID, DATE_CREATED, DATE_MODIFIED.
constexpr std::size_t TablesColumns = 9;

const TablesQuery::Restriction *restrictionOf(const TablesQuery &query, const QString &types) {
    for (const TablesQuery::Restriction &t : query.types)
        if (t.type && types == QLatin1String(t.type))
            return &t;
    return nullptr;
}

// Whether the driver's completed connection string holds every setting.
bool holdsSettings(const QString &completed, const char *settings) {
    const ConnectionString given(completed);
    const ConnectionString wanted(QString::fromLatin1(settings));
    return std::all_of(wanted.pairs().begin(), wanted.pairs().end(), [&](const auto &p) {
        return given.contains(p.first) && given.value(p.first) == p.second;
    });
}

// How a and b compare in the order of their characters' code points (as
// their UTF-8 bytes compare): UTF-16 puts the surrogates of characters past
// U+FFFF before U+E000..U+FFFF.
int codePointCompare(const QString &a, const QString &b) {
    if (a.constData() == b.constData() && a.size() == b.size())
        return 0;
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *x = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.constData());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = x[i], d = y[i];
        if (c == d)
            continue;
        if (c >= 0xD800 && d >= 0xD800) {
            c = c >= 0xE000 ? char16_t(c - 0x800) : char16_t(c + 0x2000);
            d = d >= 0xE000 ? char16_t(d - 0x800) : char16_t(d + 0x2000);
        }
        return c < d ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The tables rowset's rows, each handed over as it is read: a recordset
// keeps the rows it reads, so they are neither copied nor held twice.
class TablesRowset : public Rowset {
public:
    TablesRowset(std::vector<ColumnInfo> columns, std::vector<Row> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows)) {}
    const std::vector<ColumnInfo> &columns() const override { return m_columns; }
    bool nextRow(Row &row, RowKey *) override {
        if (m_next == m_rows.size()) {
            m_rows = {};
            m_next = 0;
            return false;
        }
        row = std::move(m_rows[m_next++]);
        return true;
    }

private:
    std::vector<ColumnInfo> m_columns;
    std::vector<Row> m_rows;
    std::size_t m_next = 0;
};

} // namespace

void OdbcSession::beginSchema() {
    alive();
    m_rowCatalog = info(SQL_CATALOG_NAME) == QLatin1String("Y") && !defaultDatabase().isEmpty()
                       ? V(defaultDatabase())
                       : V(vb::Null);
}

const TablesQuery *OdbcSession::tablesQuery() {
    const TablesQuery *query = m_link->dialect ? m_link->dialect->tables : nullptr;
    if (!query)
        return nullptr;
    if (!m_tablesQueryFits)
        m_tablesQueryFits =
            m_link->driverName.startsWith(QLatin1String(query->driverName), Qt::CaseInsensitive) &&
            holdsSettings(m_completed, query->settings);
    return *m_tablesQueryFits ? query : nullptr;
}

std::vector<Row> OdbcSession::tableRows(const V &catalog, const V &schemaName, const V &name,
                                        const QString &types, TablesSource source) {
    const std::vector<V> r{catalog, schemaName, name};
    const TablesQuery *query = source == TablesSource::CatalogFunction ? nullptr : tablesQuery();
    const TablesQuery::Restriction *typed = query ? restrictionOf(*query, types) : nullptr;
    if (typed)
        return tableRowsByQuery(*query, typed->condition, r);
    if (source == TablesSource::CatalogQuery)
        raiseProviderError(adErrFeatureNotAvailable,
                           QStringLiteral("The catalog query does not give these tables."),
                           QStringLiteral("ODBC"));

    const QString escape = info(SQL_SEARCH_PATTERN_ESCAPE);
    Argument c = argument(r, 0, escape, false), s = argument(r, 1, escape, true),
             t = argument(r, 2, escape, true);
    QString typeList = types;
    std::vector<Row> rows = catalogRows([&](SQLHSTMT h) {
        return SQLTablesW(h, c.pointer(), c.length(), s.pointer(), s.length(), t.pointer(),
                          t.length(), typeList.isEmpty() ? nullptr : wide(typeList),
                          typeList.isEmpty() ? 0 : SQL_NTS);
    });
    for (Row &row : rows)
        row[0] = catalogOf(row[0]);
    // The restrictions as texts once, not once a row.
    std::vector<std::pair<std::size_t, QString>> wanted;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (restricts(r, i))
            wanted.emplace_back(i, vb::CStr(r[i]));
    std::erase_if(rows, [&](const Row &row) {
        return std::any_of(wanted.begin(), wanted.end(),
                           [&](const auto &w) { return textOf(row[w.first]) != w.second; });
    });
    const V Null{vb::Null};
    for (Row &row : rows)
        row = {part(row[0]), part(row[1]), row[2], row[3], Null, part(row[4]), Null, Null, Null};
    return rows;
}

std::vector<Row> OdbcSession::tableRowsByQuery(const TablesQuery &query, const char *condition,
                                               const std::vector<V> &r) {
    // The catalog, once: a connection stays in its database.
    if (m_tablesCatalog.isEmpty()) {
        const std::vector<Row> catalog = queryRows(QString::fromLatin1(query.catalog));
        if (catalog.empty() || catalog.front().size() < 2)
            raiseProviderError(hr::E_FAIL, QStringLiteral("Could not read the catalog."),
                               QStringLiteral("ODBC"));
        m_tablesCatalog = part(catalog.front()[0]);
        m_tablesSortedHere = vb::CLng(catalog.front()[1]) == 1;
    }
    if (restricts(r, 0) && vb::CStr(r[0]) != textOf(m_tablesCatalog))
        return {};
    QString sql = QString::fromLatin1(query.rows);
    auto add = [&sql](const char *c) {
        if (*c)
            sql += QLatin1String(" AND ") + QLatin1String(c);
    };
    add(condition);
    std::vector<V> parameters;
    if (restricts(r, 1)) {
        add(query.schemaIs);
        parameters.emplace_back(vb::CStr(r[1]));
    }
    if (restricts(r, 2)) {
        add(query.nameIs);
        parameters.emplace_back(vb::CStr(r[2]));
        if (!restricts(r, 1))
            add(query.nameWithoutSchema);
    }
    if (!m_tablesSortedHere)
        sql += QLatin1String(query.orderBy);
    // (schema, name, kind) read straight into rows as wide as the rowset's,
    // then moved into place: the rest are Null, as the driver's empty
    // remarks read.
    std::vector<Row> rows = queryRows(sql, parameters, TablesColumns);
    std::vector<std::pair<QString, V>> types;
    for (const TablesQuery::Kind &k : query.kinds)
        types.emplace_back(QString::fromLatin1(k.kind), V(QString::fromLatin1(k.type)));
    for (Row &row : rows) {
        const QString kind = textOf(row[2]);
        const auto type = std::find_if(types.begin(), types.end(),
                                       [&](const auto &t) { return t.first == kind; });
        if (type == types.end())
            raiseProviderError(
                hr::E_FAIL,
                QStringLiteral("The catalog lists a table of an unknown kind '%1'.").arg(kind),
                QStringLiteral("ODBC"));
        row[3] = type->second;
        row[2] = std::move(row[1]);
        row[1] = std::move(row[0]);
        row[0] = m_tablesCatalog;
    }
    if (m_tablesSortedHere)
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            const int bySchema = codePointCompare(a[1].stringRef(), b[1].stringRef());
            return bySchema != 0 ? bySchema < 0
                                 : codePointCompare(a[2].stringRef(), b[2].stringRef()) < 0;
        });
    return rows;
}

RowsetPtr OdbcSession::tablesRowset(const std::vector<V> &r, TablesSource source) {
    beginSchema();
    const QString type = restriction(r, 3);
    std::vector<Row> rows = tableRows(restricts(r, 0) ? r[0] : V(), restricts(r, 1) ? r[1] : V(),
                                      restricts(r, 2) ? r[2] : V(), type, source);
    if (!type.isEmpty())
        std::erase_if(rows, [&](const Row &row) { return textOf(row[3]) != type; });
    return std::make_shared<TablesRowset>(schemaRowset(adSchemaTables)->columns(), std::move(rows));
}

} // namespace ado::odbc
