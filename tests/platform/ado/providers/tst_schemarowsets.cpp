// Schema rowsets over every engine: the same objects made on each, read back
// through the standard rowsets, with the engines' real differences (catalog
// and schema names, key names, type codes) written in the data.
#include "tests/platform/ado/providers/engines.h"

using namespace ado;
using namespace enginetest;

namespace {

using V = vb::Variant;
// An Empty place in a restriction list leaves that column unrestricted, so that a later place can
// be given on its own, as the table name is in {Empty, Empty, sr_parent}.
const V Empty;

class SchemaRowsets : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        OPEN_ENGINE_OR_SKIP(db);
        const QString engine = QString::fromLatin1(GetParam().name);
        // The drops go from the dependent object to the one it depends on: sr_view selects from
        // sr_parent and sr_child refers to it by foreign key, so an engine may refuse to drop
        // sr_parent while either still stands.
        db.tryExecute({QStringLiteral("DROP VIEW sr_view"), QStringLiteral("DROP TABLE sr_child"),
                       QStringLiteral("DROP TABLE sr_parent")});
        db.execute(QStringLiteral("CREATE TABLE sr_parent (id INTEGER NOT NULL PRIMARY KEY, "
                                  "code VARCHAR(10) NOT NULL)"));
        db.execute(QStringLiteral("CREATE UNIQUE INDEX sr_parent_code ON sr_parent (code)"));
        db.execute(QStringLiteral("CREATE TABLE sr_child (id INTEGER NOT NULL PRIMARY KEY, "
                                  "parent_id INTEGER NOT NULL, note VARCHAR(20), "
                                  "FOREIGN KEY (parent_id) REFERENCES sr_parent (id))"));
        // InnoDB makes an index of its own for a foreign key and gives it up once an explicit one
        // can serve, so MariaDB too is expected to list only the primary key and sr_child_parent
        // for this table.
        db.execute(QStringLiteral("CREATE INDEX sr_child_parent ON sr_child (parent_id)"));
        db.execute(QStringLiteral("CREATE VIEW sr_view AS SELECT id, code FROM sr_parent"));
        // SQLite has no stored procedures and takes neither branch, so the tests expect an empty
        // procedures rowset there. PostgreSQL replaces the function in place, while MariaDB's
        // plain CREATE PROCEDURE would fail on one left from before and needs the drop.
        if (engine == QLatin1String("PostgreSQL")) {
            db.execute(QStringLiteral("CREATE OR REPLACE FUNCTION sr_proc(n integer) RETURNS "
                                      "integer AS 'SELECT n + 1' LANGUAGE sql"));
        } else if (engine == QLatin1String("MariaDB")) {
            db.tryExecute({QStringLiteral("DROP PROCEDURE sr_proc")});
            db.execute(
                QStringLiteral("CREATE PROCEDURE sr_proc(IN n INT) SELECT n + 1 AS next_value"));
        }
    }
    const Engine &engine() const { return GetParam(); }
    // The test's own catalog as a restriction (Empty on SQLite).
    V own() const { return db.database().isEmpty() ? V() : V(db.database()); }

    // The named columns of every row of a schema rowset, as text ("<null>"
    // for Null), one line a row.
    QStringList rows(int schema, std::vector<V> restrictions, const QStringList &columns) {
        // On a server, only the test's own database.
        if (!db.database().isEmpty() && !restrictions.empty()) {
            // The foreign key rowset takes the key table's catalog, schema and name first and the
            // referring table's after them, so its own catalog stands at index 3 and sr_child at
            // index 5. A list for that schema must therefore have at least four places. The other
            // rowsets read here with restrictions have their catalog at index 0.
            const std::size_t catalog = schema == adSchemaForeignKeys ? 3 : 0;
            restrictions[catalog] = V(db.database());
        }
        // No restrictions are passed as an Empty value, not as an array of no elements. The list
        // came in by value, so filling in the catalog and moving it away leaves the case table as
        // it was.
        RecordsetPtr rs = db.connection->OpenSchema(
            schema, restrictions.empty() ? V() : V::array(std::move(restrictions)));
        QStringList lines;
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList values;
            for (const QString &c : columns) {
                const V v = rs->Fields()->Item(V(c))->Value();
                // Null gets a mark of its own so that it cannot pass for an empty string: SQLite's
                // missing catalog and schema read as <null>|<null>|sr_parent|TABLE.
                values << (v.isNull() ? QStringLiteral("<null>") : vb::CStr(v));
            }
            lines << values.join(QLatin1Char('|'));
        }
        return lines;
    }
    // GoogleTest sets the parameter before it constructs the fixture, so a member initialiser may
    // already read GetParam().
    EngineConnection db{GetParam()};
};

// One rowset to read and what each engine should give. The lists in expected stand in the order
// SQLite, PostgreSQL, MariaDB, and each row is written as rows() joins it, with <db> where the
// name of the test's database belongs.
struct RowsetCase {
    const char *what;
    int schema;
    std::vector<V> restrictions;
    QStringList columns;
    PerEngine<QStringList> expected; // the rows, or for contains: rows that must be among them
    // When false, the rows must be the expected ones, complete and in order. When true, others may
    // stand among them, as the server's other databases do in the catalogs. An empty expected list
    // then asks only that the rowset opens and can be read to its end, as for the schemata of
    // SQLite and MariaDB.
    bool contains = false;
};

TEST_P(SchemaRowsets, ReadTheObjectsAsEachEngineKeepsThem) {
    const V child(QStringLiteral("sr_child"));
    const RowsetCase cases[] = {
        {"tables",
         adSchemaTables,
         {Empty, Empty, V(QStringLiteral("sr_parent"))},
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"},
         {{"<null>|<null>|sr_parent|TABLE"},
          {"<db>|public|sr_parent|TABLE"},
          {"<db>|<null>|sr_parent|TABLE"}}},
        {"views as tables",
         adSchemaTables,
         {Empty, Empty, V(QStringLiteral("sr_view"))},
         {"TABLE_NAME", "TABLE_TYPE"},
         {{"sr_view|VIEW"}, {"sr_view|VIEW"}, {"sr_view|VIEW"}}},
        {"columns",
         adSchemaColumns,
         {Empty, Empty, child},
         {"COLUMN_NAME", "ORDINAL_POSITION", "IS_NULLABLE", "DATA_TYPE",
          "CHARACTER_MAXIMUM_LENGTH"},
         {{"id|1|False|3|<null>", "parent_id|2|False|3|<null>", "note|3|True|202|20"},
          {"id|1|False|3|<null>", "parent_id|2|False|3|<null>", "note|3|True|202|20"},
          {"id|1|False|3|<null>", "parent_id|2|False|3|<null>", "note|3|True|202|20"}}},
        {"primary keys",
         adSchemaPrimaryKeys,
         {Empty, Empty, child},
         {"TABLE_NAME", "COLUMN_NAME", "ORDINAL", "PK_NAME"},
         {{"sr_child|id|1|PrimaryKey"},
          {"sr_child|id|1|sr_child_pkey"},
          {"sr_child|id|1|PRIMARY"}}},
        {"foreign keys",
         adSchemaForeignKeys,
         {Empty, Empty, Empty, Empty, Empty, child},
         {"PK_TABLE_NAME", "PK_COLUMN_NAME", "FK_TABLE_NAME", "FK_COLUMN_NAME", "ORDINAL"},
         {{"sr_parent|id|sr_child|parent_id|1"},
          {"sr_parent|id|sr_child|parent_id|1"},
          {"sr_parent|id|sr_child|parent_id|1"}}},
        {"indexes, unique ones first",
         adSchemaIndexes,
         {Empty, Empty, Empty, Empty, child},
         {"INDEX_NAME", "PRIMARY_KEY", "UNIQUE", "COLUMN_NAME"},
         {{"PrimaryKey|True|True|id", "sr_child_parent|False|False|parent_id"},
          {"sr_child_pkey|True|True|id", "sr_child_parent|False|False|parent_id"},
          {"PRIMARY|True|True|id", "sr_child_parent|False|False|parent_id"}}},
        {"procedures",
         adSchemaProcedures,
         {Empty, Empty, V(QStringLiteral("sr_proc"))},
         {"PROCEDURE_NAME", "PROCEDURE_TYPE"},
         // SQLite keeps none; PostgreSQL's are functions, MariaDB's procedures.
         {{}, {"sr_proc|3"}, {"sr_proc|2"}}},
        {"catalogs",
         adSchemaCatalogs,
         {},
         {"CATALOG_NAME"},
         {{}, {"<db>"}, {"<db>", "corvane_other"}},
         true},
        {"schemata", adSchemaSchemata, {}, {"SCHEMA_NAME"}, {{}, {"public"}, {}}, true},
        {"literals",
         adSchemaDBInfoLiterals,
         {},
         {"LiteralName", "LiteralValue"},
         {{"QUOTE|\"", "QUOTE_SUFFIX|\""},
          {"QUOTE|\"", "QUOTE_SUFFIX|\""},
          {"QUOTE|`", "QUOTE_SUFFIX|`"}},
         true},
    };
    for (const RowsetCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList got = rows(c.schema, c.restrictions, c.columns);
        // Each test works in a database of its own.
        QStringList expected = c.expected.of(engine());
        // The replacement works in place, which is why expected is a copy of the case's list. With
        // a database named d1, <db>|public|sr_parent|TABLE becomes d1|public|sr_parent|TABLE.
        // SQLite's lists do not use the mark.
        expected.replaceInStrings(QStringLiteral("<db>"), db.database());
        if (!c.contains) {
            // Comparing whole lists also checks the order of the rows, which the index case relies
            // on for the unique index coming first.
            EXPECT_EQ(got, expected);
            continue;
        }
        for (const QString &line : expected)
            EXPECT_TRUE(got.contains(line))
                << line.toStdString() << " not in " << got.join(QStringLiteral("; ")).toStdString();
    }
}

// Reads the definitions straight from OpenSchema, without rows(), so it has to put the test's
// catalog into the restrictions itself through own(). The checks look for a piece of the text
// only, because engines may store a definition in other words than it was written in.
TEST_P(SchemaRowsets, DefinitionsOfViewsAndProceduresAreText) {
    const RecordsetPtr views = db.connection->OpenSchema(
        adSchemaViews, V::array({own(), Empty, V(QStringLiteral("sr_view"))}));
    ASSERT_FALSE(views->EOF_());
    // Read by position, as callers do.
    EXPECT_TRUE(vb::CStr(views->Fields()->Item(V(std::int32_t(3)))->Value())
                    .contains(QStringLiteral("sr_parent")));

    const RecordsetPtr procedures = db.connection->OpenSchema(
        adSchemaProcedures, V::array({own(), Empty, V(QStringLiteral("sr_proc"))}));
    // The null pointer marks the engine that keeps no procedures, where the rowset must be empty.
    // The text looked for is what both bodies share: SELECT n + 1 on PostgreSQL and SELECT n + 1
    // AS next_value on MariaDB.
    const PerEngine<const char *> body{nullptr, "n + 1", "n + 1"};
    if (!body.of(engine())) {
        EXPECT_TRUE(procedures->EOF_());
        return;
    }
    // A fatal check, because the next statement reads fields of the current row and there is none
    // at the end of the rowset.
    ASSERT_FALSE(procedures->EOF_());
    EXPECT_TRUE(vb::CStr(procedures->Fields()->Item(V(std::int32_t(4)))->Value())
                    .contains(QLatin1String(body.of(engine()))));
}

TEST_P(SchemaRowsets, ProviderPropertiesTellTheDriverAndItsUsage) {
    struct PropertyCase {
        const char *name;
        PerEngine<QString> value; // "" where the provider has no such property
    };
    const PropertyCase cases[] = {
        {"Driver Name", {"", "psqlodbcw.so", "libmaodbc.so"}},
        {"DBMS Name", {"SQLite", "PostgreSQL", "MariaDB"}},
        {"Catalog Location", {"", "1", "1"}},
        // Non-zero where names carry a schema.
        {"Schema Usage", {"", "29", "0"}},
    };
    for (const PropertyCase &c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyPtr p = db.connection->Properties()->find(QLatin1String(c.name));
        const QString expected = c.value.of(engine());
        if (expected.isEmpty()) {
            EXPECT_TRUE(!p || p->Value().isEmpty() || vb::CStr(p->Value()).isEmpty() ||
                        qstrcmp(c.name, "DBMS Name") != 0);
            continue;
        }
        // The lookup can give a null pointer for a property the provider lacks, so this must stop
        // the test before the value is read.
        ASSERT_TRUE(p);
        EXPECT_EQ(vb::CStr(p->Value()), expected);
    }
    const PropertyPtr prompt = db.connection->Properties()->find(QStringLiteral("Prompt"));
    // The property is required only of engines that have an environment entry; for the others
    // nothing is asked of it, present or not.
    if (engine().environment) {
        ASSERT_TRUE(prompt);
        EXPECT_EQ(vb::CLng(prompt->Value()), 4); // never: drivers show no dialog here
    }
}

// Runs each test of the suite once for every entry of engines, with engineName giving the suffix
// that tells the runs apart in the report.
INSTANTIATE_TEST_SUITE_P(Engines, SchemaRowsets, testing::ValuesIn(engines), engineName);

} // namespace
