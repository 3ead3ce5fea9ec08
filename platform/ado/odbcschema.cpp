// The schema rowsets of the ODBC provider, read through the driver's catalog
// functions, with the standard column names and order (callers read some of
// them by position).
#include "platform/ado/memoryrowset.h"
#include "platform/ado/odbcdialect.h"
#include "platform/ado/odbcschemaargs.h"
#include "platform/ado/odbcsession.h"
#include "platform/ado/odbcvalues.h"
#include "platform/ado/schemalayouts.h"
#include "platform/vb/conversions.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace ado::odbc {

namespace {

using V = vb::Variant;
// The value for output fields that have no data. It is distinct from a default constructed V(),
// which the methods below hand to tableRows when the caller gave no restriction.
const V Null{vb::Null};

V number(std::int64_t n) {
    return V(std::int32_t(n));
}

// Keeps a missing number apart from zero: null stays Null, and anything else goes through a double
// and is then cut to a 32-bit integer, so 10.0 becomes 10.
V optionalNumber(const V &v) {
    return v.isNull() ? Null : number(std::int64_t(vb::CDbl(v)));
}

// Null is mapped to -1 because 0 is SQL_CASCADE, so a missing rule can't be taken for a cascading
// one. Null, SQL_NO_ACTION and SQL_RESTRICT all end up in the default branch as NO ACTION.
QString ruleName(const V &v) {
    switch (v.isNull() ? -1 : vb::CLng(v)) {
    case SQL_CASCADE:
        return QStringLiteral("CASCADE");
    case SQL_SET_NULL:
        return QStringLiteral("SET NULL");
    case SQL_SET_DEFAULT:
        return QStringLiteral("SET DEFAULT");
    default:
        return QStringLiteral("NO ACTION");
    }
}

// Definitions of views or procedures by name. The catalog is compared only
// where both sides give one: some drivers leave it out of their catalog rows.
class Definitions {
public:
    // The names are turned into text once, for the comparisons in find, while the definition stays
    // a variant so that a null one can still be told from empty text. Duplicates are not checked;
    // the entry added first wins in find.
    void add(const V &catalog, const V &schemaName, const V &name, const V &definition) {
        m_items.push_back({textOf(catalog), textOf(schemaName), textOf(name), definition});
    }
    // Name and schema must be equal, including case, and the first match ends the search. An entry
    // without a catalog matches a request for catalog "a", but an entry for "b" does not. Null is
    // returned both when nothing matches and when the stored definition is null, so callers can't
    // tell the two apart.
    V find(const V &catalog, const V &schemaName, const V &name) const {
        const QString c = textOf(catalog), s = textOf(schemaName), n = textOf(name);
        for (const Item &i : m_items)
            if (i.name == n && i.schemaName == s &&
                (i.catalog.isEmpty() || c.isEmpty() || i.catalog == c))
                return i.definition.isNull() ? Null : V(textOf(i.definition));
        return Null;
    }

private:
    struct Item {
        QString catalog, schemaName, name;
        V definition;
    };
    std::vector<Item> m_items;
};

} // namespace

// Fills in m_rowCatalog where the driver's row names no catalog. Methods that filter by catalog
// call this before matches, so that a catalog restriction is compared with the filled-in name and
// does not drop rows merely because the driver left the field out.
V OdbcSession::catalogOf(const V &value) const {
    const V given = part(value);
    return given.isNull() ? m_rowCatalog : given;
}

RowsetPtr OdbcSession::schema(int schema, const std::vector<vb::Variant> &restrictions) {
    if (schema == adSchemaTables)
        return tablesRowset(restrictions);
    // Runs ahead of every kind except adSchemaTables, which has already returned, and so also
    // ahead of a kind that then ends in the error below.
    beginSchema();
    switch (schema) {
    case adSchemaCatalogs:
        return schemaCatalogs(restrictions);
    case adSchemaSchemata:
        return schemaSchemata(restrictions);
    case adSchemaColumns:
        return schemaColumns(restrictions);
    case adSchemaIndexes:
        return schemaIndexes(restrictions);
    case adSchemaProcedures:
        return schemaProcedures(restrictions);
    case adSchemaViews:
        return schemaViews(restrictions);
    case adSchemaForeignKeys:
        return schemaForeignKeys(restrictions);
    case adSchemaPrimaryKeys:
        return schemaPrimaryKeys(restrictions);
    case adSchemaProviderTypes:
        return schemaProviderTypes(restrictions);
    case adSchemaDBInfoLiterals:
        return schemaLiterals();
    default:
        // No return follows this call, so raiseProviderError must leave by an exception.
        raiseProviderError(adErrFeatureNotAvailable,
                           QStringLiteral("Object or provider is not capable of performing "
                                          "requested operation."),
                           QStringLiteral("ODBC"));
    }
}

RowsetPtr OdbcSession::schemaCatalogs(const std::vector<V> &r) {
    auto rs = schemaRowset(adSchemaCatalogs);
    QStringList names;
    if (m_link->dialect && m_link->dialect->catalogs) {
        for (const Row &row : queryRows(QString::fromLatin1(m_link->dialect->catalogs)))
            names << textOf(row[0]);
    } else {
        // With "%" as the catalog and empty strings for schema and table, SQLTables lists the
        // catalogs instead of tables. The empty strings must be real strings of length 0: null
        // pointers would mean "not restricted" and lose this special meaning. Rows with an empty
        // name are dropped.
        QString all = QStringLiteral(SQL_ALL_CATALOGS), none;
        for (const Row &row : catalogRows([&](SQLHSTMT h) {
                 return SQLTablesW(h, wide(all), SQL_NTS, wide(none), 0, wide(none), 0, nullptr, 0);
             }))
            if (!textOf(row[0]).isEmpty())
                names << textOf(row[0]);
    }
    // Neither source is given the caller's restriction, so the names are filtered here.
    for (const QString &name : names)
        if (matches(r, 0, V(name)))
            rs->appendRow({V(name), Null});
    return rs;
}

RowsetPtr OdbcSession::schemaSchemata(const std::vector<V> &r) {
    auto rs = schemaRowset(adSchemaSchemata);
    if (infoNumber(SQL_SCHEMA_USAGE) == 0)
        return rs; // the engine has no schemas
    // The same special form of SQLTables as for catalogs, with "%" now in the schema position, so
    // that the driver lists schemas.
    QString all = QStringLiteral(SQL_ALL_SCHEMAS), none;
    for (const Row &row : catalogRows([&](SQLHSTMT h) {
             return SQLTablesW(h, wide(none), 0, wide(all), SQL_NTS, wide(none), 0, nullptr, 0);
         })) {
        // In this listing the driver normally fills only the schema column. The default database
        // is put in before the filter, as a restriction on the catalog would otherwise compare
        // against null.
        V catalog = part(row[0]);
        if (catalog.isNull())
            catalog = V(defaultDatabase());
        if (matches(r, 0, catalog) && matches(r, 1, row[1]))
            rs->appendRow({catalog, row[1], Null, Null, Null, Null});
    }
    return rs;
}

RowsetPtr OdbcSession::schemaColumns(const std::vector<V> &r) {
    auto rs = schemaRowset(adSchemaColumns);
    const QString escape = info(SQL_SEARCH_PATTERN_ESCAPE);
    // The last flag is false for the catalog, which SQLColumns takes as a plain name by default,
    // and true for the three arguments it reads as search patterns. In a pattern the underscore of
    // order_item also matches orderXitem, which is why the escape character is needed and why the
    // returned rows are compared again below.
    Argument c = argument(r, 0, escape, false), s = argument(r, 1, escape, true),
             t = argument(r, 2, escape, true), n = argument(r, 3, escape, true);
    const std::vector<Row> rows = catalogRows([&](SQLHSTMT h) {
        return SQLColumnsW(h, c.pointer(), c.length(), s.pointer(), s.length(), t.pointer(),
                           t.length(), n.pointer(), n.length());
    });
    // Generated-number columns the engine tells of by query.
    QSet<QString> generated;
    // The separator keeps different pairs apart: table "ab" with column "c" and table "a" with
    // column "bc" would otherwise both give "abc".
    auto generatedKey = [](const V &table, const V &column) {
        return textOf(table) + QChar(1) + textOf(column);
    };
    // The query takes the table name as its parameter, so it runs only when the caller restricts
    // the table. If it fails, the set stays empty and the columns are still listed; auto numbering
    // is then recognized only by type name or default value.
    if (m_link->dialect && m_link->dialect->autoIncrementColumns && restricts(r, 2)) {
        try {
            for (const Row &g :
                 queryRows(QString::fromLatin1(m_link->dialect->autoIncrementColumns), {r[2]}))
                if (matches(r, 1, part(g[1])))
                    generated.insert(generatedKey(g[2], g[3]));
        } catch (const ProviderError &) {
        }
    }
    // A copy is taken because the catalog field is overwritten before the row is compared and
    // written out.
    for (Row row : rows) {
        row[0] = catalogOf(row[0]);
        if (!matches(r, 0, row[0]) || !matches(r, 1, row[1]) || !matches(r, 2, row[2]) ||
            !matches(r, 3, row[3]))
            continue;
        const QString typeName = textOf(row[5]);
        // The result of SQLColumns has no field for the sign, so it is read from the type name, as
        // in "int unsigned". It must be known before dataTypeOf picks the data type.
        const bool isUnsigned = typeName.contains(QLatin1String("unsigned"), Qt::CaseInsensitive);
        const DataTypeEnum type = dataTypeOf(SQLSMALLINT(vb::CLng(row[4])), isUnsigned);
        // Only a definite "no nulls" makes the column not nullable; a driver that answers
        // "unknown" gets a nullable column.
        const bool nullable = vb::CLng(row[10]) != SQL_NO_NULLS;
        const bool isLong = isLongType(SQLSMALLINT(vb::CLng(row[4])));
        const bool isText = type == adChar || type == adVarChar || type == adLongVarChar ||
                            type == adWChar || type == adVarWChar || type == adLongVarWChar;
        const bool isBinary = type == adBinary || type == adVarBinary || type == adLongVarBinary;
        const bool isVariable = type == adVarChar || type == adVarWChar || type == adVarBinary;
        // Any one of four signs is enough: a type name such as "bigserial" or "int identity", a
        // default that calls nextval, or an entry in the set built above.
        const bool autoNumber = typeName.contains(QLatin1String("serial"), Qt::CaseInsensitive) ||
                                typeName.contains(QLatin1String("identity"), Qt::CaseInsensitive) ||
                                textOf(row[12]).startsWith(QLatin1String("nextval(")) ||
                                generated.contains(generatedKey(row[2], row[3]));
        // The flags add up from independent tests. A nullable varchar gets WRITEUNKNOWN,
        // ISNULLABLE and MAYBENULL; an auto numbered integer that allows no nulls gets
        // ISFIXEDLENGTH alone. Long types count as neither fixed nor variable here and get ISLONG
        // instead.
        int flags = autoNumber ? 0 : DBCOLUMNFLAGS_WRITEUNKNOWN;
        if (!isLong && !isVariable)
            flags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
        if (isLong)
            flags |= DBCOLUMNFLAGS_ISLONG;
        if (nullable)
            flags |= DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL;
        const V size = row[6];
        const V defaultValue = row.size() > 12 ? row[12] : Null;
        // The fields are positional and must follow the layout made by schemaRowset. The driver's
        // size lands in different fields by type: an nvarchar(50) with size 50 and 100 bytes gives
        // lengths 50 and 100 and a Null precision, while an integer of size 10 gives Null lengths
        // and precision 10. Long text and binary report both lengths as 0, and dates and times get
        // neither lengths nor precision.
        rs->appendRow({
            part(row[0]),
            part(row[1]),
            row[2],
            row[3],
            Null,
            Null,
            row.size() > 16 ? optionalNumber(row[16]) : Null,
            V(!defaultValue.isNull()),
            defaultValue.isNull() ? Null : V(textOf(defaultValue)),
            number(flags),
            V(nullable),
            number(type),
            Null,
            (isText || isBinary) ? (isLong ? number(0) : optionalNumber(size)) : Null,
            (isText || isBinary) ? (isLong ? number(0) : optionalNumber(row[7])) : Null,
            (isText || isBinary || type == adDBDate || type == adDBTimeStamp || type == adDBTime)
                ? Null
                : optionalNumber(size),
            row[8].isNull() ? Null : V(std::int16_t(vb::CLng(row[8]))),
            (type == adDBTimeStamp || type == adDBTime) ? optionalNumber(row[8]) : Null,
            Null,
            Null,
            Null,
            Null,
            Null,
            Null,
            Null,
            Null,
            Null,
            part(row[11]),
        });
    }
    return rs;
}

RowsetPtr OdbcSession::schemaIndexes(const std::vector<V> &r) {
    auto rs = schemaRowset(adSchemaIndexes);
    struct Entry {
        Row row;
        bool unique;
    };
    // Rows are collected for all tables first, because the final order puts unique indexes ahead
    // across tables and not just within one.
    std::vector<Entry> entries;
    for (const Row &table : tableRows(restricts(r, 0) ? r[0] : V(), restricts(r, 1) ? r[1] : V(),
                                      restricts(r, 4) ? r[4] : V(), QStringLiteral("TABLE"))) {
        const QString catalog = textOf(table[0]), schemaName = textOf(table[1]),
                      name = textOf(table[2]);
        QString cat = catalog, sch = schemaName, tab = name;
        // An empty name becomes a null pointer, which tells the driver not to restrict that part.
        // An empty string would instead ask for objects that have no catalog or schema. The
        // parameter is a non-const reference, hence the writable copies above.
        auto opt = [](QString &s) { return s.isEmpty() ? nullptr : wide(s); };
        // The primary key's name tells which index is the primary one.
        QString pkName;
        const std::vector<Row> pk = catalogRows([&](SQLHSTMT h) {
            return SQLPrimaryKeysW(h, opt(cat), SQL_NTS, opt(sch), SQL_NTS, wide(tab), SQL_NTS);
        });
        // The rows of one key share its name, so the first is enough. A table without a primary
        // key, or a driver that gives no name, leaves pkName empty and no index is marked as
        // primary.
        if (!pk.empty())
            pkName = textOf(pk.front()[5]);
        const std::vector<Row> stats = catalogRows([&](SQLHSTMT h) {
            return SQLStatisticsW(h, opt(cat), SQL_NTS, opt(sch), SQL_NTS, wide(tab), SQL_NTS,
                                  SQL_INDEX_ALL, SQL_QUICK);
        });
        for (const Row &s : stats) {
            // SQLStatistics also returns a row about the table as a whole, which describes no
            // index.
            if (vb::CLng(s[6]) == SQL_TABLE_STAT)
                continue;
            const QString index = textOf(s[5]);
            if (!matches(r, 2, V(index)))
                continue;
            // The driver's field says "non-unique", so 0 means unique.
            const bool unique = vb::CLng(s[3]) == 0;
            const bool primary =
                !pkName.isEmpty() && index.compare(pkName, Qt::CaseInsensitive) == 0;
            const QString order = textOf(s[9]);
            // One row is written for each column of an index, with its position from s[7] and its
            // name from s[8]. Only "D" gives the descending value 2; "A" and a missing order both
            // give 1.
            entries.push_back({{part(table[0]),
                                part(table[1]),
                                table[2],
                                part(table[0]),
                                part(table[1]),
                                V(index),
                                V(primary),
                                V(unique),
                                V(false),
                                number(1),
                                number(100),
                                Null,
                                number(0),
                                V(false),
                                V(true),
                                number(4),
                                optionalNumber(s[7]),
                                s[8],
                                Null,
                                Null,
                                V(std::int16_t(order == QLatin1String("D") ? 2 : 1)),
                                Null,
                                Null,
                                Null,
                                V(true)},
                               unique});
        }
    }
    // Unique indexes go first, and the stable sort keeps the rest of the order: indexes a (not
    // unique), b and c (both unique) come out as b, c, a. A plain sort could mix up the column
    // rows of a multi-column index.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.unique && !b.unique; });
    for (Entry &e : entries)
        rs->appendRow(std::move(e.row));
    return rs;
}

RowsetPtr OdbcSession::schemaProcedures(const std::vector<V> &r) {
    auto rs = schemaRowset(adSchemaProcedures);
    const QString escape = info(SQL_SEARCH_PATTERN_ESCAPE);
    Argument c = argument(r, 0, escape, false), s = argument(r, 1, escape, true),
             n = argument(r, 2, escape, true);
    const std::vector<Row> rows = catalogRows([&](SQLHSTMT h) {
        return SQLProceduresW(h, c.pointer(), c.length(), s.pointer(), s.length(), n.pointer(),
                              n.length());
    });
    // Definitions, where the engine tells them.
    Definitions definitions;
    // All definitions are read at once and looked up by name for each procedure below, instead of
    // running one query per procedure.
    if (m_link->dialect && m_link->dialect->procedureDefinitions) {
        try {
            for (const Row &d :
                 queryRows(QString::fromLatin1(m_link->dialect->procedureDefinitions)))
                definitions.add(part(d[0]), part(d[1]), d[2], d[3]);
        } catch (const ProviderError &) {
            // Without the right to read definitions, the list still stands.
        }
    }
    for (Row row : rows) {
        row[0] = catalogOf(row[0]);
        if (!matches(r, 0, row[0]) || !matches(r, 1, row[1]) || !matches(r, 2, row[2]))
            continue;
        // The ODBC types start at 0 for unknown and the rowset's at 1, so a procedure (1) is
        // written as 2 and a function (2) as 3. The caller's restriction is in the rowset's
        // numbering and is therefore compared with type + 1.
        const int type = row[7].isNull() ? SQL_PT_UNKNOWN : vb::CLng(row[7]);
        if (restricts(r, 3) && vb::CLng(r[3]) != type + 1)
            continue;
        rs->appendRow({part(row[0]), part(row[1]), row[2], V(std::int16_t(type + 1)),
                       definitions.find(part(row[0]), part(row[1]), row[2]), part(row[6]), Null,
                       Null});
    }
    return rs;
}

RowsetPtr OdbcSession::schemaViews(const std::vector<V> &r) {
    auto rs = schemaRowset(adSchemaViews);
    Definitions definitions;
    if (m_link->dialect && m_link->dialect->viewDefinitions) {
        // A failed query leaves the definitions empty; the views are still listed, with Null in
        // place of their text.
        try {
            for (const Row &d : queryRows(QString::fromLatin1(m_link->dialect->viewDefinitions)))
                definitions.add(part(d[0]), part(d[1]), d[2], d[3]);
        } catch (const ProviderError &) {
        }
    }
    for (const Row &row : tableRows(restricts(r, 0) ? r[0] : V(), restricts(r, 1) ? r[1] : V(),
                                    restricts(r, 2) ? r[2] : V(), QStringLiteral("VIEW"))) {
        // Only rows whose type is exactly VIEW are kept, so a type such as "SYSTEM VIEW" is left
        // out even if the request for views returns it.
        if (textOf(row[3]) != QLatin1String("VIEW"))
            continue;
        rs->appendRow({part(row[0]), part(row[1]), row[2],
                       definitions.find(part(row[0]), part(row[1]), row[2]), V(false), V(false),
                       row[5], Null, Null});
    }
    return rs;
}

RowsetPtr OdbcSession::schemaForeignKeys(const std::vector<V> &r) {
    auto rs = schemaRowset(adSchemaForeignKeys);
    // The driver needs a table on one side; without one, every table is asked.
    std::vector<std::pair<Row, bool>> sides; // (table row, as the foreign key side)
    // Restrictions 0 to 2 name the primary key side and 3 to 5 the foreign key side. The foreign
    // side leads when its table is given or when no table is given at all; the primary side leads
    // only when its table alone is given. With both tables given, the primary one is applied by
    // the filter on the rows.
    if (restricts(r, 5) || !restricts(r, 2)) {
        for (const Row &t : tableRows(restricts(r, 3) ? r[3] : V(), restricts(r, 4) ? r[4] : V(),
                                      restricts(r, 5) ? r[5] : V(), QStringLiteral("TABLE")))
            sides.emplace_back(t, true);
    } else {
        for (const Row &t : tableRows(restricts(r, 0) ? r[0] : V(), restricts(r, 1) ? r[1] : V(),
                                      r[2], QStringLiteral("TABLE")))
            sides.emplace_back(t, false);
    }
    std::vector<Row> keys;
    for (const auto &[table, foreignSide] : sides) {
        QString cat = textOf(table[0]), sch = textOf(table[1]), tab = textOf(table[2]);
        auto opt = [](QString &s) { return s.isEmpty() ? nullptr : wide(s); };
        // The query depends on the side: keys held by the table, or keys that point to it. Without
        // a dialect, or where it has no such query, the pointer is null and SQLForeignKeys is
        // used. Both ways feed the same loop, so a dialect query must return its columns in the
        // order of SQLForeignKeys.
        const char *query = !m_link->dialect ? nullptr
                            : foreignSide    ? m_link->dialect->foreignKeysOf
                                             : m_link->dialect->foreignKeysTo;
        const std::vector<Row> rows =
            query ? queryRows(QString::fromLatin1(query),
                              {cat.isEmpty() ? V(vb::Null) : V(cat), V(tab)}, 14)
                  : catalogRows([&](SQLHSTMT h) {
                        // The position of the table decides the question: in the second group of
                        // arguments it asks for the keys of this table, in the first for keys of
                        // other tables that refer to it.
                        if (foreignSide)
                            return SQLForeignKeysW(h, nullptr, 0, nullptr, 0, nullptr, 0, opt(cat),
                                                   SQL_NTS, opt(sch), SQL_NTS, wide(tab), SQL_NTS);
                        return SQLForeignKeysW(h, opt(cat), SQL_NTS, opt(sch), SQL_NTS, wide(tab),
                                               SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
                    });
        for (Row k : rows) {
            // Both catalogs are filled in before the filter, since either side may carry a catalog
            // restriction.
            k[0] = catalogOf(k[0]);
            k[4] = catalogOf(k[4]);
            if (!matches(r, 0, k[0]) || !matches(r, 1, k[1]) || !matches(r, 2, k[2]) ||
                !matches(r, 3, k[4]) || !matches(r, 4, k[5]) || !matches(r, 5, k[6]))
                continue;
            // The primary key's name is written before the foreign key's, the reverse of the
            // driver's order, so k[12] comes ahead of k[11]. The update rule k[9] comes before the
            // delete rule k[10].
            rs->appendRow({part(k[0]), part(k[1]), k[2], k[3], Null, Null, part(k[4]), part(k[5]),
                           k[6], k[7], Null, Null, optionalNumber(k[8]), V(ruleName(k[9])),
                           V(ruleName(k[10])), part(k[12]), part(k[11]),
                           k[13].isNull() ? Null : V(std::int16_t(vb::CLng(k[13])))});
        }
    }
    return rs;
}

RowsetPtr OdbcSession::schemaPrimaryKeys(const std::vector<V> &r) {
    auto rs = schemaRowset(adSchemaPrimaryKeys);
    for (const Row &table : tableRows(restricts(r, 0) ? r[0] : V(), restricts(r, 1) ? r[1] : V(),
                                      restricts(r, 2) ? r[2] : V(), QStringLiteral("TABLE"))) {
        QString cat = textOf(table[0]), sch = textOf(table[1]), tab = textOf(table[2]);
        auto opt = [](QString &s) { return s.isEmpty() ? nullptr : wide(s); };
        std::vector<Row> rows = catalogRows([&](SQLHSTMT h) {
            return SQLPrimaryKeysW(h, opt(cat), SQL_NTS, opt(sch), SQL_NTS, wide(tab), SQL_NTS);
        });
        // Puts the columns of a compound key in key order whatever order the driver returns: rows
        // with positions 2, 1 come out as 1, 2. Each call covers one table, so positions of
        // different keys don't mix.
        std::sort(rows.begin(), rows.end(),
                  [](const Row &a, const Row &b) { return vb::CLng(a[4]) < vb::CLng(b[4]); });
        for (Row k : rows)
            rs->appendRow({catalogOf(k[0]), part(k[1]), k[2], k[3], Null, Null,
                           optionalNumber(k[4]), part(k[5])});
    }
    return rs;
}

RowsetPtr OdbcSession::schemaProviderTypes(const std::vector<V> &r) {
    auto rs = schemaRowset(adSchemaProviderTypes);
    const std::vector<Row> rows =
        catalogRows([&](SQLHSTMT h) { return SQLGetTypeInfoW(h, SQL_ALL_TYPES); });
    std::map<int, bool> bestSeen;
    for (const Row &t : rows) {
        const QString name = textOf(t[0]);
        // Null is tested first because drivers leave this field null for types where a sign has no
        // meaning; those count as not unsigned.
        const bool isUnsigned = !t[9].isNull() && vb::CLng(t[9]) == SQL_TRUE;
        const SQLSMALLINT sqlType = SQLSMALLINT(vb::CLng(t[1]));
        const DataTypeEnum type = dataTypeOf(sqlType, isUnsigned);
        // The first type the driver lists for a data type is its best match.
        const bool best = !bestSeen[type];
        // Marked before the restrictions can skip the row, so "best" refers to the driver's whole
        // list. If two types map to one data type, the second is not best even when a restriction
        // hides the first. Reading a data type not yet in the map yields false.
        bestSeen[type] = true;
        if (restricts(r, 0) && vb::CLng(r[0]) != type)
            continue;
        if (restricts(r, 1) && vb::CBool(r[1]) != best)
            continue;
        const bool autoUnique = !t[11].isNull() && vb::CLng(t[11]) == SQL_TRUE;
        rs->appendRow({V(name),
                       number(type),
                       optionalNumber(t[2]),
                       part(t[3]),
                       part(t[4]),
                       part(t[5]),
                       V(vb::CLng(t[6]) != SQL_NO_NULLS),
                       V(vb::CLng(t[7]) == SQL_TRUE),
                       optionalNumber(t[8]),
                       V(isUnsigned),
                       V(!t[10].isNull() && vb::CLng(t[10]) == SQL_TRUE),
                       V(autoUnique),
                       part(t[12]),
                       t[13].isNull() ? Null : V(std::int16_t(vb::CLng(t[13]))),
                       t[14].isNull() ? Null : V(std::int16_t(vb::CLng(t[14]))),
                       Null,
                       Null,
                       Null,
                       V(isLongType(sqlType)),
                       V(best),
                       V(sqlType != SQL_VARCHAR && sqlType != SQL_WVARCHAR &&
                         sqlType != SQL_VARBINARY && !isLongType(sqlType))});
    }
    return rs;
}

RowsetPtr OdbcSession::schemaLiterals() {
    auto rs = schemaRowset(adSchemaDBInfoLiterals);
    const QString quote = m_link->quotePrefix;
    const QString catalogSeparator = info(SQL_CATALOG_NAME_SEPARATOR);
    const QString escape = info(SQL_SEARCH_PATTERN_ESCAPE);
    // Empty text means the engine has no such literal, which the rowset shows as Null.
    auto opt = [](const QString &s) { return s.isEmpty() ? Null : V(s); };
    struct Literal {
        const char *name;
        V value;
        V invalid;
        int id;
        SQLUSMALLINT maxInfo;
    };
    // For entries that stand for names, the opening quote is given as the invalid character.
    const V nameInvalid = opt(quote);
    const Literal literals[] = {
        {"CATALOG_NAME", Null, nameInvalid, 2, SQL_MAX_CATALOG_NAME_LEN},
        {"CATALOG_SEPARATOR", opt(catalogSeparator), Null, 3, 0},
        {"COLUMN_ALIAS", Null, nameInvalid, 5, SQL_MAX_COLUMN_NAME_LEN},
        {"COLUMN_NAME", Null, nameInvalid, 6, SQL_MAX_COLUMN_NAME_LEN},
        {"CORRELATION_NAME", Null, nameInvalid, 7, SQL_MAX_TABLE_NAME_LEN},
        {"ESCAPE_PERCENT_PREFIX", opt(escape), Null, 9, 0},
        {"ESCAPE_UNDERSCORE_PREFIX", opt(escape), Null, 10, 0},
        {"INDEX_NAME", Null, nameInvalid, 11, SQL_MAX_INDEX_SIZE},
        {"LIKE_PERCENT", V(QStringLiteral("%")), Null, 12, 0},
        {"LIKE_UNDERSCORE", V(QStringLiteral("_")), Null, 13, 0},
        {"PROCEDURE_NAME", Null, nameInvalid, 14, SQL_MAX_PROCEDURE_NAME_LEN},
        {"QUOTE", opt(quote), Null, 15, 0},
        {"SCHEMA_NAME", Null, nameInvalid, 16, SQL_MAX_SCHEMA_NAME_LEN},
        {"TABLE_NAME", Null, nameInvalid, 17, SQL_MAX_TABLE_NAME_LEN},
        {"USER_NAME", Null, Null, 19, SQL_MAX_USER_NAME_LEN},
        {"VIEW_NAME", Null, nameInvalid, 20, SQL_MAX_TABLE_NAME_LEN},
        {"QUOTE_SUFFIX", opt(m_link->quoteSuffix), Null, 28, 0},
        {"SCHEMA_SEPARATOR", V(QStringLiteral(".")), Null, 27, 0},
    };
    for (const Literal &l : literals) {
        SQLUSMALLINT max = 0;
        // A maxInfo of 0 marks literals that are symbols and not names; they have no length to ask
        // the driver for.
        if (l.maxInfo)
            SQLGetInfoW(m_link->dbc, l.maxInfo, &max, sizeof max, nullptr);
        // An engine without schemas or without a catalog separator still gets the row, marked as
        // not supported, so the list has the same entries for every engine.
        const bool supported = !(QLatin1String(l.name) == QLatin1String("SCHEMA_SEPARATOR") &&
                                 infoNumber(SQL_SCHEMA_USAGE) == 0) &&
                               !(QLatin1String(l.name) == QLatin1String("CATALOG_SEPARATOR") &&
                                 catalogSeparator.isEmpty());
        // The last field is the driver's limit for names. For symbols it is 1 if there is a value
        // and 0 if not: LIKE_PERCENT gives 1, a missing catalog separator gives 0.
        rs->appendRow({V(QString::fromLatin1(l.name)), l.value, l.invalid, Null, number(l.id),
                       V(supported), number(l.maxInfo ? max : (l.value.isNull() ? 0 : 1))});
    }
    return rs;
}

} // namespace ado::odbc
