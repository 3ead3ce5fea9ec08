// The statement of a SQLite table taken apart into its columns and
// constraints, each as written, and put together again unchanged.
#include "platform/adox/sqlitetabletext.h"

#include <gtest/gtest.h>

namespace {

using adox::SqliteTableText;
using Kind = SqliteTableText::Kind;

// One column as it should come out of parse. The name is compared with plainName(), so it stands
// here without its quotes: "a ""b""" in the statement is a "b" here.
struct ColumnSeen {
    const char *name;
    // The type keeps the blank before it, as in " INTEGER", and is empty for a column without one.
    // A comment after the type is not part of it.
    const char *type;
    // One kind for each constraint, in the order written. The actions and deferral words of a
    // REFERENCES clause belong to that one ForeignKey, so the NULL, DEFAULT and NOT in them add no
    // kinds of their own. COLLATE, CHECK and generated columns count as Other.
    std::vector<Kind> constraints;
};

struct TableCase {
    const char *what;
    const char *sql;
    std::vector<ColumnSeen> columns;
    // The kinds of the constraints that follow the last column, apart from those within a column's
    // definition.
    std::vector<Kind> tableConstraints;
};

TEST(SqliteTableText, ReadsEachColumnAndConstraintAsWritten) {
    const TableCase cases[] = {
        {"plain", "CREATE TABLE t (a INTEGER, b)", {{"a", " INTEGER", {}}, {"b", "", {}}}, {}},
        {"the row id with its counter",
         "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT NOT NULL)",
         {{"id", " INTEGER", {Kind::PrimaryKey}}, {"v", " TEXT", {Kind::NotNull}}},
         {}},
        {"names in every quote",
         "CREATE TABLE \"t t\" (\"a \"\"b\"\"\" VARCHAR(10), `c` DECIMAL(10, 2), [d e] "
         "UNSIGNED BIG INT, 'f' DOUBLE PRECISION)",
         {{"a \"b\"", " VARCHAR(10)", {}},
          {"c", " DECIMAL(10, 2)", {}},
          {"d e", " UNSIGNED BIG INT", {}},
          {"f", " DOUBLE PRECISION", {}}},
         {}},
        {"defaults of every shape, and Null among them",
         "CREATE TABLE t (a DEFAULT NULL, b INT DEFAULT -1 NOT NULL, c TEXT DEFAULT 'x, y' "
         "COLLATE NOCASE, d DEFAULT (1 + 2) CHECK (d > 0), e DEFAULT CURRENT_TIMESTAMP NULL)",
         {{"a", "", {Kind::Default}},
          {"b", " INT", {Kind::Default, Kind::NotNull}},
          {"c", " TEXT", {Kind::Default, Kind::Other}},
          {"d", "", {Kind::Default, Kind::Other}},
          {"e", "", {Kind::Default, Kind::Null}}},
         {}},
        {"a foreign key's own words",
         "CREATE TABLE t (p INTEGER CONSTRAINT fk REFERENCES parent (id) ON DELETE SET NULL ON "
         "UPDATE SET DEFAULT NOT DEFERRABLE INITIALLY IMMEDIATE UNIQUE)",
         {{"p", " INTEGER", {Kind::ForeignKey, Kind::Unique}}},
         {}},
        {"comments and line ends",
         "CREATE TABLE t ( -- the key\n  id INTEGER /* ours */ PRIMARY KEY,\n  v /* any */\n)",
         {{"id", " INTEGER", {Kind::PrimaryKey}}, {"v", "", {}}},
         {}},
        {"generated columns",
         "CREATE TABLE t (a INT, b INT GENERATED ALWAYS AS (a * 2) STORED, c AS (a + 1))",
         {{"a", " INT", {}}, {"b", " INT", {Kind::Other}}, {"c", "", {Kind::Other}}},
         {}},
        {"constraints of the table",
         "CREATE TABLE t (a, b, CONSTRAINT pk PRIMARY KEY (a, b), UNIQUE (b COLLATE NOCASE "
         "DESC), FOREIGN KEY (a) REFERENCES \"other\" (x), CHECK (a <> b)) WITHOUT ROWID",
         {{"a", "", {}}, {"b", "", {}}},
         {Kind::PrimaryKey, Kind::Unique, Kind::ForeignKey, Kind::Other}},
    };
    for (const TableCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString sql = QString::fromUtf8(c.sql);
        const std::optional<SqliteTableText> parsed = SqliteTableText::parse(sql);
        // Ends the test on a failure, since the lines below read through the optional.
        ASSERT_TRUE(parsed);
        // Comments, line ends and quotes that no name or type shows must still come back,
        // character for character.
        EXPECT_EQ(parsed->text(), sql);
        ASSERT_EQ(parsed->columns.size(), c.columns.size());
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            const SqliteTableText::ColumnDefinition &d = parsed->columns[i];
            EXPECT_EQ(d.plainName(), QString::fromUtf8(c.columns[i].name)) << i;
            EXPECT_EQ(d.type, QString::fromUtf8(c.columns[i].type)) << i;
            std::vector<Kind> kinds;
            for (const SqliteTableText::Constraint &k : d.constraints)
                kinds.push_back(k.kind);
            EXPECT_EQ(kinds, c.columns[i].constraints) << i;
        }
        std::vector<Kind> kinds;
        for (const SqliteTableText::Constraint &k : parsed->tableConstraints)
            kinds.push_back(k.kind);
        EXPECT_EQ(kinds, c.tableConstraints);
    }
    // The last case is read again for what the kinds do not tell, so the case with the table's
    // constraints has to stay last in the list.
    const std::optional<SqliteTableText> keys =
        SqliteTableText::parse(QString::fromUtf8(cases[std::size(cases) - 1].sql));
    ASSERT_TRUE(keys);
    EXPECT_TRUE(keys->withoutRowid);
    EXPECT_EQ(keys->tableConstraints[0].columns, (QStringList{"a", "b"}));
    // Only the name of the column is kept: the COLLATE NOCASE DESC after b is not in the list.
    EXPECT_EQ(keys->tableConstraints[1].columns, (QStringList{"b"}));
    EXPECT_EQ(keys->tableConstraints[2].relatedTable, QStringLiteral("other"));
}

// Each text fails for its own reason: a view, an empty list of columns, a quote and a comment left
// open, a statement that creates nothing, and a constraint standing before a column. The answer is
// an empty optional each time.
TEST(SqliteTableText, WhatIsNoTableOfColumnsIsNotRead) {
    for (const char *sql :
         {"CREATE VIEW v AS SELECT 1", "CREATE TABLE t ()", "CREATE TABLE t (a 'open",
          "CREATE TABLE t (a /* open", "SELECT (1)", "CREATE TABLE t (PRIMARY KEY (a), a)"})
        EXPECT_FALSE(SqliteTableText::parse(QString::fromUtf8(sql))) << sql;
}

} // namespace
