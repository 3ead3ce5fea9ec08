/*
 * Checks the rowsets that OpenSchema returns for a SQLite database: which columns they have, which
 * rows, how restrictions narrow them and in what order the tables come. The first two tests run a
 * table of cases against SchemaDb, the third against a file of its own with awkward names. Rows
 * are flattened to "a|b|c" texts by the helpers rows and text, so a whole rowset is compared as
 * one string list, its order included. Each test makes its tables before it opens the connection
 * it reads them through.
 */
#include "adotestdb.h"

#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

#include <gtest/gtest.h>

using namespace ado;
using namespace adotest;
using vb::Variant;

namespace {

// Needs no records, as it walks the Fields collection alone, so it also works on a rowset without
// rows. The names come in collection order, which the column test depends on.
QStringList names(const RecordsetPtr &rs) {
    QStringList result;
    for (const FieldPtr &f : *rs->Fields())
        result << f->Name();
    return result;
}

// Null becomes "~" so that an expected row can tell it from an empty text, as in
// "BINARY_LITERAL|~". It is tested before the conversion because CStr has no text for Null.
QString text(const Variant &v) {
    if (v.isNull())
        return QStringLiteral("~");
    // Booleans get a letter of their own, so a flag reads T or F in the expected rows and cannot
    // be confused with a number such as 1 or 0.
    if (v.varType() == vb::vbBoolean)
        return v.boolean() ? QStringLiteral("T") : QStringLiteral("F");
    return vb::CStr(v);
}

// The chosen columns of every row, "a|b|c" a row.
QStringList rows(const RecordsetPtr &rs, const QStringList &columns) {
    // Cells are looked up by name, so they follow the order of the columns argument and not that
    // of the rowset. A name the rowset lacks is an error and not an empty cell.
    QStringList result;
    // BOF and EOF together mean that there are no records. MoveFirst would raise an error then, so
    // the empty list is returned before it; the case of the catalog "other" comes this way.
    if (rs->BOF() && rs->EOF_())
        return result;
    rs->MoveFirst();
    while (!rs->EOF_()) {
        QStringList cells;
        for (const QString &c : columns)
            cells << text(rs->Fields()->Item(c)->Value());
        result << cells.join('|');
        rs->MoveNext();
    }
    return result;
}

// The restrictions go by place, not by name: an Empty item leaves its place open, and places after
// the last item are open too. {E, E, Variant("PEOPLE")} therefore restricts the third column of
// adSchemaTables, the table name, and nothing else.
Variant restrictions(std::vector<Variant> items) {
    return Variant::array(std::move(items));
}

// Adds a third table to those of ShopDb, whose constructor has run by then. Its key of three
// columns and its foreign key of two give the ordinals something to count. The foreign key
// cascades on update only, while the one from orders to people cascades on delete only, so swapped
// rule columns would show up in the expected rows.
struct SchemaDb : ShopDb {
    SchemaDb() {
        exec(path, "CREATE TABLE lines (person_id INTEGER, line INTEGER, seq INTEGER,"
                   " PRIMARY KEY (person_id, line, seq),"
                   " FOREIGN KEY (person_id, line) REFERENCES orders (person_id, line) ON UPDATE "
                   "CASCADE);");
    }
};

} // namespace

// Callers may read schema rowsets by column number as well as by name, so the full list is
// compared: a column that is missing, added or moved fails the case.
TEST(AdoSchema, RowsetsKeepTheirColumnsInOrder) {
    SchemaDb db;
    auto c = open(db.path);
    struct Case {
        int schema;
        QStringList columns;
    } cases[] = {
        {adSchemaColumns,
         {"TABLE_CATALOG",
          "TABLE_SCHEMA",
          "TABLE_NAME",
          "COLUMN_NAME",
          "COLUMN_GUID",
          "COLUMN_PROPID",
          "ORDINAL_POSITION",
          "COLUMN_HASDEFAULT",
          "COLUMN_DEFAULT",
          "COLUMN_FLAGS",
          "IS_NULLABLE",
          "DATA_TYPE",
          "TYPE_GUID",
          "CHARACTER_MAXIMUM_LENGTH",
          "CHARACTER_OCTET_LENGTH",
          "NUMERIC_PRECISION",
          "NUMERIC_SCALE",
          "DATETIME_PRECISION",
          "CHARACTER_SET_CATALOG",
          "CHARACTER_SET_SCHEMA",
          "CHARACTER_SET_NAME",
          "COLLATION_CATALOG",
          "COLLATION_SCHEMA",
          "COLLATION_NAME",
          "DOMAIN_CATALOG",
          "DOMAIN_SCHEMA",
          "DOMAIN_NAME",
          "DESCRIPTION"}},
        {adSchemaDBInfoLiterals,
         {"LiteralName", "LiteralValue", "InvalidChars", "InvalidStartingChars", "Literal",
          "Supported", "Maxlen"}},
        {adSchemaTables,
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "TABLE_GUID", "DESCRIPTION",
          "TABLE_PROPID", "DATE_CREATED", "DATE_MODIFIED"}},
        {adSchemaViews,
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "VIEW_DEFINITION", "CHECK_OPTION",
          "IS_UPDATABLE", "DESCRIPTION", "DATE_CREATED", "DATE_MODIFIED"}},
        {adSchemaPrimaryKeys,
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "COLUMN_GUID",
          "COLUMN_PROPID", "ORDINAL", "PK_NAME"}},
        {adSchemaForeignKeys,
         {"PK_TABLE_CATALOG", "PK_TABLE_SCHEMA", "PK_TABLE_NAME", "PK_COLUMN_NAME",
          "PK_COLUMN_GUID", "PK_COLUMN_PROPID", "FK_TABLE_CATALOG", "FK_TABLE_SCHEMA",
          "FK_TABLE_NAME", "FK_COLUMN_NAME", "FK_COLUMN_GUID", "FK_COLUMN_PROPID", "ORDINAL",
          "UPDATE_RULE", "DELETE_RULE", "PK_NAME", "FK_NAME", "DEFERRABILITY"}},
        {adSchemaIndexes,
         {"TABLE_CATALOG",  "TABLE_SCHEMA",     "TABLE_NAME",  "INDEX_CATALOG",    "INDEX_SCHEMA",
          "INDEX_NAME",     "PRIMARY_KEY",      "UNIQUE",      "CLUSTERED",        "TYPE",
          "FILL_FACTOR",    "INITIAL_SIZE",     "NULLS",       "SORT_BOOKMARKS",   "AUTO_UPDATE",
          "NULL_COLLATION", "ORDINAL_POSITION", "COLUMN_NAME", "COLUMN_GUID",      "COLUMN_PROPID",
          "COLLATION",      "CARDINALITY",      "PAGES",       "FILTER_CONDITION", "INTEGRATED"}},
        {adSchemaProcedures,
         {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_TYPE",
          "PROCEDURE_DEFINITION", "DESCRIPTION", "DATE_CREATED", "DATE_MODIFIED"}},
        {adSchemaProviderTypes, {"TYPE_NAME",        "DATA_TYPE",
                                 "COLUMN_SIZE",      "LITERAL_PREFIX",
                                 "LITERAL_SUFFIX",   "CREATE_PARAMS",
                                 "IS_NULLABLE",      "CASE_SENSITIVE",
                                 "SEARCHABLE",       "UNSIGNED_ATTRIBUTE",
                                 "FIXED_PREC_SCALE", "AUTO_UNIQUE_VALUE",
                                 "LOCAL_TYPE_NAME",  "MINIMUM_SCALE",
                                 "MAXIMUM_SCALE",    "GUID",
                                 "TYPELIB",          "VERSION",
                                 "IS_LONG",          "BEST_MATCH",
                                 "IS_FIXEDLENGTH"}},
        {adSchemaDBInfoKeywords, {"Keyword"}},
        {adSchemaCatalogs, {"CATALOG_NAME", "DESCRIPTION"}},
    };
    for (const Case &k : cases) {
        RecordsetPtr rs = c->OpenSchema(k.schema);
        // A failure prints the number of the schema, since these cases carry no description.
        EXPECT_EQ(names(rs), k.columns) << k.schema;
        // Every schema rowset is a static one that takes no updates, whichever query is behind it.
        EXPECT_EQ(rs->CursorType(), adOpenStatic);
        EXPECT_FALSE(rs->Supports(adUpdate));
    }
    // A schema that is not provided raises an error, whereas one that is provided but has nothing
    // to list, as procedures below, gives an open rowset with its columns and no rows.
    EXPECT_EQ(errorOf([&] { c->OpenSchema(adSchemaAsserts); }), adErrFeatureNotAvailable);
    EXPECT_EQ(c->OpenSchema(adSchemaProcedures)->RecordCount(), 0) << "the engine has none";
}

// Each case opens one schema, perhaps restricted, and compares the chosen columns of all its rows.
// Most expected rows depend on the tables, view and indexes in ShopDb as well as on the table
// lines, so a change to either fixture has to be followed here.
TEST(AdoSchema, RowsAndRestrictions) {
    SchemaDb db;
    auto c = open(db.path);
    // Stands for "not restricted" both as the whole restrictions argument and as a single place
    // within the array.
    const Variant E;
    // The place of a restriction differs from schema to schema. For foreign keys the third is the
    // table referred to and the sixth the table that refers: "people" in the third finds orders,
    // "lines" in the sixth finds the two columns pointing to orders. For indexes the third is the
    // index name and the fifth the table. For provider types the first is the data type and the
    // second the best match.
    struct Case {
        const char *what;
        int schema;
        Variant restrictions;
        QStringList columns;
        QStringList rows;
    } cases[] = {
        {"quote literals",
         adSchemaDBInfoLiterals,
         E,
         {"LiteralName", "LiteralValue"},
         {"BINARY_LITERAL|~", "CHAR_LITERAL|~", "COLUMN_ALIAS|~", "COLUMN_NAME|~",
          "CORRELATION_NAME|~", "ESCAPE_PERCENT_PREFIX|\\", "ESCAPE_UNDERSCORE_PREFIX|\\",
          "INDEX_NAME|~", "LIKE_PERCENT|%", "LIKE_UNDERSCORE|_", "QUOTE|\"", "TABLE_NAME|~",
          "TEXT_COMMAND|~", "VIEW_NAME|~", "QUOTE_SUFFIX|\"", "ESCAPE_PERCENT_SUFFIX|~",
          "ESCAPE_UNDERSCORE_SUFFIX|~"}},
        {"tables and views",
         adSchemaTables,
         E,
         {"TABLE_CATALOG", "TABLE_NAME", "TABLE_TYPE"},
         {"~|lines|TABLE", "~|notes|TABLE", "~|orders|TABLE", "~|people|TABLE", "~|rich|VIEW"}},
        {"tables of a type",
         adSchemaTables,
         restrictions({E, E, E, Variant("VIEW")}),
         {"TABLE_NAME"},
         {"rich"}},
        {"one table by name, any case",
         adSchemaTables,
         restrictions({E, E, Variant("PEOPLE")}),
         {"TABLE_NAME"},
         {"people"}},
        {"a catalog the engine lacks",
         adSchemaTables,
         restrictions({Variant("other")}),
         {"TABLE_NAME"},
         {}},
        {"views",
         adSchemaViews,
         E,
         {"TABLE_NAME", "VIEW_DEFINITION"},
         {"rich|SELECT id, name FROM people WHERE balance > 100"}},
        {"columns of a table",
         adSchemaColumns,
         restrictions({E, E, Variant("people")}),
         {"COLUMN_NAME", "ORDINAL_POSITION", "COLUMN_HASDEFAULT", "COLUMN_DEFAULT", "COLUMN_FLAGS",
          "IS_NULLABLE", "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH", "NUMERIC_PRECISION",
          "NUMERIC_SCALE", "DESCRIPTION"},
         {"id|1|F|~|16|F|3|~|10|~|~", "name|2|F|~|4|F|202|40|~|~|~", "city|3|F|~|228|T|203|0|~|~|~",
          "born|4|F|~|116|T|133|~|~|~|~", "balance|5|T|0|116|T|6|~|19|~|~",
          "active|6|T|1|116|T|11|~|~|~|~"}},
        {"one column",
         adSchemaColumns,
         restrictions({E, E, Variant("orders"), Variant("amount")}),
         {"TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "NUMERIC_PRECISION", "NUMERIC_SCALE"},
         {"orders|amount|131|10|2"}},
        {"primary keys",
         adSchemaPrimaryKeys,
         E,
         {"TABLE_NAME", "COLUMN_NAME", "ORDINAL"},
         {"lines|person_id|1", "lines|line|2", "lines|seq|3", "orders|person_id|1", "orders|line|2",
          "people|id|1"}},
        {"primary key of one table",
         adSchemaPrimaryKeys,
         restrictions({E, E, Variant("orders")}),
         {"COLUMN_NAME"},
         {"person_id", "line"}},
        {"foreign keys",
         adSchemaForeignKeys,
         E,
         {"PK_TABLE_NAME", "PK_COLUMN_NAME", "FK_TABLE_NAME", "FK_COLUMN_NAME", "ORDINAL",
          "UPDATE_RULE", "DELETE_RULE"},
         {"orders|person_id|lines|person_id|1|CASCADE|NO ACTION",
          "orders|line|lines|line|2|CASCADE|NO ACTION",
          "people|id|orders|person_id|1|NO ACTION|CASCADE"}},
        {"foreign keys to a table",
         adSchemaForeignKeys,
         restrictions({E, E, Variant("people")}),
         {"FK_TABLE_NAME"},
         {"orders"}},
        {"foreign keys of a table",
         adSchemaForeignKeys,
         restrictions({E, E, E, E, E, Variant("lines")}),
         {"PK_TABLE_NAME", "FK_COLUMN_NAME"},
         {"orders|person_id", "orders|line"}},
        {"indexes, unique first",
         adSchemaIndexes,
         E,
         {"TABLE_NAME", "INDEX_NAME", "PRIMARY_KEY", "UNIQUE", "ORDINAL_POSITION", "COLUMN_NAME",
          "COLLATION"},
         {"lines|PrimaryKey|T|T|1|person_id|1", "lines|PrimaryKey|T|T|2|line|1",
          "lines|PrimaryKey|T|T|3|seq|1", "orders|PrimaryKey|T|T|1|person_id|1",
          "orders|PrimaryKey|T|T|2|line|1", "people|people_name|F|T|1|name|1",
          "people|PrimaryKey|T|T|1|id|1", "people|people_city_born|F|F|1|city|1",
          "people|people_city_born|F|F|2|born|2"}},
        {"indexes of a table",
         adSchemaIndexes,
         restrictions({E, E, E, E, Variant("people")}),
         {"INDEX_NAME", "COLUMN_NAME"},
         {"people_name|name", "PrimaryKey|id", "people_city_born|city", "people_city_born|born"}},
        {"an index by name",
         adSchemaIndexes,
         restrictions({E, E, Variant("people_name")}),
         {"TABLE_NAME", "COLUMN_NAME"},
         {"people|name"}},
        {"provider types, best text match",
         adSchemaProviderTypes,
         restrictions({Variant(std::int32_t(adVarWChar)), Variant(true)}),
         {"TYPE_NAME", "DATA_TYPE", "CREATE_PARAMS", "AUTO_UNIQUE_VALUE"},
         {"VARCHAR|202|max length|F"}},
        {"provider types, numbers",
         adSchemaProviderTypes,
         restrictions({Variant(std::int32_t(adInteger))}),
         {"TYPE_NAME", "AUTO_UNIQUE_VALUE", "BEST_MATCH"},
         {"INTEGER|T|T"}},
    };
    for (const Case &k : cases) {
        // The comparison includes the order of the rows. Indexes, for example, come by table, and
        // within people the two unique ones stand before people_city_born, although that name
        // sorts first.
        RecordsetPtr rs = c->OpenSchema(k.schema, k.restrictions);
        EXPECT_EQ(rows(rs, k.columns), k.rows) << k.what;
    }
    // The literals are found the way callers look for them.
    RecordsetPtr literals = c->OpenSchema(adSchemaDBInfoLiterals);
    // Find searches forward from the current record, which in a rowset just opened is the first,
    // so no MoveFirst is needed.
    literals->Find("LiteralName = 'QUOTE_SUFFIX'");
    // Item(1) is LiteralValue, the second column; the column test above keeps it in that place.
    EXPECT_EQ(literals->Fields()->Item(1)->Value(), Variant("\""));
    // Only a lower bound, so the test does not depend on the exact keyword list.
    EXPECT_GT(c->OpenSchema(adSchemaDBInfoKeywords)->RecordCount(), 100);
}

// Checks the order twice: against a list written out here and against what the engine itself
// sorts. NOCASE folds ASCII letters only, so Alpha, ALPHA1 and alpha2 stand together, while the
// name starting with U+00C4 comes after zeta because its first UTF-8 byte is above "z". In a plain
// byte order ALPHA1 would come before Alpha, and "Beta view" before "a view".
TEST(AdoSchema, TablesComeBySystemTablesTablesAndViewsEachInNocaseOrder) {
    // Declared before the connection, so it is destroyed after it and the directory is removed
    // when the file is no longer in use.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.db"));
    // Made out of order, with names that differ in case only, a character
    // beyond ASCII and the engine's own sequence table.
    exec(path, QStringLiteral("CREATE TABLE \"zeta\" (id INTEGER PRIMARY KEY AUTOINCREMENT);"
                              "CREATE VIEW \"Beta view\" AS SELECT 1;"
                              "CREATE TABLE \"Alpha\" (id INTEGER);"
                              "CREATE TABLE \"\u00c4rger\" (id INTEGER);"
                              "CREATE TABLE \"alpha2\" (id INTEGER);"
                              "CREATE VIEW \"a view\" AS SELECT 2;"
                              "CREATE TABLE \"ALPHA1\" (id INTEGER);"
                              "INSERT INTO zeta DEFAULT VALUES;"));
    const ConnectionPtr con = open(path);
    EXPECT_EQ(rows(con->OpenSchema(adSchemaTables), {"TABLE_NAME", "TABLE_TYPE"}),
              QStringList({"sqlite_sequence|SYSTEM TABLE", "Alpha|TABLE", "ALPHA1|TABLE",
                           "alpha2|TABLE", "zeta|TABLE", QStringLiteral("\u00c4rger|TABLE"),
                           "a view|VIEW", "Beta view|VIEW"}));
    // The order is the engine's own.
    QStringList engine;
    // The CASE gives the three groups the ranks 0, 1 and 2, and the name decides within a rank.
    // The underscore is escaped because LIKE takes a bare one for any character, which would also
    // count a name such as "sqliteX" as a system table. The query runs once, in the loop's first
    // part.
    for (RecordsetPtr rs = con->Execute(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY CASE WHEN "
             "type = 'view' THEN 2 WHEN name LIKE 'sqlite\\_%' ESCAPE '\\' THEN 0 ELSE 1 END, "
             "name COLLATE NOCASE"));
         !rs->EOF_(); rs->MoveNext())
        engine << vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value());
    // Names alone this time, as the engine's query returns no type.
    QStringList ours = rows(con->OpenSchema(adSchemaTables), {"TABLE_NAME"});
    EXPECT_EQ(ours, engine);
    con->Close();
}
