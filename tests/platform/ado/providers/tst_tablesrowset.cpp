// The tables rowset of the server engines against each engine's own
// catalog: every table and view of the test's database, names with blanks,
// quotes and non-ASCII letters, more tables than the provider reads in one
// fetch, and a description longer than the driver says its column holds.
#include "tests/platform/ado/providers/engines.h"

#include <algorithm>

using namespace ado;
using namespace enginetest;

namespace {

using V = vb::Variant;
// A default Variant as a restriction means none. rowsetLines passes it for the schema on MariaDB,
// and for the name when the whole database is wanted.
const V Empty;

// More than the rows the provider asks for in one fetch.
constexpr int ManyTables = 530;

// Each test builds its tables through db and then reads them twice: rowsetLines goes through
// OpenSchema, catalogLines asks the engine by SQL. Both give "name|type|description" with the same
// words for the types and empty text for no description, so a change to the form of one needs the
// same change in the other.
class TablesRowset : public testing::TestWithParam<Engine> {
protected:
    // GTEST_SKIP returns from SetUp, so an engine without an environment entry gets no attempt to
    // connect.
    void SetUp() override {
        if (!GetParam().environment)
            GTEST_SKIP() << "the server engines' catalog functions";
        OPEN_ENGINE_OR_SKIP(db);
    }
    // Whatever is not named PostgreSQL takes the MariaDB branches below, for quoting, catalog
    // query and comments alike. A third server engine in the list would need its own branches.
    bool postgres() const { return QLatin1String(GetParam().name) == QLatin1String("PostgreSQL"); }
    // The quote character inside a name is doubled: quote"d becomes "quote""d" on PostgreSQL,
    // while between MariaDB's backticks it stays as it is.
    QString quote(const QString &name) const {
        const QString q = postgres() ? QStringLiteral("\"") : QStringLiteral("`");
        return q + QString(name).replace(q, q + q) + q;
    }
    // The rowset's rows of the test's database: "name|type|description".
    QStringList rowsetLines(const V &name = Empty) {
        // The restriction to the public schema keeps PostgreSQL's system tables out and matches
        // the nspname condition in catalogLines.
        const V schemaName = postgres() ? V(QStringLiteral("public")) : Empty;
        // Restrictions go by position: catalog, schema, table name.
        RecordsetPtr rs = db.connection->OpenSchema(adSchemaTables,
                                                    V::array({V(db.database()), schemaName, name}));
        QStringList lines;
        for (; !rs->EOF_(); rs->MoveNext()) {
            // Null becomes empty text, which equals the '' that the PostgreSQL query selects in
            // place of a description.
            const V description = rs->Fields()->Item(V(QStringLiteral("DESCRIPTION")))->Value();
            lines << vb::CStr(rs->Fields()->Item(V(QStringLiteral("TABLE_NAME")))->Value()) +
                         QLatin1Char('|') +
                         vb::CStr(rs->Fields()->Item(V(QStringLiteral("TABLE_TYPE")))->Value()) +
                         QLatin1Char('|') +
                         (description.isNull() ? QString() : vb::CStr(description));
        }
        return lines;
    }
    // The same from the engine's own catalog. The PostgreSQL driver gives
    // no descriptions in its tables rows; MariaDB's views are described
    // "VIEW".
    QStringList catalogLines() {
        // The CASE folds each engine's own type names into the two words of the rowset, so
        // MariaDB's BASE TABLE is compared as TABLE.
        const QString sql =
            postgres()
                ? QStringLiteral(
                      "SELECT c.relname, CASE c.relkind WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END, "
                      "'' FROM pg_catalog.pg_class "
                      "c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "
                      "n.nspname = 'public' AND c.relkind IN ('r', 'v')")
                : QStringLiteral("SELECT table_name, CASE table_type WHEN 'VIEW' THEN 'VIEW' "
                                 "ELSE 'TABLE' END, table_comment FROM information_schema.tables "
                                 "WHERE table_schema = ?");
        // The list has to match the placeholders: the MariaDB query has one for the database, the
        // PostgreSQL query has none.
        const std::vector<V> parameters =
            postgres() ? std::vector<V>{} : std::vector<V>{V(db.database())};
        QStringList lines;
        for (RecordsetPtr rs = db.connection->Execute(sql, parameters); !rs->EOF_();
             rs->MoveNext()) {
            QStringList values;
            for (std::int32_t i = 0; i < 3; ++i)
                values << vb::CStr(rs->Fields()->Item(V(i))->Value());
            lines << values.join(QLatin1Char('|'));
        }
        return lines;
    }
    // GetParam() can be used here because the parameter is set before the fixture is constructed.
    EngineConnection db{GetParam()};
};

TEST_P(TablesRowset, RowsAreTheEnginesOwnCatalog) {
    // Later steps pick names by index: 1 is what the view selects from, 4 gets the comment, and 6
    // to 8 are looked up by exact name. New names belong at the end.
    QStringList names = {
        QStringLiteral("plain"),      QStringLiteral("with blank"),   QStringLiteral("quote\"d"),
        QStringLiteral("it's"),       QStringLiteral("Ærøskøbing"),   QStringLiteral("über straße"),
        QStringLiteral("日本語の表"), QStringLiteral("under_score%"), QStringLiteral("back\\slash"),
    };
    // A letter outside the basic plane (MariaDB's names take three bytes a
    // letter at most).
    if (postgres())
        names << QStringLiteral("emoji \U0001F600");
    for (const QString &name : names)
        db.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER)").arg(quote(name)));
    db.execute(QStringLiteral("CREATE VIEW %1 AS SELECT id FROM %2")
                   .arg(quote(QStringLiteral("view ü \"q\"")), quote(names[1])));
    const QString comment = QStringLiteral("A note with ünïcode and 'quotes'");
    // An apostrophe inside an SQL literal is doubled, so 'quotes' is sent as ''quotes'' and stored
    // with single ones.
    db.execute(postgres() ? QStringLiteral("COMMENT ON TABLE %1 IS '%2'")
                                .arg(quote(names[4]), QString(comment).replace("'", "''"))
                          : QStringLiteral("ALTER TABLE %1 COMMENT = '%2'")
                                .arg(quote(names[4]), QString(comment).replace("'", "''")));
    db.execute(postgres()
                   ? QStringLiteral("DO $$ BEGIN FOR i IN 1..%1 LOOP EXECUTE format('CREATE TABLE "
                                    "%I (id integer)', 'many ' || i); END LOOP; END $$")
                         .arg(ManyTables)
                   : QStringLiteral("BEGIN NOT ATOMIC DECLARE i INT DEFAULT 1; WHILE i <= %1 DO "
                                    "EXECUTE IMMEDIATE CONCAT('CREATE TABLE `many ', i, '` (id "
                                    "INT) ENGINE=MEMORY'); SET i = i + 1; END WHILE; END")
                         .arg(ManyTables));

    QStringList got = rowsetLines();
    QStringList expected = catalogLines();
    // The names, the view and the numbered tables: 10 + 1 + 530 = 541 on PostgreSQL, and 540 on
    // MariaDB, which has no emoji table. The fixed count also catches both lists being short in
    // the same way.
    EXPECT_EQ(got.size(), names.size() + 1 + ManyTables);
    EXPECT_TRUE(
        got.contains(names[4] + QStringLiteral("|TABLE|") + (postgres() ? QString() : comment)));
    EXPECT_TRUE(got.contains(QStringLiteral("view ü \"q\"|VIEW|") +
                             (postgres() ? QString() : QStringLiteral("VIEW"))));
    // Neither list has a promised order, and sorting both by the same rule makes them comparable.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);

    // A name as a restriction is matched exactly, pattern characters too.
    for (const QString &name : {names[7], names[6], names[8], names.back()})
        EXPECT_EQ(rowsetLines(V(name)), QStringList{name + QStringLiteral("|TABLE|")});
}

TEST_P(TablesRowset, ADescriptionLongerThanItsColumnIsReadWhole) {
    if (postgres())
        GTEST_SKIP() << "the PostgreSQL driver gives no descriptions in its tables rows";
    // The loop stops at 1906 characters, after part 167, which is below the 2048 MariaDB allows
    // for a table comment. The running numbers make a cut or repeated piece show in the
    // comparison. The text has no apostrophe, so it goes into the literal undoubled.
    QString comment;
    for (int i = 0; comment.size() < 1900; ++i)
        comment += QStringLiteral("part %1 ü, ").arg(i);
    db.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER)").arg(quote(QStringLiteral("long"))));
    db.execute(postgres() ? QStringLiteral("COMMENT ON TABLE %1 IS '%2'")
                                .arg(quote(QStringLiteral("long")), comment)
                          : QStringLiteral("ALTER TABLE %1 COMMENT = '%2'")
                                .arg(quote(QStringLiteral("long")), comment));
    // The whole rowset is this one line, so the test needs a database that holds no tables left by
    // another test.
    EXPECT_EQ(rowsetLines(), QStringList{QStringLiteral("long|TABLE|") + comment});
}

INSTANTIATE_TEST_SUITE_P(Engines, TablesRowset, testing::ValuesIn(engines), engineName);

} // namespace
