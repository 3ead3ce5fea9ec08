// The schema rowsets of the SQLite provider, with the standard column names
// and order (callers read some of them by position).
#include "platform/ado/error.h"
#include "platform/ado/memoryrowset.h"
#include "platform/ado/schemalayouts.h"
#include "platform/ado/sqlitesession.h"
#include "platform/ado/sqlitetypes.h"
#include "platform/vb/stringhelpers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace ado::sqlite {

namespace {

using V = vb::Variant;
// Stands in every cell these rowsets have no answer for. It is the Null of the Variant type, not
// the Empty that `restricts` also tests for.
const V Null{vb::Null};

V text(const QString &s) {
    return V(s);
}
// Narrows to 32 bits. The callers pass ordinals, flags, type codes and sizes, and a larger value
// would be cut.
V number(std::int64_t n) {
    return V(std::int32_t(n));
}

// An entry of a restriction array restricts when it is a value.
bool restricts(const std::vector<V> &r, std::size_t i) {
    // An index past the end counts as no restriction, so callers may hand in a short or empty
    // array and still test entries by their fixed position.
    return i < r.size() && !r[i].isEmpty() && !r[i].isMissing() && !r[i].isNull();
}

// An entry that restricts nothing accepts every value. A number is compared by its decimal text,
// so 12 matches the name "12"; letter case is ignored.
bool matches(const std::vector<V> &r, std::size_t i, const QString &value) {
    if (!restricts(r, i))
        return true;
    const QString wanted =
        r[i].isString() ? r[i].stringRef() : QString::number(r[i].numericValue());
    return wanted.compare(value, Qt::CaseInsensitive) == 0;
}

// Catalog and schema restrictions: this engine has neither, so only an
// empty or absent value matches.
bool noCatalogOrSchema(const std::vector<V> &r, std::size_t catalog, std::size_t schema) {
    return matches(r, catalog, QString()) && matches(r, schema, QString());
}

// For a rowset whose columns are spelled out where it is made. The others take theirs from
// schemaRowset.
std::shared_ptr<MemoryRowset> rowsetOf(std::initializer_list<ColumnInfo> columns) {
    return std::make_shared<MemoryRowset>(std::vector<ColumnInfo>(columns));
}

// Anything that does not read as a string, an SQL NULL among them, comes out as a null QString, so
// callers need only test isEmpty().
QString textColumn(sqlite3_stmt *s, int i) {
    const V v = columnValue(s, i, adVarWChar);
    return v.isString() ? v.stringRef() : QString();
}

} // namespace

// The names are gathered in full before they are returned, so callers can run further statements
// for each name without this one still standing open. sqlite_master lists the main database alone,
// not temporary or attached ones. The NOCASE order here becomes the row order of the columns,
// primary key and foreign key rowsets.
std::vector<QString> SqliteSession::objectNames(const QString &type) const {
    Statement s = prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = ?1 ORDER BY name COLLATE NOCASE"));
    bindValue(s.get(), 1, type);
    std::vector<QString> names;
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        names.push_back(textColumn(s.get(), 0));
    return names;
}

// Picks the rowset by its schema number. The connection is tested first, since nearly every branch
// goes on to ask the engine. Catalogs, schemata, literals and keywords are not given the
// restrictions at all, so whatever the caller passes for them has no effect.
RowsetPtr SqliteSession::schema(int schema, const std::vector<vb::Variant> &restrictions) {
    if (!m_database->open())
        raiseProviderError(adErrInvalidConnection, adoErrorText(adErrInvalidConnection));
    switch (schema) {
    case adSchemaCatalogs:
        return schemaCatalogs();
    case adSchemaSchemata:
        return schemaSchemata();
    case adSchemaColumns:
        return schemaColumns(restrictions);
    case adSchemaTables:
        return schemaTables(restrictions);
    case adSchemaViews:
        return schemaViews(restrictions);
    case adSchemaPrimaryKeys:
        return schemaPrimaryKeys(restrictions);
    case adSchemaForeignKeys:
        return schemaForeignKeys(restrictions);
    case adSchemaIndexes:
        return schemaIndexes(restrictions);
    case adSchemaProcedures:
        return schemaProcedures(restrictions);
    case adSchemaProviderTypes:
        return schemaProviderTypes(restrictions);
    case adSchemaDBInfoLiterals:
        return schemaLiterals();
    case adSchemaDBInfoKeywords:
        return schemaKeywords();
    default:
        // The raise leaves the function, so this branch has no value to return.
        raiseProviderError(adErrFeatureNotAvailable,
                           QStringLiteral("Object or provider is not capable of performing "
                                          "requested operation."),
                           QStringLiteral("SQLite"));
    }
}

// Gives the standard columns without a row, as the engine has no catalogs to name. A caller can
// still read the layout.
RowsetPtr SqliteSession::schemaCatalogs() {
    return schemaRowset(adSchemaCatalogs);
}

RowsetPtr SqliteSession::schemaSchemata() {
    return schemaRowset(adSchemaSchemata);
}

// One row for each column: tables first, then views, each group in name order, with the columns in
// their declared order. Entry 2 of the restrictions is the table and entry 3 the column. A catalog
// or schema that cannot match gives an empty rowset with its columns, not an error.
RowsetPtr SqliteSession::schemaColumns(const std::vector<vb::Variant> &r) {
    auto rs = schemaRowset(adSchemaColumns);
    if (!noCatalogOrSchema(r, 0, 1))
        return rs;
    std::vector<QString> tables = objectNames(QStringLiteral("table"));
    for (const QString &v : objectNames(QStringLiteral("view")))
        tables.push_back(v);
    for (const QString &table : tables) {
        // Tested before tableInfo, so that a request for one table does not describe all the
        // others.
        if (!matches(r, 2, table))
            continue;
        const auto info = tableInfo(table);
        if (!info)
            continue;
        for (std::size_t i = 0; i < info->columns.size(); ++i) {
            const TableInfo::Column &c = info->columns[i];
            if (!matches(r, 3, c.name))
                continue;
            const DeclaredType t = parseDeclaredType(c.declaredType);
            // rowidAlias is the index of the column that stands for the row id; a negative value
            // means there is none and so equals no index.
            const bool autoNumber = int(i) == info->rowidAlias;
            // A column of the primary key counts as not nullable even where NOT NULL is not
            // declared. primaryKeyIndex is 0 for columns outside the key.
            const bool nullable = !c.notNull && !autoNumber && c.primaryKeyIndex == 0;
            int flags = 0;
            // The engine hands out the row id, and a view's columns have no storage of their own,
            // so neither is marked as writable.
            if (!autoNumber && !info->isView)
                flags |= DBCOLUMNFLAGS_WRITE;
            if (t.fixed)
                flags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
            if (t.isLong)
                flags |= DBCOLUMNFLAGS_ISLONG;
            if (nullable)
                flags |= DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL;
            const bool isText =
                t.type == adWChar || t.type == adVarWChar || t.type == adLongVarWChar;
            const bool isBinary =
                t.type == adBinary || t.type == adVarBinary || t.type == adLongVarBinary;
            const bool isNumeric = t.precision > 0;
            // The cells go in by position and must keep the order of the adSchemaColumns layout;
            // one added or dropped shifts all that follow. Text gives its length in characters and
            // then in bytes at two a character, so a size of 50 gives 50 and 100. Binary gives the
            // same number twice, and long types give 0 for both.
            rs->appendRow({
                Null,
                Null,
                text(info->name),
                text(c.name),
                Null,
                Null,
                number(std::int64_t(i) + 1),
                V(!c.defaultValue.isNull()),
                c.defaultValue.isNull() ? Null : c.defaultValue,
                number(flags),
                V(nullable),
                number(t.type),
                Null,
                isText || isBinary ? number(t.isLong ? 0 : t.size) : Null,
                isText ? number(t.isLong ? 0 : std::int64_t(t.size) * 2)
                       : (isBinary ? number(t.isLong ? 0 : t.size) : Null),
                isNumeric ? number(t.precision) : Null,
                t.type == adNumeric ? V(std::int16_t(t.scale)) : Null,
                (t.type == adDBTimeStamp || t.type == adDate) ? number(0) : Null,
                Null,
                Null,
                Null,
                Null,
                Null,
                Null,
                Null,
                Null,
                Null,
                Null,
            });
        }
    }
    return rs;
}

namespace {

// The tables rowset of a catalog: the rows are made as they are read from
// the names alone, every column but the name and the type being Null, so
// that ten thousand tables are not held twice.
class TablesRowset : public Rowset {
public:
    // One entry of the catalog, held without the Null cells around it. The type is an index: 0 for
    // a system table, 1 for a table, 2 for a view. The same number picks the text in `fill` and in
    // `typeNames`, and it also decides the sort order.
    struct Name {
        QString name;
        int type;
    };
    // The names must come filtered and sorted: their order here is the order of the rows, and
    // their places become the keys.
    TablesRowset(std::vector<ColumnInfo> columns, std::vector<Name> names)
        : m_columns(std::move(columns)), m_names(std::move(names)) {}

    const std::vector<ColumnInfo> &columns() const override { return m_columns; }
    // The key is the row's place counted from 1. It stays valid for the rowset's life because
    // m_names is not changed after construction.
    KeyKind keyKind() const override { return KeyKind::Integer; }
    // Goes forward only, and keeps returning false once the names run out, leaving the row as it
    // was. The key may be null when the caller wants the values alone.
    bool nextRow(Row &row, RowKey *key) override {
        if (m_next >= m_names.size())
            return false;
        fill(m_next, row);
        if (key)
            *key = RowKey{std::int64_t(m_next) + 1, {}};
        ++m_next;
        return true;
    }
    // Turns a key from nextRow back into an index, so key 1 reads the first name. It does not move
    // m_next, so rows can be read by key in the middle of a forward reading.
    bool readRow(const RowKey &key, Row &row) override {
        // Zero needs the first test: it would pass the comparison with the size and then index one
        // before the first name.
        if (key.id < 1 || std::size_t(key.id) > m_names.size())
            return false;
        fill(std::size_t(key.id - 1), row);
        return true;
    }

private:
    void fill(std::size_t at, Row &row) const {
        // The type comes as its place in this list, so that every row shares
        // one text for it.
        static const V types[] = {text(QStringLiteral("SYSTEM TABLE")),
                                  text(QStringLiteral("TABLE")), text(QStringLiteral("VIEW"))};
        // Overwrites every cell, so a Row the caller uses again keeps nothing of its former
        // values.
        row.assign(m_columns.size(), Null);
        // Cells 2 and 3 are the table's name and type in the layout, the same positions the
        // restrictions use for them.
        row[2] = V(m_names[at].name);
        row[3] = types[m_names[at].type];
    }

    std::vector<ColumnInfo> m_columns;
    std::vector<Name> m_names;
    std::size_t m_next = 0;
};

} // namespace

// Reads the names, filters them by name (entry 2) and type (entry 3), sorts them and hands them to
// a TablesRowset. The layout rowset serves only for its columns, or as the empty result when a
// catalog or schema is asked for.
RowsetPtr SqliteSession::schemaTables(const std::vector<vb::Variant> &r) {
    auto layout = schemaRowset(adSchemaTables);
    if (!noCatalogOrSchema(r, 0, 1))
        return layout;
    // The order must stay that of `types` in TablesRowset::fill, as one index serves both: here
    // for the restriction, there for the cell.
    static const QString typeNames[] = {QStringLiteral("SYSTEM TABLE"), QStringLiteral("TABLE"),
                                        QStringLiteral("VIEW")};
    // The engine's catalog is read as it lies and ordered here: a schema of
    // ten thousand tables costs the engine's own scan, not its sorter too.
    using Name = TablesRowset::Name;
    std::vector<Name> names;
    // The engine hands out every entry as it is; the type is told from its
    // text here, which costs less a row than a condition the engine evaluates.
    Statement s = prepare(QStringLiteral("SELECT type, name FROM sqlite_master"));
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        // The text belongs to the statement and is gone after the next step, so it is compared in
        // place and not kept. It can be null, hence the tests of `kind`. Indexes and triggers are
        // passed over.
        const auto *kind = reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0));
        const bool view = kind && std::strcmp(kind, "view") == 0;
        if (!view && !(kind && std::strcmp(kind, "table") == 0))
            continue;
        const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 1));
        // Asked for after the text, so that the length is that of the UTF-8 form just fetched.
        const int bytes = sqlite3_column_bytes(s.get(), 1);
        // The engine keeps the names that begin so, in any case of the ASCII
        // letters, for its own tables.
        const bool system = bytes >= 7 && sqlite3_strnicmp(utf8, "sqlite_", 7) == 0;
        // With 0, 1 and 2 in this order, sorting by the number puts system tables first, then
        // tables, then views.
        const int type = view ? 2 : system ? 0 : 1;
        QString name = QString::fromUtf8(utf8, bytes);
        // Both tests use the name before it is moved into the list.
        if (matches(r, 2, name) && matches(r, 3, typeNames[type]))
            names.push_back({std::move(name), type});
    }
    // By type, then by name as the engine's NOCASE collation orders them:
    // ASCII letters without regard to case, every other character as it is.
    const auto less = [](const Name &a, const Name &b) {
        if (a.type != b.type)
            return a.type < b.type;
        return vb::compareAsciiFolded(a.name, b.name, Qt::CaseSensitive) < 0;
    };
    // Names that already lie in order cost one pass of comparisons, without the sort and its
    // working memory.
    if (!std::is_sorted(names.begin(), names.end(), less))
        std::stable_sort(names.begin(), names.end(), less);
    // The columns are copied, as the layout rowset ends with this function; the names are moved.
    return std::make_shared<TablesRowset>(layout->columns(), std::move(names));
}

// One row for each view, with its query cut out of the stored CREATE statement. Entry 2 of the
// restrictions is the view's name.
RowsetPtr SqliteSession::schemaViews(const std::vector<vb::Variant> &r) {
    auto rs = schemaRowset(adSchemaViews);
    if (!noCatalogOrSchema(r, 0, 1))
        return rs;
    Statement s = prepare(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = "
                                         "'view' ORDER BY name COLLATE NOCASE"));
    // The definition is the query after "CREATE VIEW name [(columns)] AS".
    static const QRegularExpression head(
        QStringLiteral(
            "^\\s*CREATE\\s+(?:TEMP\\s+|TEMPORARY\\s+)?VIEW\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?"
            "(?:\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]|`[^`]*`|[^\\s(]+)\\s*(?:\\([^)]*\\)\\s*)?AS\\s+"),
        QRegularExpression::CaseInsensitiveOption);
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        const QString name = textColumn(s.get(), 0);
        if (!matches(r, 2, name))
            continue;
        QString sql = textColumn(s.get(), 1);
        // For "CREATE VIEW v (a, b) AS SELECT 1" the match ends after "AS ", which leaves "SELECT
        // 1". A text the pattern does not fit, such as one with a comment before the name, is
        // given whole.
        const auto m = head.match(sql);
        if (m.hasMatch())
            sql = sql.mid(m.capturedEnd());
        rs->appendRow({Null, Null, text(name), text(sql), V(false), V(false), Null, Null, Null});
    }
    return rs;
}

// One row for each key column, in the order of the key and not of the table, numbered from 1.
// Tables without a primary key give no row.
RowsetPtr SqliteSession::schemaPrimaryKeys(const std::vector<vb::Variant> &r) {
    auto rs = schemaRowset(adSchemaPrimaryKeys);
    if (!noCatalogOrSchema(r, 0, 1))
        return rs;
    for (const QString &table : objectNames(QStringLiteral("table"))) {
        if (!matches(r, 2, table))
            continue;
        const auto info = tableInfo(table);
        // The test of `info` stands in the loop condition, so a table that cannot be described is
        // passed over. The fixed name "PrimaryKey" is also what schemaIndexes and
        // schemaForeignKeys report, so rows of the three can be matched by it.
        for (std::size_t i = 0; info && i < info->primaryKey.size(); ++i)
            rs->appendRow({Null, Null, text(info->name), text(info->primaryKey[i]), Null, Null,
                           number(std::int64_t(i) + 1), text(QStringLiteral("PrimaryKey"))});
    }
    return rs;
}

// Entries 0 to 2 of the restrictions name the referenced table and entries 3 to 5 the referring
// one. The engine lists references from the referring table only, so the loop goes over those
// tables, and the referenced one is tested once each row is read.
RowsetPtr SqliteSession::schemaForeignKeys(const std::vector<vb::Variant> &r) {
    auto rs = schemaRowset(adSchemaForeignKeys);
    if (!noCatalogOrSchema(r, 0, 1) || !noCatalogOrSchema(r, 3, 4))
        return rs;
    for (const QString &table : objectNames(QStringLiteral("table"))) {
        if (!matches(r, 5, table))
            continue;
        Statement s = prepare(
            QStringLiteral("SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete FROM "
                           "pragma_foreign_key_list(?1) ORDER BY id, seq"));
        bindValue(s.get(), 1, table);
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            const int id = sqlite3_column_int(s.get(), 0);
            const int seq = sqlite3_column_int(s.get(), 1);
            QString parent = textColumn(s.get(), 2);
            const QString from = textColumn(s.get(), 3);
            QString to = textColumn(s.get(), 4);
            // A reference may name a table that does not exist. Its name then stays as written,
            // and a missing column name stays empty and is given as Null below.
            const auto parentInfo = tableInfo(parent);
            if (parentInfo) {
                parent = parentInfo->name;
                // A reference without columns means the parent's primary key.
                if (to.isEmpty() && std::size_t(seq) < parentInfo->primaryKey.size())
                    to = parentInfo->primaryKey[std::size_t(seq)];
            }
            if (!matches(r, 2, parent))
                continue;
            // Columns of one reference share a name: both rows of a two-column reference with id 0
            // in Orders are FK_Orders_0, with ordinals 1 and 2. Giving both texts to a single arg
            // call keeps a "%2" inside a table name from being replaced.
            rs->appendRow({Null, Null, text(parent), to.isEmpty() ? Null : text(to), Null, Null,
                           Null, Null, text(table), text(from), Null, Null, number(seq + 1),
                           text(textColumn(s.get(), 5)), text(textColumn(s.get(), 6)),
                           text(QStringLiteral("PrimaryKey")),
                           text(QStringLiteral("FK_%1_%2").arg(table, QString::number(id))),
                           V(std::int16_t(3))});
        }
    }
    return rs;
}

// Works in three passes: the index columns of the matching tables are collected, sorted across all
// tables, and then filtered by index name and type as the rows are made.
RowsetPtr SqliteSession::schemaIndexes(const std::vector<vb::Variant> &r) {
    auto rs = schemaRowset(adSchemaIndexes);
    if (!noCatalogOrSchema(r, 0, 1))
        return rs;
    // One column of one index, so an index on two columns makes two entries. The ordinal counts
    // from 1.
    struct Entry {
        QString table, index, column;
        bool primary, unique, descending;
        int ordinal;
    };
    std::vector<Entry> entries;
    for (const QString &table : objectNames(QStringLiteral("table"))) {
        if (!matches(r, 4, table))
            continue;
        const auto info = tableInfo(table);
        if (!info)
            continue;
        // The engine lists no index for a row id column, so its entry is made by hand: unique,
        // ascending, with a single column.
        if (info->rowidAlias >= 0) // the row id itself is the primary key's index
            entries.push_back({info->name, QStringLiteral("PrimaryKey"),
                               info->columns[std::size_t(info->rowidAlias)].name, true, true, false,
                               1});
        Statement list =
            prepare(QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?1)"));
        bindValue(list.get(), 1, info->name);
        while (sqlite3_step(list.get()) == SQLITE_ROW) {
            const QString index = textColumn(list.get(), 0);
            const bool unique = sqlite3_column_int(list.get(), 1) != 0;
            // Origin "pk" marks the index the engine made for a declared primary key. Its
            // generated name is replaced by "PrimaryKey" below, in line with the row id case.
            const bool primary = textColumn(list.get(), 2) == QLatin1String("pk");
            // index_xinfo also lists columns the index merely carries, such as the row id; key = 1
            // leaves only those it is ordered by. An indexed expression has no column name and
            // comes out with an empty one.
            Statement cols = prepare(QStringLiteral(
                "SELECT seqno, name, \"desc\" FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER "
                "BY seqno"));
            bindValue(cols.get(), 1, index);
            while (sqlite3_step(cols.get()) == SQLITE_ROW)
                entries.push_back({info->name, primary ? QStringLiteral("PrimaryKey") : index,
                                   textColumn(cols.get(), 1), primary, unique,
                                   sqlite3_column_int(cols.get(), 2) != 0,
                                   sqlite3_column_int(cols.get(), 0) + 1});
        }
    }
    // Unique indexes first, then by name and column position.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.unique != b.unique)
            return a.unique;
        // Within each group the table counts before the index name. This keeps the many indexes
        // called "PrimaryKey" apart, so that the columns of one are not mixed with those of
        // another.
        if (a.table.compare(b.table, Qt::CaseInsensitive) != 0)
            return a.table.compare(b.table, Qt::CaseInsensitive) < 0;
        if (a.index != b.index)
            return a.index.compare(b.index, Qt::CaseInsensitive) < 0;
        // Puts the columns of one index in key order, which a reader of several rows relies on to
        // rebuild the key.
        return a.ordinal < b.ordinal;
    });
    for (const Entry &e : entries) {
        // Every row reports index type 1, so a restriction to any other type leaves the rowset
        // empty.
        if (!matches(r, 2, e.index) || (restricts(r, 3) && r[3].numericValue() != 1))
            continue;
        // The order is that of the adSchemaIndexes layout. The collation cell near the end is 1
        // for ascending and 2 for descending.
        rs->appendRow({Null,
                       Null,
                       text(e.table),
                       Null,
                       Null,
                       text(e.index),
                       V(e.primary),
                       V(e.unique),
                       V(false),
                       number(1),
                       number(100),
                       Null,
                       number(0),
                       V(false),
                       V(true),
                       number(4),
                       number(e.ordinal),
                       text(e.column),
                       Null,
                       Null,
                       V(std::int16_t(e.descending ? 2 : 1)),
                       Null,
                       Null,
                       Null,
                       V(true)});
    }
    return rs;
}

RowsetPtr SqliteSession::schemaProcedures(const std::vector<vb::Variant> &) {
    // The engine keeps no procedures.
    return schemaRowset(adSchemaProcedures);
}

namespace {

// One row of the type table below, which fills the fields by position. Several flags stand side by
// side, so a field put in between would shift the values after it without the compiler objecting.
struct ProviderType {
    const char *name;
    DataTypeEnum type;
    // For the integer types this is the number of decimal digits, such as 5 for SMALLINT and 10
    // for INTEGER.
    std::int32_t size;
    // What a literal of the type is enclosed in, such as X' and ' for binary values; null where it
    // is written bare.
    const char *prefix;
    const char *suffix;
    // What may be given in brackets after the type name, or null when the type takes nothing.
    const char *createParams;
    bool caseSensitive;
    bool isUnsigned;
    bool fixedPrecScale;
    bool autoUnique;
    bool isLong;
    // Tells apart names that share a type: NUMERIC and DECIMAL are both adNumeric, and only
    // NUMERIC is marked.
    bool bestMatch;
    bool fixedLength;
};

// The type names this engine understands, with what each stands for.
const ProviderType providerTypes[] = {
    {"INTEGER", adInteger, 10, nullptr, nullptr, nullptr, false, false, false, true, false, true,
     true},
    {"SMALLINT", adSmallInt, 5, nullptr, nullptr, nullptr, false, false, false, false, false, true,
     true},
    {"TINYINT", adUnsignedTinyInt, 3, nullptr, nullptr, nullptr, false, true, false, false, false,
     true, true},
    {"BIGINT", adBigInt, 19, nullptr, nullptr, nullptr, false, false, false, false, false, true,
     true},
    {"BOOLEAN", adBoolean, 1, nullptr, nullptr, nullptr, false, false, false, false, false, true,
     true},
    {"REAL", adSingle, 7, nullptr, nullptr, nullptr, false, false, false, false, false, true, true},
    {"DOUBLE", adDouble, 15, nullptr, nullptr, nullptr, false, false, false, false, false, true,
     true},
    {"MONEY", adCurrency, 19, nullptr, nullptr, nullptr, false, false, true, false, false, true,
     true},
    {"NUMERIC", adNumeric, 38, nullptr, nullptr, "precision,scale", false, false, false, false,
     false, true, true},
    {"DECIMAL", adNumeric, 38, nullptr, nullptr, "precision,scale", false, false, false, false,
     false, false, true},
    {"DATE", adDBDate, 10, "'", "'", nullptr, false, false, false, false, false, true, true},
    {"TIME", adDBTime, 8, "'", "'", nullptr, false, false, false, false, false, true, true},
    {"DATETIME", adDBTimeStamp, 23, "'", "'", nullptr, false, false, false, false, false, true,
     true},
    {"CHAR", adWChar, 255, "'", "'", "max length", true, false, false, false, false, true, true},
    {"VARCHAR", adVarWChar, 255, "'", "'", "max length", true, false, false, false, false, true,
     false},
    {"TEXT", adLongVarWChar, 1073741823, "'", "'", nullptr, true, false, false, false, true, true,
     false},
    {"VARBINARY", adVarBinary, 255, "X'", "'", "max length", false, false, false, false, false,
     true, false},
    {"BLOB", adLongVarBinary, 1073741823, "X'", "'", nullptr, false, false, false, false, true,
     true, false},
    {"GUID", adGUID, 16, "'", "'", nullptr, false, false, false, false, false, true, true},
};

// Keeps "nothing given" (Null) distinct from an empty text. The tables it serves hold plain ASCII,
// so Latin-1 reads them exactly.
V optionalText(const char *t) {
    return t ? V(QString::fromLatin1(t)) : V(vb::Null);
}

} // namespace

// Entry 0 of the restrictions is the type number and entry 1 the best match flag. Asking for
// adNumeric gives NUMERIC and DECIMAL; asking for the best match as well leaves NUMERIC.
RowsetPtr SqliteSession::schemaProviderTypes(const std::vector<vb::Variant> &r) {
    auto rs = schemaRowset(adSchemaProviderTypes);
    for (const ProviderType &t : providerTypes) {
        if (restricts(r, 0) && int(r[0].numericValue()) != t.type)
            continue;
        // Any number but zero counts as true, so 1 and -1 ask for the same rows.
        if (restricts(r, 1) && (r[1].numericValue() != 0) != t.bestMatch)
            continue;
        // Only adNumeric has a choice of scale, given below as the range 0 to 38; the other types
        // leave both cells Null.
        const bool scaled = t.type == adNumeric;
        rs->appendRow({text(QString::fromLatin1(t.name)),
                       number(t.type),
                       number(t.size),
                       optionalText(t.prefix),
                       optionalText(t.suffix),
                       optionalText(t.createParams),
                       V(true),
                       V(t.caseSensitive),
                       number(4),
                       V(t.isUnsigned),
                       V(t.fixedPrecScale),
                       V(t.autoUnique),
                       Null,
                       scaled ? V(std::int16_t(0)) : Null,
                       scaled ? V(std::int16_t(38)) : Null,
                       Null,
                       Null,
                       Null,
                       V(t.isLong),
                       V(t.bestMatch),
                       V(t.fixedLength)});
    }
    return rs;
}

RowsetPtr SqliteSession::schemaLiterals() {
    auto rs = schemaRowset(adSchemaDBInfoLiterals);
    // A null value means that the literal has no fixed text, as for names, and its maxLength is
    // then 0. `invalid` holds the characters that may not appear in it as they are.
    struct Literal {
        const char *name;
        const char *value;
        const char *invalid;
        const char *invalidStart;
        int id;
        int maxLength;
    };
    // Quoted names may hold any character but the terminating quote, which
    // is doubled inside them.
    const Literal literals[] = {
        {"BINARY_LITERAL", nullptr, nullptr, nullptr, 1, 0},
        {"CHAR_LITERAL", nullptr, nullptr, nullptr, 4, 0},
        {"COLUMN_ALIAS", nullptr, "\"", nullptr, 5, 0},
        {"COLUMN_NAME", nullptr, "\"", nullptr, 6, 0},
        {"CORRELATION_NAME", nullptr, "\"", nullptr, 7, 0},
        {"ESCAPE_PERCENT_PREFIX", "\\", nullptr, nullptr, 9, 1},
        {"ESCAPE_UNDERSCORE_PREFIX", "\\", nullptr, nullptr, 10, 1},
        {"INDEX_NAME", nullptr, "\"", nullptr, 11, 0},
        {"LIKE_PERCENT", "%", nullptr, nullptr, 12, 1},
        {"LIKE_UNDERSCORE", "_", nullptr, nullptr, 13, 1},
        {"QUOTE", "\"", nullptr, nullptr, 15, 1},
        {"TABLE_NAME", nullptr, "\"", nullptr, 17, 0},
        {"TEXT_COMMAND", nullptr, nullptr, nullptr, 18, 0},
        {"VIEW_NAME", nullptr, "\"", nullptr, 20, 0},
        {"QUOTE_SUFFIX", "\"", nullptr, nullptr, 28, 1},
        {"ESCAPE_PERCENT_SUFFIX", nullptr, nullptr, nullptr, 29, 0},
        {"ESCAPE_UNDERSCORE_SUFFIX", nullptr, nullptr, nullptr, 30, 0},
    };
    for (const Literal &l : literals)
        rs->appendRow({text(QString::fromLatin1(l.name)), optionalText(l.value),
                       optionalText(l.invalid), optionalText(l.invalidStart), number(l.id), V(true),
                       number(l.maxLength)});
    return rs;
}

// The words come from the SQLite library the program runs with, so the list follows that library
// and needs no upkeep here.
RowsetPtr SqliteSession::schemaKeywords() {
    auto rs = rowsetOf({column(QStringLiteral("Keyword"), adVarWChar, 128)});
    const int count = sqlite3_keyword_count();
    for (int i = 0; i < count; ++i) {
        const char *name = nullptr;
        int length = 0;
        // The engine's text does not end in a zero byte, so the length must be used to build the
        // string.
        if (sqlite3_keyword_name(i, &name, &length) == SQLITE_OK)
            rs->appendRow({text(QString::fromLatin1(name, length))});
    }
    return rs;
}

} // namespace ado::sqlite
