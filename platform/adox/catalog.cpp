/*
 * Reads a database's structure into tables, columns, indexes, keys, views and procedures, and
 * turns changes to these objects into DDL for the connected engine. A new connection drops the
 * cached collections, and each is loaded from schema rowsets when next asked for. Statements are
 * patterns of the engine's dialect, filled by DdlWriter and sent through run(); on SQLite many
 * column and key changes go to SqliteRebuild instead, with the full list of columns and keys the
 * table is to have. beginChanges() comes before commitChanges() or rollbackChanges(), as it notes
 * whether foreign keys have to be switched on again.
 */
#include "platform/adox/catalog.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/sqliteprovider.h"
#include "platform/adox/adoxconstants.h"
#include "platform/adox/ddlwriter.h"
#include "platform/adox/sqliterebuild.h"

#include <QRegularExpression>

#include <map>

namespace adox {

using V = vb::Variant;
using ado::Row;

namespace {

// Passed in a list of schema restrictions where no value is given, to keep the later ones in their
// places.
const V Empty;

// Null and Empty both give an empty text, so a column the rowset lacks and a NULL in it look the
// same to the loaders.
QString text(const V &v) {
    return v.isEmpty() || v.isNull() ? QString() : vb::CStr(v);
}

// The way back from text(): a name that is empty goes out as an Empty value and not as a text of
// length zero.
V orEmpty(const QString &s) {
    return s.isEmpty() ? V() : V(s);
}

// Null and Empty count as 0, so a length, precision or flag the engine does not report is loaded
// as 0.
int number(const V &v) {
    return v.isEmpty() || v.isNull() ? 0 : vb::CLng(v);
}

// Rules come as words and are matched in any case: "cascade" gives adRICascade. Whatever is none
// of the three words, such as "NO ACTION", "RESTRICT" or a missing value, gives adRINone.
int ruleOf(const V &v) {
    const QString t = text(v).toUpper();
    if (t == QLatin1String("CASCADE"))
        return adRICascade;
    if (t == QLatin1String("SET NULL"))
        return adRISetNull;
    if (t == QLatin1String("SET DEFAULT"))
        return adRISetDefault;
    return adRINone;
}

// Goes through the columns in order and ignores case; -1 means the rowset has no such column,
// which NamedRow turns into an Empty value.
int columnIndex(const std::vector<ado::ColumnInfo> &columns, const char *name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A row read by column names.
struct NamedRow {
    // Both members are references: a NamedRow must not outlive the row and the column list it was
    // made from.
    const Row &row;
    const std::vector<ado::ColumnInfo> &columns;
    V operator[](const char *name) const {
        const int i = columnIndex(columns, name);
        return i < 0 ? V() : row[std::size_t(i)];
    }
};

// The caller passes the engine's rule for case: with a case-sensitive rule "Id" does not match
// "id", with the other it does.
bool mentions(const Columns &columns, const QString &column, Qt::CaseSensitivity sensitivity) {
    for (const ColumnPtr &c : columns)
        if (c->Name().compare(column, sensitivity) == 0)
            return true;
    return false;
}

} // namespace

// The loaders call shared_from_this(), which needs an owning shared_ptr, so a catalog is handed
// out in one from the start.
CatalogPtr Catalog::create() {
    return CatalogPtr(new Catalog);
}

Catalog::~Catalog() = default;

// Takes a Connection object, or a connection string that is opened here. Whatever can raise comes
// before the first member is changed, so after a failure the catalog still has its former
// connection and collections.
void Catalog::setActiveConnection(const V &connection) {
    ado::ConnectionPtr c;
    if (connection.isObject()) {
        c = connection.objectAs<ado::Connection>();
        if (!c)
            ado::raiseAdoError(ado::adErrInvalidArgument);
    } else {
        c = std::make_shared<ado::Connection>();
        c->Open(vb::CStr(connection));
    }
    c->session(); // raises when closed
    m_connection = std::move(c);
    // All of these were worked out from the former connection. Each is made again when it is next
    // asked for.
    m_dialect = nullptr;
    m_tableCase.reset();
    m_tables.reset();
    m_views.reset();
    m_procedures.reset();
}

// Goes on only when the string names the SQLite provider; one that is not found raises the same
// error as another engine. The database is made first and then opened with the same string, which
// leaves the catalog connected to it.
ado::ConnectionPtr Catalog::Create(const QString &connectionString) {
    const ado::ConnectionString options(connectionString);
    const ado::ProviderPtr provider = ado::findProvider(options.value(QStringLiteral("Provider")));
    if (!provider || provider->name().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        ado::raiseAdoError(ado::adErrFeatureNotAvailable,
                           QStringLiteral("Only file databases can be created here."));
    ado::SqliteProvider::createDatabase(options.value(QStringLiteral("Data Source")));
    setActiveConnection(V(connectionString));
    return m_connection;
}

// The state is looked at on each call, as the connection is shared and may be closed from outside
// after it was set. Callers get an open connection or adErrObjectClosed.
ado::ConnectionPtr Catalog::connection() const {
    if (!m_connection || m_connection->State() != ado::adStateOpen)
        ado::raiseAdoError(ado::adErrObjectClosed);
    return m_connection;
}

// Chosen on first use from the provider and the "DBMS Name" property, then kept until another
// connection is set. Without that property the name stays empty and the provider alone is left to
// choose by. The const_cast lets const methods fill this cache.
const DdlDialect &Catalog::dialect() const {
    if (!m_dialect) {
        const ado::ConnectionPtr c = connection();
        QString dbms;
        if (const ado::PropertyPtr p = c->Properties()->find(QStringLiteral("DBMS Name")))
            dbms = text(p->Value());
        const_cast<Catalog *>(this)->m_dialect = &ddlDialectFor(c->Provider(), dbms);
    }
    return *m_dialect;
}

// Tells whether names that differ only in case are different names. PostgreSQL and Oracle say yes
// for every kind of name and the other engines no, except for MariaDB's tables, where a setting of
// the server decides; that answer is asked for once and kept in m_tableCase.
Qt::CaseSensitivity Catalog::nameCase(NameKind kind) const {
    const QLatin1String key(dialect().key);
    if (key == QLatin1String("PostgreSQL") || key == QLatin1String("Oracle"))
        return Qt::CaseSensitive;
    if (key != QLatin1String("MariaDB") || kind != NameKind::Table)
        return Qt::CaseInsensitive;
    if (!m_tableCase) {
        // 0: names are kept and compared as written (the files of the
        // tables are named so); 1 and 2: compared in lower case.
        m_tableCase = Qt::CaseSensitive;
        // An answer is stored already, so a query that fails is not sent again on later calls.
        try {
            const std::vector<Row> rows = query(QStringLiteral("SELECT @@lower_case_table_names"));
            if (!rows.empty() && !rows.front().empty() && number(rows.front()[0]) != 0)
                m_tableCase = Qt::CaseInsensitive;
        } catch (...) {
            // An engine that cannot say keeps the names apart.
        }
    }
    return *m_tableCase;
}

DdlWriter Catalog::writer() const {
    return DdlWriter(dialect());
}

// The first call after a change of connection may raise, as the dialect is worked out from an open
// connection.
bool Catalog::isSqlite() const {
    return qstrcmp(dialect().key, "SQLite") == 0;
}

// Callers write no return after this: they count on raiseAdoError() raising.
void Catalog::notSupported(const QString &what) const {
    ado::raiseAdoError(ado::adErrFeatureNotAvailable,
                       QStringLiteral("%1 is not possible with this provider.").arg(what));
}

// Copies all rows out inside the connection's call(), so callers hold no rowset and can send
// further statements while they go through the result. The column list is filled when a pointer is
// given; NamedRow needs it to find values by name.
std::vector<Row> Catalog::schemaRows(int schema, const std::vector<V> &restrictions,
                                     std::vector<ado::ColumnInfo> *columns) {
    const ado::ConnectionPtr c = connection();
    return c->call([&] {
        ado::RowsetPtr rowset = c->session().schema(schema, restrictions);
        if (columns)
            *columns = rowset->columns();
        std::vector<Row> rows;
        Row row;
        while (rowset->nextRow(row, nullptr))
            rows.push_back(row);
        return rows;
    });
}

// For statements whose result nobody reads. It goes through the connection's Execute, where
// query() uses the session itself.
void Catalog::run(const QString &sql, const std::vector<V> &parameters) {
    connection()->Execute(sql, parameters);
}

std::vector<Row> Catalog::query(const QString &sql, const std::vector<V> &parameters) const {
    // A fetch thread of a table window may be reading on this connection:
    // the handle is used inside the gate only, the rows read to the end.
    const ado::ConnectionPtr c = connection();
    return c->call([&] {
        ado::CommandRequest request;
        request.text = sql;
        request.parameters = parameters;
        std::int64_t affected = 0;
        std::vector<Row> rows;
        // A statement that gives no rowset ends as an empty list, the same as one that finds no
        // rows. The rowset is closed before call() is left.
        if (ado::RowsetPtr rs = c->session().execute(request, affected)) {
            Row row;
            while (rs->nextRow(row, nullptr))
                rows.push_back(row);
            rs->close();
        }
        return rows;
    });
}

// Returns false when the dialect has no transactional DDL; then nothing was opened that
// commitChanges() or rollbackChanges() could end. On true the caller has to finish with one of
// these two.
bool Catalog::beginChanges() {
    if (!dialect().transactionalDdl)
        return false;
    const ado::ConnectionPtr c = connection();
    m_foreignKeysHeld = false;
    if (isSqlite() && c->transactionLevel() == 0) {
        const std::vector<Row> on = query(QStringLiteral("PRAGMA foreign_keys"));
        // The setting is read first, so that a connection that ran without enforcement is not
        // given it afterwards: on 1 it is switched off and m_foreignKeysHeld set, on 0 both stay
        // as they are.
        if (!on.empty() && !on.front().empty() && number(on.front()[0]) != 0) {
            run(QStringLiteral("PRAGMA foreign_keys = OFF"));
            m_foreignKeysHeld = true;
        }
    }
    try {
        c->BeginTrans();
    } catch (...) {
        // No transaction was opened, so neither commitChanges() nor rollbackChanges() will follow
        // to switch enforcement on again.
        enforceForeignKeysAgain();
        throw;
    }
    return true;
}

void Catalog::commitChanges(const Table &table) {
    const ado::ConnectionPtr c = connection();
    if (m_foreignKeysHeld &&
        !query(QStringLiteral("SELECT * FROM pragma_foreign_key_check(?)"), {V(table.Name())})
             .empty())
        c->call([&] {
            ado::raiseProviderError(
                ado::hr::DB_E_INTEGRITYVIOLATION,
                QStringLiteral("The rows of '%1' do not meet its foreign keys.").arg(table.Name()),
                QStringLiteral("SQLite"), 0, QStringLiteral("23000"));
        });
    c->CommitTrans();
    enforceForeignKeysAgain();
}

void Catalog::rollbackChanges() {
    try {
        // The error of a failed rollback still reaches the caller, after the flag has been dealt
        // with.
        connection()->RollbackTrans();
    } catch (...) {
        enforceForeignKeysAgain();
        throw;
    }
    enforceForeignKeysAgain();
}

void Catalog::enforceForeignKeysAgain() {
    if (!m_foreignKeysHeld)
        return;
    // Cleared before the statement runs, so that a second call does nothing, also when this one
    // fails.
    m_foreignKeysHeld = false;
    run(QStringLiteral("PRAGMA foreign_keys = ON"));
}

QString Catalog::qualified(const Table &table) const {
    return writer().qualified(table.schemaName(), table.Name());
}

// The collection is filled first and stored in m_tables last, so a load that raises leaves no
// half-filled cache and the next call starts over.
TablesPtr Catalog::Tables() {
    if (!m_tables) {
        auto tables =
            std::make_shared<adox::Tables>(std::static_pointer_cast<Catalog>(shared_from_this()));
        // Set before loading, so that names are compared by the engine's rule from the first table
        // on.
        tables->setCaseSensitivity(nameCase(NameKind::Table));
        loadTables(*tables);
        m_tables = tables;
    }
    return m_tables;
}

// Loaded aside and stored last, as in Tables(); Procedures() does the same.
ViewsPtr Catalog::Views() {
    if (!m_views) {
        auto views =
            std::make_shared<adox::Views>(std::static_pointer_cast<Catalog>(shared_from_this()));
        loadViews(*views);
        m_views = views;
    }
    return m_views;
}

ProceduresPtr Catalog::Procedures() {
    if (!m_procedures) {
        auto procedures = std::make_shared<adox::Procedures>(
            std::static_pointer_cast<Catalog>(shared_from_this()));
        loadProcedures(*procedures);
        m_procedures = procedures;
    }
    return m_procedures;
}

void Catalog::loadTables(adox::Tables &tables) {
    std::vector<ado::ColumnInfo> columns;
    // The tables of the current database, where the engine has several.
    const std::vector<Row> rows =
        schemaRows(ado::adSchemaTables, {orEmpty(connection()->DefaultDatabase())}, &columns);
    // Emptied only after the rows have been read, so an error in reading them leaves the old
    // entries in place.
    tables.clear();
    const auto self = std::static_pointer_cast<Catalog>(shared_from_this());
    for (const Row &row : rows) {
        const NamedRow r{row, columns};
        const QString type = text(r["TABLE_TYPE"]);
        const TablePtr table = Table::create();
        table->setName(text(r["TABLE_NAME"]));
        // Name, catalog and schema are set before reload(), as loadTable() restricts its rowsets
        // by these three.
        table->attachTo(self, text(r["TABLE_CATALOG"]), text(r["TABLE_SCHEMA"]), type);
        table->reload();
        tables.add(table);
    }
}

// Adds to the table's collections without emptying them, so they are expected to be empty on
// entry; an index found there already would get its columns a second time. The table must be owned
// by a shared_ptr, as each column is attached to it through one.
void Catalog::loadTable(Table &table) {
    const V catalogName = orEmpty(table.catalogName()), schemaName = orEmpty(table.schemaName()),
            name(table.Name());
    const TablePtr self = std::static_pointer_cast<Table>(table.shared_from_this());

    // Columns in their order.
    std::vector<ado::ColumnInfo> info;
    std::vector<Row> rows =
        schemaRows(ado::adSchemaColumns, {catalogName, schemaName, name}, &info);
    std::sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        return number(NamedRow{a, info}["ORDINAL_POSITION"]) <
               number(NamedRow{b, info}["ORDINAL_POSITION"]);
    });
    // The type each column was declared with, as the engine writes it: what
    // a change of another property writes again, so that the type stays.
    std::map<QString, QString> declared;
    for (const auto &[column, type] :
         declaredTypes(table.catalogName(), table.schemaName(), table.Name()))
        declared[column.toLower()] = type;
    for (const Row &row : rows) {
        const NamedRow r{row, info};
        auto column = std::make_shared<Column>();
        const int flags = number(r["COLUMN_FLAGS"]);
        // The mask 0x1C keeps the bits 0x10, 0x08 and 0x04, and of these 0x10 alone may be set, as
        // 0x04 and 0x08 mark a column that can be written. Flags 0x10 and 0x30 give true, 0x14 and
        // 0x18 give false, and so does 0.
        const bool autoNumber = (flags & 0x1C) == 0x10; // fixed, and written by the engine only
        const int type = number(r["DATA_TYPE"]);
        // A length is kept for text and binary types alone; for others the reported one is passed
        // over and the size loaded as 0.
        const bool textual = type == ado::adChar || type == ado::adWChar ||
                             type == ado::adVarChar || type == ado::adVarWChar ||
                             type == ado::adBinary || type == ado::adVarBinary;
        column->load(text(r["COLUMN_NAME"]), ado::DataTypeEnum(type),
                     textual ? number(r["CHARACTER_MAXIMUM_LENGTH"]) : 0,
                     number(r["NUMERIC_PRECISION"]), number(r["NUMERIC_SCALE"]),
                     vb::CBool(r["IS_NULLABLE"]), autoNumber, r["COLUMN_DEFAULT"]);
        const auto d = declared.find(column->Name().toLower());
        // An empty declared type marks a column made without one, as SQLite allows. A column the
        // catalog said nothing about is not marked, so that "no type" and "type not known" stay
        // apart.
        if (d != declared.end()) {
            column->declaredType = d->second;
            column->untyped = d->second.trimmed().isEmpty();
        }
        column->attach(self);
        table.Columns()->add(column);
    }

    // Indexes, one entry a column.
    rows = schemaRows(ado::adSchemaIndexes, {catalogName, schemaName, Empty, Empty, name}, &info);
    std::sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        const NamedRow ra{a, info}, rb{b, info};
        if (text(ra["INDEX_NAME"]) != text(rb["INDEX_NAME"]))
            return false;
        return number(ra["ORDINAL_POSITION"]) < number(rb["ORDINAL_POSITION"]);
    });
    for (const Row &row : rows) {
        const NamedRow r{row, info};
        const QString indexName = text(r["INDEX_NAME"]);
        // The first row of an index makes it and later rows add to it: an index over A and B comes
        // as two rows, and the second finds the index made by the first.
        IndexPtr index = table.Indexes()->find(indexName);
        if (!index) {
            index = std::make_shared<Index>();
            index->setName(indexName);
            index->setUnique(vb::CBool(r["UNIQUE"]));
            index->setPrimaryKey(vb::CBool(r["PRIMARY_KEY"]));
            table.Indexes()->add(index);
        }
        auto column = std::make_shared<Column>();
        column->setName(text(r["COLUMN_NAME"]));
        // The rowset says 2 for descending, the same number as adSortDescending; anything else, a
        // missing value too, is taken as ascending.
        column->setSortOrder(number(r["COLLATION"]) == 2 ? adSortDescending : adSortAscending);
        index->Columns()->add(column);
    }

    // The primary key and the foreign keys.
    rows = schemaRows(ado::adSchemaPrimaryKeys, {catalogName, schemaName, name}, &info);
    for (const Row &row : rows) {
        const NamedRow r{row, info};
        const QString keyName = text(r["PK_NAME"]);
        // Grouped by name as the indexes are, so a key over two columns becomes one Key; its
        // columns stand in the order in which the rowset gives them.
        KeyPtr key = table.Keys()->find(keyName);
        if (!key) {
            key = std::make_shared<Key>();
            key->setName(keyName);
            key->setType(adKeyPrimary);
            table.Keys()->add(key);
        }
        auto column = std::make_shared<Column>();
        column->setName(text(r["COLUMN_NAME"]));
        key->Columns()->add(column);
    }
    // The restrictions come in two halves, first the table referred to, then the table that holds
    // the key. Only the second half is filled, so keys of other tables that point to this one are
    // not read.
    rows = schemaRows(ado::adSchemaForeignKeys,
                      {Empty, Empty, Empty, catalogName, schemaName, name}, &info);
    for (const Row &row : rows) {
        const NamedRow r{row, info};
        QString keyName = text(r["FK_NAME"]);
        KeyPtr key = table.Keys()->find(keyName);
        if (!key) {
            key = std::make_shared<Key>();
            key->setName(keyName);
            key->setType(adKeyForeign);
            // The table referred to and both rules are taken from the first row of a key; its
            // later rows add column pairs alone.
            key->setRelatedTable(text(r["PK_TABLE_NAME"]));
            key->setUpdateRule(ruleOf(r["UPDATE_RULE"]));
            key->setDeleteRule(ruleOf(r["DELETE_RULE"]));
            table.Keys()->add(key);
        }
        auto column = std::make_shared<Column>();
        column->setName(text(r["FK_COLUMN_NAME"]));
        // Each column carries its partner: a key over (A, B) that refers to (X, Y) gives A with
        // related column X and B with Y.
        column->setRelatedColumn(text(r["PK_COLUMN_NAME"]));
        key->Columns()->add(column);
    }
}

// Gives pairs of column name and declared type, and an empty list when the dialect has no query
// for them or the query fails. loadTable() then leaves declaredType unset, so a failure here does
// not stop the load.
std::vector<std::pair<QString, QString>> Catalog::declaredTypes(const QString &catalogName,
                                                                const QString &schemaName,
                                                                const QString &table) const {
    std::vector<std::pair<QString, QString>> types;
    const QString sql = columnTypesQuery(dialect());
    if (sql.isEmpty())
        return types;
    // MariaDB's tables live in databases, PostgreSQL's in schemas.
    const QString where = qstrcmp(dialect().key, "MariaDB") == 0 ? catalogName
                          : isSqlite()                           ? QString()
                                                                 : schemaName;
    try {
        // The query takes the database or schema first and the table second; where there is none,
        // as on SQLite, Null is bound to keep the two places. A NULL type becomes an empty text,
        // which loadTable() marks as untyped.
        for (const Row &row : query(sql, {where.isEmpty() ? V(vb::Null) : V(where), V(table)}))
            types.emplace_back(text(row[0]), row[1].isNull() ? QString() : vb::CStr(row[1]));
    } catch (const vb::VbError &) {
        // A catalog that cannot be read leaves the types to the rowsets.
        types.clear();
    }
    return types;
}

void Catalog::loadViews(adox::Views &views) {
    std::vector<ado::ColumnInfo> info;
    const std::vector<Row> rows =
        schemaRows(ado::adSchemaViews, {orEmpty(connection()->DefaultDatabase())}, &info);
    views.clear();
    for (const Row &row : rows) {
        const NamedRow r{row, info};
        // A missing VIEW_DEFINITION gives a view with an empty text, not an error.
        views.add(std::make_shared<View>(text(r["TABLE_NAME"]), text(r["VIEW_DEFINITION"])));
    }
}

void Catalog::loadProcedures(adox::Procedures &procedures) {
    std::vector<ado::ColumnInfo> info;
    const std::vector<Row> rows =
        schemaRows(ado::adSchemaProcedures, {orEmpty(connection()->DefaultDatabase())}, &info);
    procedures.clear();
    for (const Row &row : rows) {
        const NamedRow r{row, info};
        // A procedure is given the connection itself, where a table is attached to the catalog.
        procedures.add(std::make_shared<Procedure>(
            text(r["PROCEDURE_NAME"]), text(r["PROCEDURE_SCHEMA"]), number(r["PROCEDURE_TYPE"]),
            text(r["PROCEDURE_DEFINITION"]), m_connection));
    }
}

// Writes one CREATE TABLE with the columns and keys, then one CREATE INDEX for each remaining
// index. Keys and indexes are gathered in local lists, so a key made here from an index does not
// appear in table.Keys().
void Catalog::createTable(Table &table) {
    if (!dialect().appendsTables)
        notSupported(QStringLiteral("Making a table through the catalog"));
    const DdlWriter w = writer();
    std::vector<ColumnPtr> columns(table.Columns()->begin(), table.Columns()->end());
    std::vector<KeyPtr> keys(table.Keys()->begin(), table.Keys()->end());
    // A primary-key index is written as the table's primary key.
    bool hasPrimary = std::any_of(keys.begin(), keys.end(),
                                  [](const KeyPtr &k) { return k->Type() == adKeyPrimary; });
    std::vector<IndexPtr> indexes;
    // A table has one primary key at most. With a primary key PK already among the keys, an index
    // marked as primary is left out; without one, the first such index becomes the key under its
    // own name and any further one is left out.
    for (const IndexPtr &index : *table.Indexes()) {
        if (index->PrimaryKey() && !hasPrimary) {
            auto key = std::make_shared<Key>();
            key->setName(index->Name());
            key->setType(adKeyPrimary);
            for (const ColumnPtr &c : *index->Columns())
                key->Columns()->add(c);
            keys.push_back(key);
            hasPrimary = true;
        } else if (!index->PrimaryKey()) {
            indexes.push_back(index);
        }
    }
    // The qualified name is made once and used for the table, its indexes and the clean-up, so
    // that all of them mean the same table.
    const QString name = w.qualified(defaultSchema(), table.Name());
    run(w.createTable(name, columns, keys));
    try {
        for (const IndexPtr &index : indexes) {
            QStringList parts;
            for (const ColumnPtr &c : *index->Columns())
                parts << w.quote(c->Name()) + (c->SortOrder() == adSortDescending
                                                   ? QStringLiteral(" DESC")
                                                   : QString());
            run(DdlWriter::fill(dialect().createIndex,
                                {{QStringLiteral("unique"),
                                  index->Unique() ? QStringLiteral("UNIQUE ") : QString()},
                                 {QStringLiteral("index"), w.quote(index->Name())},
                                 {QStringLiteral("table"), name},
                                 {QStringLiteral("columns"), parts.join(QStringLiteral(", "))}}));
        }
    } catch (...) {
        // The table goes again, so that a failed append leaves nothing behind.
        try {
            // An error in the clean-up is dropped, so that the caller sees the failure that led
            // here.
            run(DdlWriter::fill(dialect().dropTable, {{QStringLiteral("table"), name}}));
        } catch (...) {
        }
        throw;
    }
}

void Catalog::dropTable(Table &table) {
    // Views may stand among the tables with the type "VIEW", and DROP TABLE does not take a view.
    if (table.Type() == QLatin1String("VIEW")) {
        run(DdlWriter::fill(dialect().dropView, {{QStringLiteral("view"), qualified(table)}}));
        return;
    }
    run(DdlWriter::fill(dialect().dropTable, {{QStringLiteral("table"), qualified(table)}}));
}

void Catalog::renameTable(Table &table, const QString &name) {
    const DdlWriter w = writer();
    // Here the names travel as bound values and are not quoted: the schema "s" and the table
    // "Orders" give "s.Orders", while the new name goes without a schema.
    if (dialect().renameByParameters) {
        const QString old = table.schemaName().isEmpty()
                                ? table.Name()
                                : table.schemaName() + QLatin1Char('.') + table.Name();
        run(QString::fromLatin1(dialect().renameTable), {V(old), V(name)});
        return;
    }
    // The old name is offered both with its schema and alone, as a pattern may need either.
    run(DdlWriter::fill(dialect().renameTable, {{QStringLiteral("table"), qualified(table)},
                                                {QStringLiteral("oldname"), w.quote(table.Name())},
                                                {QStringLiteral("new"), w.quote(name)}}));
}

void Catalog::addColumn(Table &table, Column &column) {
    const DdlWriter w = writer();
    if (isSqlite()) {
        // The engine adds only columns that every existing row can take.
        const bool inPlace =
            !column.autoIncrement() && (column.nullable() || !w.defaultText(column).isEmpty());
        // A NOT NULL column with a default goes in by ALTER TABLE. One without a default would
        // leave the existing rows with no value, and an autonumber cannot be added in place, so
        // both go through a rebuild.
        if (!inPlace) {
            std::vector<SqliteRebuild::NewColumn> columns;
            for (const ColumnPtr &c : *table.Columns())
                columns.push_back({c, c->Name(), c});
            // The rebuild list holds shared pointers while the caller passes a reference, so the
            // new column is copied. load() takes no declared type; that follows separately.
            auto added = std::make_shared<Column>();
            added->load(column.Name(), column.Type(), column.DefinedSize(), column.Precision(),
                        column.NumericScale(), column.nullable(), column.autoIncrement(),
                        column.defaultValue());
            added->declaredType = column.declaredType;
            added->untyped = column.untyped;
            // The existing columns name themselves as the source of their data; the new one has an
            // empty source name and no former column, as the old table holds nothing for it.
            columns.push_back({added, {}, nullptr});
            SqliteRebuild(*connection(), table.Name())
                .run(columns, std::vector<KeyPtr>(table.Keys()->begin(), table.Keys()->end()));
            return;
        }
    }
    run(DdlWriter::fill(dialect().addColumn,
                        {{QStringLiteral("table"), qualified(table)},
                         {QStringLiteral("definition"), w.columnDefinition(column)}}));
}

void Catalog::dropColumn(Table &table, Column &column) {
    // A column an index or a key needs stays; those go first.
    const Qt::CaseSensitivity sensitivity = nameCase(NameKind::Column);
    for (const IndexPtr &index : *table.Indexes())
        if (mentions(*index->Columns(), column.Name(), sensitivity))
            connection()->call([&] {
                ado::raiseProviderError(
                    ado::hr::E_FAIL,
                    QStringLiteral("Cannot delete the column '%1': it is part of the index "
                                   "'%2'.")
                        .arg(column.Name(), index->Name()),
                    QStringLiteral("ADOX"));
            });
    for (const KeyPtr &key : *table.Keys())
        if (mentions(*key->Columns(), column.Name(), sensitivity))
            connection()->call([&] {
                ado::raiseProviderError(
                    ado::hr::E_FAIL,
                    QStringLiteral("Cannot delete the column '%1': it is part of the key '%2'.")
                        .arg(column.Name(), key->Name()),
                    QStringLiteral("ADOX"));
            });
    if (isSqlite()) {
        // The table is rebuilt from a list that lacks the column. The keys can be passed on
        // unchanged, as the checks above found none that uses it.
        std::vector<SqliteRebuild::NewColumn> columns;
        for (const ColumnPtr &c : *table.Columns())
            if (c->Name().compare(column.Name(), Qt::CaseInsensitive) != 0)
                columns.push_back({c, c->Name(), c});
        SqliteRebuild(*connection(), table.Name())
            .run(columns, std::vector<KeyPtr>(table.Keys()->begin(), table.Keys()->end()));
        return;
    }
    run(DdlWriter::fill(dialect().dropColumn,
                        {{QStringLiteral("table"), qualified(table)},
                         {QStringLiteral("column"), writer().quote(column.Name())}}));
}

// There are three ways: a statement that takes the names as parameters, a single statement filled
// from the pattern, and for MariaDB that same statement followed by a pass over the views that
// mention the table.
void Catalog::renameColumn(Table &table, Column &column, const QString &name) {
    const DdlWriter w = writer();
    if (dialect().renameByParameters) {
        // The old name is bound as "Table.Column" and the new one as the column's name alone, both
        // unquoted.
        run(QString::fromLatin1(dialect().renameColumn),
            {V(table.Name() + QLatin1Char('.') + column.Name()), V(name)});
        return;
    }
    // Takes both names as arguments, so that the same statement can be sent with them exchanged.
    const auto rename = [&](const QString &from, const QString &to) {
        run(DdlWriter::fill(dialect().renameColumn, {{QStringLiteral("table"), qualified(table)},
                                                     {QStringLiteral("column"), w.quote(from)},
                                                     {QStringLiteral("new"), w.quote(to)}}));
    };
    if (qstrcmp(dialect().key, "MariaDB") != 0) {
        rename(column.Name(), name);
        return;
    }
    // MariaDB changes no view that reads the column (SQLite and PostgreSQL
    // do): each view that no longer reads is written again with the new
    // name where it named the column; one that cannot be takes the rename
    // back.
    const std::vector<Row> views = query(
        QStringLiteral("SELECT TABLE_NAME, VIEW_DEFINITION, CHECK_OPTION, SECURITY_TYPE, "
                       "ALGORITHM FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE() "
                       "AND VIEW_DEFINITION LIKE CONCAT('%', ?, '%')"),
        {V(w.quote(table.Name()))});
    // The LIKE on the quoted table name only narrows the choice of views. It also finds views that
    // do not use this column, and reads() sorts those out after the rename.
    rename(column.Name(), name);
    // LIMIT 0 fetches no rows, but the engine still has to resolve the columns the view names, so
    // a name that is gone raises here. Errors other than a VbError are passed on.
    auto reads = [&](const QString &view) {
        try {
            query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(w.quote(view)));
            return true;
        } catch (const vb::VbError &) {
            return false;
        }
    };
    // The algorithm, security type and check option are written out, as CREATE OR REPLACE would
    // give them their defaults if they were left out. The numbers follow the SELECT list above: a
    // check option "CASCADED" in view[2] adds " WITH CASCADED CHECK OPTION", while "NONE" adds
    // nothing.
    auto define = [&](const Row &view, const QString &definition) {
        const QString check = text(view[2]);
        run(QStringLiteral("CREATE OR REPLACE ALGORITHM = %1 SQL SECURITY %2 VIEW %3 AS %4%5")
                .arg(text(view[4]), text(view[3]), w.quote(text(view[0])), definition,
                     check.isEmpty() || check == QLatin1String("NONE")
                         ? QString()
                         : QStringLiteral(" WITH %1 CHECK OPTION").arg(check)));
    };
    std::vector<const Row *> rewritten;
    try {
        for (const Row &view : views) {
            if (reads(text(view[0])))
                continue;
            // The column as the view's text names it: through the table,
            // or through an alias the text gives the table.
            QString definition = text(view[1]);
            const QString tableName = w.quote(table.Name());
            QStringList owners{tableName};
            // Finds the quoted table name followed by a quoted alias: for the table orders, the
            // text "`shop`.`orders` `o`" gives the owner `o` besides `orders`. A doubled backtick
            // inside an alias belongs to it and does not end it.
            const QRegularExpression alias(QRegularExpression::escape(tableName) +
                                           QStringLiteral(" (`(?:[^`]|``)+`)"));
            for (auto it = alias.globalMatch(definition); it.hasNext();)
                owners << it.next().captured(1);
            // Only names with an owner in front are replaced. Renaming total to amount turns
            // "`o`.`total` AS `total`" into "`o`.`amount` AS `total`": the view's own column keeps
            // its name, and a total of another table is not touched.
            for (const QString &owner : owners)
                definition.replace(owner + u'.' + w.quote(column.Name()),
                                   owner + u'.' + w.quote(name));
            define(view, definition);
            rewritten.push_back(&view);
            if (!reads(text(view[0])))
                ado::raiseProviderError(
                    ado::hr::E_FAIL,
                    QStringLiteral("The view '%1' reads the column '%2' in a way that cannot be "
                                   "written again with its new name.")
                        .arg(text(view[0]), column.Name()),
                    QStringLiteral("ADOX"));
        }
    } catch (...) {
        // Everything back as it was: the views, then the column's name.
        for (const Row *view : rewritten)
            try {
                define(*view, text((*view)[1]));
            } catch (...) {
            }
        try {
            rename(name, column.Name());
        } catch (...) {
        }
        // The caller gets the error that stopped the rewriting; errors in the steps just above are
        // dropped.
        throw;
    }
}

// The first column is the one standing in the table, the second holds the wanted state. SQLite
// gets a rebuild with the column exchanged, other engines get ALTER statements for what differs or
// one that gives the whole definition.
void Catalog::alterColumn(Table &table, const Column &current, const Column &changed) {
    const DdlWriter w = writer();
    if (isSqlite()) {
        std::vector<SqliteRebuild::NewColumn> columns;
        for (const ColumnPtr &c : *table.Columns()) {
            // Found by address and not by name, so current must be the very object held in
            // table.Columns(); with a copy the rebuild would get the columns unchanged.
            if (c.get() == &current) {
                auto replacement = std::make_shared<Column>();
                replacement->load(changed.Name(), changed.Type(), changed.DefinedSize(),
                                  changed.Precision(), changed.NumericScale(), changed.nullable(),
                                  changed.autoIncrement(), changed.defaultValue());
                replacement->declaredType = changed.declaredType;
                replacement->untyped = changed.untyped;
                replacement->defaultSql = changed.defaultSql;
                // The source is the name the column has in the present table, so its data are
                // found also when the changed column carries another name.
                columns.push_back({replacement, c->Name(), c});
            } else {
                columns.push_back({c, c->Name(), c});
            }
        }
        SqliteRebuild(*connection(), table.Name())
            .run(columns, std::vector<KeyPtr>(table.Keys()->begin(), table.Keys()->end()));
        return;
    }
    const DdlDialect &d = dialect();
    // An empty first pattern means that the dialect has no statement for changing a column.
    if (!*d.alterColumn[0])
        notSupported(QStringLiteral("Changing a column"));
    // One set of parts serves all the patterns below, each of which takes what it needs.
    const QHash<QString, QString> parts{
        {QStringLiteral("table"), qualified(table)},
        {QStringLiteral("column"), w.quote(current.Name())},
        {QStringLiteral("type"), w.columnType(changed)},
        {QStringLiteral("definition"), w.columnDefinition(changed)},
        {QStringLiteral("nullability"),
         QString::fromLatin1(changed.nullable() ? d.allowNull : d.notNull)},
        {QStringLiteral("default"), w.defaultText(changed)},
    };
    // A type of the engine's own spelling changes with its text ("bit(8)" to
    // "bit(16)" under one data type).
    const bool typeChanged = changed.Type() != current.Type() ||
                             changed.DefinedSize() != current.DefinedSize() ||
                             changed.Precision() != current.Precision() ||
                             changed.NumericScale() != current.NumericScale() ||
                             changed.declaredType.trimmed().compare(current.declaredType.trimmed(),
                                                                    Qt::CaseInsensitive) != 0;
    // An empty second pattern marks a dialect that changes a column in one statement, which is
    // sent without looking at what differs.
    if (!*d.alterColumn[1]) {
        // One statement with the whole definition.
        run(DdlWriter::fill(d.alterColumn[0], parts));
        return;
    }
    // With separate statements only the differences are sent: a change from integer to bigint that
    // keeps NOT NULL and the default sends the type alone.
    if (typeChanged)
        run(DdlWriter::fill(d.alterColumn[0], parts));
    if (changed.nullable() != current.nullable())
        run(DdlWriter::fill(d.alterColumn[1], parts));
    // Defaults are compared as the SQL text they are written with. From 5 to no default the new
    // text is empty and dropDefault is sent; from none to 5 it is setDefault. Without a setDefault
    // pattern neither is sent.
    if (w.defaultText(changed) != w.defaultText(current) && *d.setDefault)
        run(DdlWriter::fill(w.defaultText(changed).isEmpty() ? d.dropDefault : d.setDefault,
                            parts));
}

void Catalog::createIndex(Table &table, Index &index) {
    if (!dialect().appendsIndexes)
        notSupported(QStringLiteral("Making an index through the catalog"));
    const DdlWriter w = writer();
    // A primary-key index is made as a primary key that bears the index's name and columns, as in
    // createTable(), and no CREATE INDEX is sent for it.
    if (index.PrimaryKey()) {
        // This must be owned by a shared_ptr, as addKey() calls shared_from_this() on the key for
        // SQLite.
        auto key = std::make_shared<Key>();
        key->setName(index.Name());
        key->setType(adKeyPrimary);
        for (const ColumnPtr &c : *index.Columns())
            key->Columns()->add(c);
        addKey(table, *key);
        return;
    }
    QStringList parts;
    for (const ColumnPtr &c : *index.Columns())
        parts << w.quote(c->Name()) +
                     (c->SortOrder() == adSortDescending ? QStringLiteral(" DESC") : QString());
    run(DdlWriter::fill(
        dialect().createIndex,
        {{QStringLiteral("unique"), index.Unique() ? QStringLiteral("UNIQUE ") : QString()},
         {QStringLiteral("index"), w.quote(index.Name())},
         {QStringLiteral("table"), qualified(table)},
         {QStringLiteral("columns"), parts.join(QStringLiteral(", "))}}));
}

void Catalog::dropIndex(Table &table, Index &index) {
    // The index of a primary key goes by dropping the key, which then also leaves table.Keys().
    // When the collection holds no primary key, the index is dropped like any other.
    if (index.PrimaryKey()) {
        for (const KeyPtr &key : *table.Keys())
            if (key->Type() == adKeyPrimary) {
                dropKey(table, *key);
                table.Keys()->remove(key);
                // The loop must end here, as remove() has changed the collection it runs over.
                return;
            }
    }
    const DdlWriter w = writer();
    // Engines differ in what DROP INDEX wants, the index with its schema or the table it belongs
    // to, so both are offered. The schema part brings its own dot and is empty when there is no
    // schema, so a pattern can put it straight before the index.
    run(DdlWriter::fill(
        dialect().dropIndex,
        {{QStringLiteral("index"), w.quote(index.Name())},
         {QStringLiteral("schema"), table.schemaName().isEmpty()
                                        ? QString()
                                        : w.quote(table.schemaName()) + QLatin1Char('.')},
         {QStringLiteral("table"), qualified(table)}}));
}

void Catalog::addKey(Table &table, Key &key) {
    // SQLite has no ALTER TABLE that adds a primary, foreign or unique key to a standing table, so
    // the table is rebuilt with its columns as they are and one key more.
    if (isSqlite()) {
        std::vector<SqliteRebuild::NewColumn> columns;
        for (const ColumnPtr &c : *table.Columns())
            columns.push_back({c, c->Name(), c});
        // The new key joins a copy of the list; table.Keys() is not changed here.
        std::vector<KeyPtr> keys(table.Keys()->begin(), table.Keys()->end());
        keys.push_back(std::static_pointer_cast<Key>(key.shared_from_this()));
        SqliteRebuild(*connection(), table.Name()).run(columns, keys);
        return;
    }
    const DdlWriter w = writer();
    run(DdlWriter::fill(dialect().addConstraint,
                        {{QStringLiteral("table"), qualified(table)},
                         {QStringLiteral("name"), w.quote(key.Name())},
                         {QStringLiteral("constraint"), w.constraint(key, table.schemaName())}}));
}

void Catalog::dropKey(Table &table, Key &key) {
    if (isSqlite()) {
        std::vector<SqliteRebuild::NewColumn> columns;
        for (const ColumnPtr &c : *table.Columns())
            columns.push_back({c, c->Name(), c});
        std::vector<KeyPtr> keys;
        // The key is left out by address, so it must be the object held in table.Keys(); another
        // one of the same name would leave the list whole and the rebuild would keep the key.
        for (const KeyPtr &k : *table.Keys())
            if (k.get() != &key)
                keys.push_back(k);
        SqliteRebuild(*connection(), table.Name()).run(columns, keys);
        return;
    }
    const DdlDialect &d = dialect();
    // The kinds have patterns of their own, as engines such as MariaDB drop a primary key, a
    // foreign key and a unique key with different statements. A key that is neither primary nor
    // foreign is dropped as unique.
    const char *pattern = key.Type() == adKeyPrimary   ? d.dropPrimaryKey
                          : key.Type() == adKeyForeign ? d.dropForeignKey
                                                       : d.dropUnique;
    run(DdlWriter::fill(pattern, {{QStringLiteral("table"), qualified(table)},
                                  {QStringLiteral("name"), writer().quote(key.Name())}}));
}

// The command text goes in as it was given and only the name is quoted. No schema is put in front,
// so the view is made in the connection's current one.
void Catalog::createView(const QString &name, const QString &commandText) {
    run(DdlWriter::fill(dialect().createView, {{QStringLiteral("view"), writer().quote(name)},
                                               {QStringLiteral("text"), commandText}}));
}

// Names the view without a schema, as createView() does, whereas dropTable() drops a view listed
// among the tables by its qualified name.
void Catalog::dropView(const QString &name) {
    run(DdlWriter::fill(dialect().dropView, {{QStringLiteral("view"), writer().quote(name)}}));
}

} // namespace adox
