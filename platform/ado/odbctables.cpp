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

const TablesQuery::Kind *kindOf(const TablesQuery &query, const QString &types) {
    for (const TablesQuery::Kind &k : query.kinds)
        if (k.type && types == QLatin1String(k.type))
            return &k;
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
            info(SQL_DRIVER_NAME)
                .startsWith(QLatin1String(query->driverName), Qt::CaseInsensitive) &&
            holdsSettings(m_completed, query->settings);
    return *m_tablesQueryFits ? query : nullptr;
}

std::vector<Row> OdbcSession::tableRows(const V &catalog, const V &schemaName, const V &name,
                                        const QString &types, TablesSource source) {
    const std::vector<V> r{catalog, schemaName, name};
    const TablesQuery *query = source == TablesSource::CatalogFunction ? nullptr : tablesQuery();
    const TablesQuery::Kind *kind = query ? kindOf(*query, types) : nullptr;
    if (kind)
        return tableRowsByQuery(*query, QString::fromLatin1(kind->condition), r);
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
    return rows;
}

std::vector<Row> OdbcSession::tableRowsByQuery(const TablesQuery &query, const QString &condition,
                                               const std::vector<V> &r) {
    QString sql = QString::fromLatin1(query.rows);
    auto add = [&sql](const QString &c) {
        if (!c.isEmpty())
            sql += QLatin1String(" AND ") + c;
    };
    add(condition);
    std::vector<V> parameters;
    const char *const equal[] = {query.catalogIs, query.schemaIs, query.nameIs};
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (!restricts(r, i))
            continue;
        add(QString::fromLatin1(equal[i]));
        parameters.emplace_back(vb::CStr(r[i]));
    }
    if (restricts(r, 2) && !restricts(r, 1))
        add(QString::fromLatin1(query.nameWithoutSchema));
    sql += QLatin1String(query.orderBy);
    std::vector<Row> rows = queryRows(sql, parameters);
    // The driver's rows end in empty remarks.
    const V remarks{QString()};
    for (Row &row : rows) {
        row[0] = catalogOf(row[0]);
        row.push_back(remarks);
    }
    return rows;
}

RowsetPtr OdbcSession::tablesRowset(const std::vector<V> &r, TablesSource source) {
    beginSchema();
    auto rs = schemaRowset(adSchemaTables);
    const QString type = restriction(r, 3);
    const V Null{vb::Null};
    for (const Row &row : tableRows(restricts(r, 0) ? r[0] : V(), restricts(r, 1) ? r[1] : V(),
                                    restricts(r, 2) ? r[2] : V(), type, source))
        if (type.isEmpty() || textOf(row[3]) == type)
            rs->appendRow(
                {part(row[0]), part(row[1]), row[2], row[3], Null, part(row[4]), Null, Null, Null});
    return rs;
}

} // namespace ado::odbc
