// The tables rowset on PostgreSQL, read by the provider's own catalog query,
// against the same rowset read through the driver's SQLTables: row by row
// and column by column, on a database holding every kind of relation the
// driver lists, for each kind of restriction.
#include "platform/ado/odbcsession.h"
#include "tests/platform/ado/providers/engines.h"

using namespace ado;
using namespace enginetest;

namespace {

using V = vb::Variant;
// Leaves a restriction open. It is not the same request as an empty string, V(QString()), which
// the cases below pass separately in the catalog, schema and name places.
const V Empty;

// Writes the type number before the text, so that two readings differ when a value has the same
// text but another type. A string public becomes 8:public. Null and Empty get marks of their own,
// since a rowset that gives one for the other must not pass as equal.
QString shown(const V &v) {
    if (v.isNull())
        return QStringLiteral("<Null>");
    if (v.isEmpty())
        return QStringLiteral("<Empty>");
    return QStringLiteral("%1:%2").arg(int(v.varType())).arg(vb::CStr(v));
}

// Every row of a rowset, each value with its type.
QStringList linesOf(Rowset &rs) {
    QStringList lines;
    Row row;
    // Reads forward to the end of the rowset, filling the same row again each time. The callers
    // pass a freshly opened rowset for every reading.
    while (rs.nextRow(row, nullptr)) {
        QStringList values;
        for (const V &v : row)
            values << shown(v);
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

// Gives the same form of lines for rows already collected, which is how tableRows returns them.
QStringList linesOf(const std::vector<Row> &rows) {
    QStringList lines;
    for (const Row &row : rows) {
        QStringList values;
        for (const V &v : row)
            values << shown(v);
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

// Makes an SQL identifier of any name by doubling the quotes inside it: quote"d becomes
// "quote""d". Without quoting PostgreSQL would also fold Plain to plain, and the two tables would
// collide.
QString quote(const QString &name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

const Engine postgres{"PostgreSQL", "CORVANE_TEST_PG_DSN"};

// Holds a connection to PostgreSQL alone, hence a plain fixture without the engine parameter. The
// tests call makeRelations() first and then read the tables rowset from the session, naming the
// source where it matters.
class TablesCatalogQuery : public testing::Test {
protected:
    void SetUp() override {
        if (!db.open())
            GTEST_SKIP() << "no CORVANE_TEST_PG_DSN in the environment; run under "
                            "scripts/servers.sh";
        // The choice between catalog function and catalog query exists on the ODBC session only,
        // so the general session is cast down to it. A failed cast is fatal in SetUp, and
        // GoogleTest then does not run the test body, which uses the pointer unchecked. The
        // pointer is borrowed from the connection and must not outlive it.
        session = dynamic_cast<odbc::OdbcSession *>(&db.connection->session());
        ASSERT_TRUE(session);
    }
    // The rowset by both ways; fails the test where they differ. Returns the
    // driver's lines.
    QStringList compare(const std::vector<V> &restrictions) {
        // The query is asked for by name as well as by default. Named, it throws where it cannot
        // answer; by default the session turns to the driver instead, so the default reading alone
        // could agree without the query ever having run.
        const QStringList byFunction =
            linesOf(*session->tablesRowset(restrictions, odbc::TablesSource::CatalogFunction));
        const QStringList byQuery =
            linesOf(*session->tablesRowset(restrictions, odbc::TablesSource::CatalogQuery));
        const QStringList best = linesOf(*session->tablesRowset(restrictions));
        EXPECT_EQ(byQuery, byFunction) << describe(restrictions);
        EXPECT_EQ(best, byFunction) << describe(restrictions);
        return byFunction;
    }
    static std::string describe(const std::vector<V> &restrictions) {
        QStringList parts;
        for (const V &v : restrictions)
            parts << shown(v);
        return ("restrictions " + parts.join(QLatin1String(", "))).toStdString();
    }
    // Creates without dropping anything first, so it can run only once in a database. The order
    // matters: the index needs the table plain from the first loop, the partition needs its
    // parent, and each schema must stand before its tables.
    void makeRelations() {
        for (const QString &name : tableNames)
            db.execute(QStringLiteral("CREATE TABLE %1 (id integer)").arg(quote(name)));
        // A sequence, an index and a composite type have rows in pg_class just as tables do, so
        // they show whether the query treats them as the driver does. The two odd schemas differ
        // only in _ against X: read as a LIKE pattern, the first name's underscore would match the
        // second schema as well.
        const char *const relations[] = {
            "CREATE VIEW \"a view\" AS SELECT 1 AS x",
            "CREATE MATERIALIZED VIEW \"a matview\" AS SELECT 1 AS x",
            "CREATE TABLE parted (id integer) PARTITION BY RANGE (id)",
            "CREATE TABLE \"parted 1\" PARTITION OF parted FOR VALUES FROM (0) TO (10)",
            "CREATE SEQUENCE a_sequence",
            "CREATE INDEX an_index ON plain (id)",
            "CREATE TYPE a_type AS (a integer)",
            "CREATE SCHEMA other",
            "CREATE TABLE other.plain (id integer)",
            "CREATE TABLE other.\"only there\" (id integer)",
            "CREATE VIEW other.\"view there\" AS SELECT 1 AS x",
            "CREATE SCHEMA \"Odd_%\\ 'sch\"\"ema\"",
            "CREATE TABLE \"Odd_%\\ 'sch\"\"ema\".x (id integer)",
            "CREATE SCHEMA \"OddX%\\ 'sch\"\"ema\"",
            "CREATE TABLE \"OddX%\\ 'sch\"\"ema\".x (id integer)",
            // Temporary relations of this session, and below of another one.
            "CREATE TEMPORARY TABLE temp_table (id integer)",
            "CREATE TEMPORARY VIEW temp_view AS SELECT 1 AS x",
        };
        for (const char *sql : relations)
            db.execute(QString::fromUtf8(sql));
        other = std::make_shared<Connection>();
        other->Open(db.connectionString());
        other->Execute(QStringLiteral("CREATE TEMPORARY TABLE their_temp (id integer)"));
        // A foreign table needs a wrapper; one without a handler takes no
        // extension, but only a superuser may make it.
        try {
            db.execute(QStringLiteral("CREATE FOREIGN DATA WRAPPER corvane_wrapper"));
            db.execute(QStringLiteral(
                "CREATE SERVER corvane_server FOREIGN DATA WRAPPER corvane_wrapper"));
            db.execute(QStringLiteral(
                "CREATE FOREIGN TABLE \"a foreign table\" (id integer) SERVER corvane_server"));
            // Reached only when wrapper, server and table were all made. After a refusal the flag
            // stays false and the test leaves out its check for the foreign table.
            foreignTables = true;
        } catch (const vb::VbError &) {
        }
    }
    // The server picks the name of a session's temporary schema, so it has to be asked for. Call
    // this after makeRelations(): until the session has made a temporary object
    // pg_my_temp_schema() gives 0, and no namespace matches that.
    QString tempSchema() {
        return vb::CStr(db.scalar(QStringLiteral(
            "SELECT nspname FROM pg_catalog.pg_namespace WHERE oid = pg_my_temp_schema()")));
    }

    EngineConnection db{postgres};
    odbc::OdbcSession *session = nullptr;
    // Kept as a member because a temporary table lasts only as long as its session: closing this
    // connection early would remove their_temp before the rowsets are read.
    ConnectionPtr other;
    bool foreignTables = false;
    // Names that a careless query would confuse or break on. As a LIKE pattern under_score also
    // matches underXscore, plain and Plain differ only in case, and the last name would drop the
    // table plain if it were pasted into SQL without quoting.
    const QStringList tableNames = {
        QStringLiteral("plain"),
        QStringLiteral("Plain"),
        QStringLiteral("with blank"),
        QStringLiteral("it's"),
        QStringLiteral("quote\"d"),
        QStringLiteral("under_score"),
        QStringLiteral("underXscore"),
        QStringLiteral("per%cent"),
        QStringLiteral("perXcent and more"),
        QStringLiteral("back\\slash"),
        QStringLiteral("back\\\\two"),
        QStringLiteral("Ærøskøbing"),
        QStringLiteral("日本語の表"),
        QStringLiteral("emoji \U0001F600"),
        // Sorted by code point: the wide letter before the emoji, as bytes.
        QStringLiteral("x\uFF21"),
        QStringLiteral("x\U0001F600"),
        QStringLiteral("pg_looks_system"),
        QStringLiteral("x'; DROP TABLE plain; --"),
    };
};

TEST_F(TablesCatalogQuery, GivesTheDriversRowsForEveryRestriction) {
    makeRelations();
    const V database(db.database());
    const V temp(tempSchema());
    // This is the bare name, with one double quote; the CREATE SCHEMA statement writes it doubled
    // because it stands inside a quoted identifier there.
    const V odd(QStringLiteral("Odd_%\\ 'sch\"ema"));
    const QStringList types = {QString(),
                               QStringLiteral("TABLE"),
                               QStringLiteral("VIEW"),
                               QStringLiteral("SYSTEM TABLE"),
                               QStringLiteral("MATVIEW"),
                               QStringLiteral("FOREIGN TABLE")};
    // No restriction, and each kind alone.
    std::vector<std::vector<V>> cases = {
        {},
        {database},
        {V(QStringLiteral("another_database"))},
        {V(QString())},
        {Empty, V(QStringLiteral("public"))},
        {Empty, V(QStringLiteral("other"))},
        {Empty, V(QStringLiteral("pg_catalog"))},
        {Empty, V(QStringLiteral("information_schema"))},
        {Empty, temp},
        {Empty, odd},
        {Empty, V(QStringLiteral("Odd__\\ 'sch\"ema"))},
        {Empty, V(QStringLiteral("nowhere"))},
        {Empty, V(QString())},
        {Empty, Empty, V(QStringLiteral("PLAIN"))},
        {Empty, Empty, V(QStringLiteral("only there"))},
        {Empty, Empty, V(QStringLiteral("pg_class"))},
        {Empty, Empty, V(QStringLiteral("temp_table"))},
        {Empty, Empty, V(QStringLiteral("under%"))},
        {Empty, Empty, V(QString())},
        {Empty, V(QStringLiteral("other")), V(QStringLiteral("plain"))},
        {Empty, V(QStringLiteral("pg_catalog")), V(QStringLiteral("pg_class"))},
        {Empty, odd, V(QStringLiteral("x"))},
        {Empty, temp, V(QStringLiteral("temp_view"))},
        {database, V(QStringLiteral("public")), V(QStringLiteral("plain"))},
    };
    for (const QString &name : tableNames)
        cases.push_back({Empty, Empty, V(name)});
    // Each case with each type the query answers.
    for (std::size_t i = 0, n = cases.size(); i < n; ++i)
        for (const QString &type : types) {
            if (type.isEmpty())
                continue;
            std::vector<V> typed = cases[i];
            // Fills the missing places with Empty so that the type lands in the fourth: {database}
            // becomes {database, Empty, Empty, VIEW}. The work is done on a copy, as appending to
            // cases may move its elements.
            typed.resize(3);
            typed.push_back(V(type));
            cases.push_back(typed);
        }
    for (const std::vector<V> &c : cases)
        compare(c);

    // What the comparison stands on: the kinds are there, as the driver names them.
    const QStringList all = compare({database});
    const QStringList system = compare({Empty, Empty, Empty, V(QStringLiteral("SYSTEM TABLE"))});
    // Looks for neighbouring schema, name and type values, each with the string tag 8, as in
    // |8:public|8:a view|8:VIEW|. The bars at both ends make it match whole values only, and the
    // count of one also rules out a relation listed twice.
    auto has = [](const QStringList &lines, const QString &schemaName, const QString &name,
                  const QString &type) {
        return lines.filter(QStringLiteral("|8:%1|8:%2|8:%3|").arg(schemaName, name, type))
                   .size() == 1;
    };
    EXPECT_TRUE(
        has(all, QStringLiteral("public"), QStringLiteral("a view"), QStringLiteral("VIEW")));
    EXPECT_TRUE(
        has(all, QStringLiteral("public"), QStringLiteral("a matview"), QStringLiteral("MATVIEW")));
    EXPECT_TRUE(
        has(all, QStringLiteral("public"), QStringLiteral("parted"), QStringLiteral("TABLE")));
    EXPECT_TRUE(
        has(all, QStringLiteral("public"), QStringLiteral("back\\slash"), QStringLiteral("TABLE")));
    // The driver counts what lies in the session's temporary schema as system tables, and that
    // goes for a view too: temp_view is expected as SYSTEM TABLE, not as VIEW.
    EXPECT_TRUE(
        has(all, temp.stringRef(), QStringLiteral("temp_view"), QStringLiteral("SYSTEM TABLE")));
    EXPECT_TRUE(has(system, temp.stringRef(), QStringLiteral("temp_table"),
                    QStringLiteral("SYSTEM TABLE")));
    EXPECT_TRUE(has(system, QStringLiteral("pg_catalog"), QStringLiteral("pg_class"),
                    QStringLiteral("SYSTEM TABLE")));
    if (foreignTables)
        EXPECT_TRUE(has(all, QStringLiteral("public"), QStringLiteral("a foreign table"),
                        QStringLiteral("FOREIGN TABLE")));
    else
        std::printf("foreign tables left out: the server refused a wrapper\n");
    // Each name restriction found its table alone, backslashes and pattern
    // characters included; the name that looks like SQL ran as none.
    for (const QString &name : tableNames)
        EXPECT_EQ(compare({Empty, V(QStringLiteral("public")), V(name)}).size(), 1)
            << name.toStdString();
    // The count would raise an error if the name with DROP TABLE in it had run as SQL. It is 0
    // because no rows were ever inserted.
    EXPECT_EQ(vb::CLng(db.scalar(QStringLiteral("SELECT count(*) FROM plain"))), 0);
}

TEST_F(TablesCatalogQuery, ANameWithoutItsSchemaIsLookedForInTheCurrentSchema) {
    makeRelations();
    const std::vector<V> plain{Empty, Empty, V(QStringLiteral("plain"))};
    // Both public and other hold a table plain, yet only one row comes back while public is the
    // current schema.
    EXPECT_EQ(compare(plain).size(), 1);
    // PostgreSQL passes over schemas on the path that do not exist, so the second path makes other
    // the current schema. The third leaves no current schema at all. In the loop only the
    // agreement of the readings is checked, not how many rows they give.
    for (const QString &path : {QStringLiteral("other"), QStringLiteral("nowhere, other, public"),
                                QStringLiteral("''")}) {
        SCOPED_TRACE(path.toStdString());
        db.execute(QStringLiteral("SET search_path = ") + path);
        compare(plain);
        compare({Empty, Empty, V(QStringLiteral("only there")), V(QStringLiteral("TABLE"))});
    }
    db.execute(QStringLiteral("SET search_path = ''"));
    // With no current schema to narrow the search, public.plain and other.plain are both found.
    EXPECT_EQ(compare(plain).size(), 2);
}

// The driver pastes the current schema into its query as a LIKE pattern:
// a schema with pattern characters finds the tables of other schemas too,
// and one with a quote breaks the query. The query looks in the current
// schema alone.
TEST_F(TablesCatalogQuery, TheCurrentSchemaIsNotAPattern) {
    makeRelations();
    // In a LIKE pattern the underscore stands for any one character, so sch_a matches schXa too.
    // Both schemas get a table x, which shows whether the search strayed.
    db.execute(QStringLiteral("CREATE SCHEMA sch_a"));
    db.execute(QStringLiteral("CREATE SCHEMA \"schXa\""));
    db.execute(QStringLiteral("CREATE TABLE sch_a.x (id integer)"));
    db.execute(QStringLiteral("CREATE TABLE \"schXa\".x (id integer)"));
    const std::vector<V> x{Empty, Empty, V(QStringLiteral("x"))};
    // Picks the second column, the schema, and leaves the type tag on it, hence 8:sch_a in the
    // expected lists.
    auto schemasOf = [](const QStringList &lines) {
        QStringList schemas;
        for (const QString &line : lines)
            schemas << line.section(QLatin1Char('|'), 1, 1);
        return schemas;
    };
    db.execute(QStringLiteral("SET search_path = sch_a"));
    // The sources are read one by one here, since compare() would fail on the very difference this
    // test pins down. The driver's rows come in byte order, X before the underscore.
    EXPECT_EQ(schemasOf(linesOf(*session->tablesRowset(x, odbc::TablesSource::CatalogFunction))),
              QStringList({QStringLiteral("8:schXa"), QStringLiteral("8:sch_a")}));
    EXPECT_EQ(schemasOf(linesOf(*session->tablesRowset(x))),
              QStringList{QStringLiteral("8:sch_a")});

    db.execute(QStringLiteral("SET search_path = \"Odd_%\\ 'sch\"\"ema\""));
    // The quote in the schema name ends the string in the driver's query too early, and the
    // reading fails. The default source must still find the table, and only the one in this
    // schema, not the one in the schema spelled with X.
    EXPECT_THROW(session->tablesRowset(x, odbc::TablesSource::CatalogFunction), vb::VbError);
    EXPECT_EQ(schemasOf(linesOf(*session->tablesRowset(x))),
              QStringList{QStringLiteral("8:Odd_%\\ 'sch\"ema")});
}

// The rows the other schema rowsets walk: every table, or every view.
TEST_F(TablesCatalogQuery, TableRowsOfATypeListAreTheDrivers) {
    makeRelations();
    // An empty type list asks for every type. Three type lists with three schema restrictions make
    // nine readings from each source.
    for (const QString &types : {QString(), QStringLiteral("TABLE"), QStringLiteral("VIEW")})
        for (const V &schemaName :
             {Empty, V(QStringLiteral("public")), V(QStringLiteral("other"))}) {
            const QStringList byFunction = linesOf(session->tableRows(
                Empty, schemaName, Empty, types, odbc::TablesSource::CatalogFunction));
            EXPECT_EQ(linesOf(session->tableRows(Empty, schemaName, Empty, types,
                                                 odbc::TablesSource::CatalogQuery)),
                      byFunction)
                << types.toStdString();
            // Two empty lists would also compare equal, so each combination must yield rows. The
            // schema other has a view of its own for this reason; without it the reading of VIEW
            // there would be empty.
            EXPECT_FALSE(byFunction.isEmpty());
        }
}

// Type lists the query does not answer go to the driver.
TEST_F(TablesCatalogQuery, OtherTypeListsAreTheDriversOwn) {
    makeRelations();
    for (const QString &types : {QStringLiteral("table"), QStringLiteral("'VIEW'"),
                                 QStringLiteral("TABLE,VIEW"), QStringLiteral("%")}) {
        // Asked for by name, the query refuses these lists with an error and does not fall back.
        // Only the default source goes to the driver, which the two comparisons below check
        // through tableRows and through the type restriction of tablesRowset.
        EXPECT_THROW(
            session->tableRows(Empty, Empty, Empty, types, odbc::TablesSource::CatalogQuery),
            vb::VbError)
            << types.toStdString();
        EXPECT_EQ(linesOf(session->tableRows(Empty, Empty, Empty, types)),
                  linesOf(session->tableRows(Empty, Empty, Empty, types,
                                             odbc::TablesSource::CatalogFunction)));
        EXPECT_EQ(linesOf(*session->tablesRowset({Empty, Empty, Empty, V(types)})),
                  linesOf(*session->tablesRowset({Empty, Empty, Empty, V(types)},
                                                 odbc::TablesSource::CatalogFunction)));
    }
}

// With other driver settings the driver lists other rows: the query is not used.
TEST_F(TablesCatalogQuery, ADriverShowingSystemTablesIsAskedItself) {
    makeRelations();
    // The setting belongs to the connection string, so it takes a second connection; the fixture's
    // own was opened without it.
    auto shows = std::make_shared<Connection>();
    shows->Open(db.connectionString() + QStringLiteral(";ShowSystemTables=1"));
    auto *s = dynamic_cast<odbc::OdbcSession *>(&shows->session());
    ASSERT_TRUE(s);
    EXPECT_THROW(s->tablesRowset({}, odbc::TablesSource::CatalogQuery), vb::VbError);
    const QStringList lines = linesOf(*s->tablesRowset({}));
    EXPECT_EQ(lines, linesOf(*s->tablesRowset({}, odbc::TablesSource::CatalogFunction)));
    // Shows that the setting took effect, which two equal lists alone would not tell.
    EXPECT_GT(lines.filter(QStringLiteral("|8:pg_catalog|")).size(), 0);
    shows->Close();
}

} // namespace
