// The statements that rename a table when the catalog cannot: per provider,
// with the typed name's quote characters doubled.
#include "tessary/model/treewindow/renamestatement.h"

#include <gtest/gtest.h>

namespace {

// Checks the exact SQL text that RenameStatement returns for a table of provider keys, schemas and
// names. Each row of the array becomes one parameterized test, which converts the strings to
// QString, calls the function once and compares the result, or expects none. No database is
// opened, so the text alone is judged here, not whether an engine accepts it.
struct RenameCase {
    const char *providerKey;
    const char *schema;
    const char *oldName;
    const char *newName;
    const char *statement; // nullptr: the provider has none
};

class RenameStatements : public testing::TestWithParam<RenameCase> {};

TEST_P(RenameStatements, DoubleTheDelimitersOfTheNames) {
    const RenameCase &c = GetParam();
    const std::optional<QString> statement =
        tessary::RenameStatement(QLatin1String(c.providerKey), QString::fromUtf8(c.schema),
                                 QString::fromUtf8(c.oldName), QString::fromUtf8(c.newName));
    if (!c.statement) {
        EXPECT_FALSE(statement);
        return;
    }
    // ASSERT leaves the test on an empty optional, which the next line would otherwise
    // dereference.
    ASSERT_TRUE(statement);
    EXPECT_EQ(*statement, QString::fromUtf8(c.statement));
}

// In the second row the quote in a"b is doubled inside the delimited name and the apostrophe in
// d'o is doubled for the string literal around it. The new name stands in its literal without
// delimiters, so its double quotes stay as typed.
const RenameCase renameCases[] = {
    {"SQLOLEDB.1", "dbo", "old", "new", "sp_rename '\"dbo\".\"old\"','new'"},
    {"SQLOLEDB.1", "d'o", "a\"b", "it's \"x\"", "sp_rename '\"d''o\".\"a\"\"b\"','it''s \"x\"'"},
    {"OraOLEDB.Oracle.1", "", "A\"B", "C D", "RENAME \"A\"\"B\" TO \"C D\""},
    {"~myodbc3.dll", "", "a`b", "c`d'e", "ALTER TABLE `a``b` RENAME TO `c``d'e`"},
    {"~libmaodbc.so", "", "t", "x`y", "ALTER TABLE `t` RENAME TO `x``y`"},
    {"ASAProv.80", "", "o'ld", "n'ew", "exec sp_rename 'o''ld','n''ew'"},
    {"~DBODBC8.DLL", "", "a", "b", "exec sp_rename 'a','b'"},
    {"Sybase.ASEOLEDBProvider.2", "", "a", "b'", "exec sp_rename 'a','b'''"},
    {"SQLite", "", "Order Line", "Odd \"q\" [b]",
     "ALTER TABLE \"Order Line\" RENAME TO \"Odd \"\"q\"\" [b]\""},
    {"~psqlodbcw.so", "public", "t", "a\"b", "ALTER TABLE \"public\".\"t\" RENAME TO \"a\"\"b\""},
    {"Microsoft.Jet.OLEDB.4.0", "", "a", "b", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Providers, RenameStatements, testing::ValuesIn(renameCases));

} // namespace
