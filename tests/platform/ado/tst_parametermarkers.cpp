// Where an SQL text holds its parameters: "?" and names after a colon, never
// inside literals, quoted names or comments, as each engine writes them.
#include "platform/ado/parametermarkers.h"

#include <gtest/gtest.h>

using namespace ado;

namespace {

// Made with no flags, it serves the cases whose rules need no engine's extras: single and doubled
// quotes, quoted names, backticks and both comment forms.
const SqlLexis plain;
// Its case needs two rules at once: a backslash keeps the quote after it inside the literal, and #
// opens a comment to the end of the line.
const SqlLexis mariadb{true, true, false};
// Under this lexis a backslash escapes in literals prefixed with E but is plain in others, dollar
// quotes hold text and block comments nest; the cases below try these rules one at a time.
const SqlLexis postgres{false, false, true};

// One row of the table. The name ends up in the gtest name of the case, so it must be unique here
// and made of letters, digits and underscores.
struct MarkerCase {
    const char *name;
    const char *sql;
    SqlLexis lexis;
    QStringList markers; // "?" or the name, in order
    // The text expected once named markers have become "?"; where sql holds no named marker it
    // equals sql.
    const char *positional;
};

// Makes the result comparable with the table: a marker with an empty name stands for "?", a named
// one keeps its colon, and a name used twice is listed twice.
QStringList markersOf(const QString &sql, const SqlLexis &lexis) {
    QStringList found;
    for (const ParameterMarker &m : parameterMarkers(sql, lexis))
        found << (m.name.isEmpty() ? QStringLiteral("?") : m.name);
    return found;
}

class ParameterMarkers : public testing::TestWithParam<MarkerCase> {};

// Both functions read the same text, so the list of markers and the rewritten text have to agree
// on which places are code.
TEST_P(ParameterMarkers, AreFoundOnlyInTheEnginesCode) {
    const MarkerCase &c = GetParam();
    const QString sql = QString::fromUtf8(c.sql);
    EXPECT_EQ(markersOf(sql, c.lexis), c.markers);
    const PositionalText positional = positionalParameters(sql, c.lexis);
    EXPECT_EQ(positional.text, QString::fromUtf8(c.positional));
    // Repeats count too: ":größe, ?, :größe" needs three entries though two values would fill
    // them.
    EXPECT_EQ(positional.valueOf.size(), std::size_t(c.markers.size()));
    // The code keeps every position, so that a marker found in it stands
    // where it stands in the text.
    EXPECT_EQ(sqlCode(sql, c.lexis).size(), sql.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParameterMarkers,
    testing::Values(
        MarkerCase{"Positional",
                   "SELECT * FROM t WHERE a = ? AND b > ?",
                   plain,
                   {"?", "?"},
                   "SELECT * FROM t WHERE a = ? AND b > ?"},
        MarkerCase{"Named",
                   "SELECT * FROM t WHERE a = :id OR b = (:name)",
                   plain,
                   {":id", ":name"},
                   "SELECT * FROM t WHERE a = ? OR b = (?)"},
        MarkerCase{"InLiteralsNamesAndComments",
                   "SELECT '?', \"a?b\", `c:d` -- where ?\n/* :x ? */ FROM t WHERE x = ?",
                   plain,
                   {"?"},
                   "SELECT '?', \"a?b\", `c:d` -- where ?\n/* :x ? */ FROM t WHERE x = ?"},
        MarkerCase{"DoubledQuotesStayInside",
                   "SELECT 'it''s ?' || :a",
                   plain,
                   {":a"},
                   "SELECT 'it''s ?' || ?"},
        MarkerCase{"CastsSlicesAndAssignments",
                   "SELECT x::int, a[1:2], a[lo:hi], a[:n], @v := 1, t.:x FROM t",
                   postgres,
                   {},
                   "SELECT x::int, a[1:2], a[lo:hi], a[:n], @v := 1, t.:x FROM t"},
        MarkerCase{"BackslashEscapesOnMariaDB",
                   "SELECT 'a\\' ?' , ? # ?\n",
                   mariadb,
                   {"?"},
                   "SELECT 'a\\' ?' , ? # ?\n"},
        MarkerCase{"BackslashIsPlainInPostgresLiterals",
                   "SELECT 'C:\\' , ?",
                   postgres,
                   {"?"},
                   "SELECT 'C:\\' , ?"},
        MarkerCase{"EscapeStringsOnPostgres",
                   "SELECT E'a\\' ?', ?",
                   postgres,
                   {"?"},
                   "SELECT E'a\\' ?', ?"},
        MarkerCase{"ANameEndingInEIsNoEscapePrefix",
                   "SELECT :E'a\\' ?'",
                   postgres,
                   {":E", "?"},
                   "SELECT ?'a\\' ?'"},
        MarkerCase{"DollarQuotesOnPostgres",
                   "SELECT $$ ? :a $$, $tag$ ? $$ $tag$, $1, ?",
                   postgres,
                   {"?"},
                   "SELECT $$ ? :a $$, $tag$ ? $$ $tag$, $1, ?"},
        MarkerCase{"NestedCommentsOnPostgres",
                   "/* a /* ? */ ? */ SELECT ?",
                   postgres,
                   {"?"},
                   "/* a /* ? */ ? */ SELECT ?"},
        MarkerCase{"UnclosedLiteral", "SELECT 'open ? :x", plain, {}, "SELECT 'open ? :x"},
        MarkerCase{"NameUsedTwiceAndNonAsciiLetters",
                   "SELECT :größe, ?, :größe",
                   plain,
                   {":größe", "?", ":größe"},
                   "SELECT ?, ?, ?"},
        // A name right after another marker is a marker of its own, as the
        // engine reads it, and so stays in the positional text.
        MarkerCase{"NamesSideBySide",
                   "SELECT :a:b, ?:c, x:d, :e$$",
                   plain,
                   {":a", ":b", "?", ":c", ":e$$"},
                   "SELECT ??, ??, x:d, ?"}),
    [](const testing::TestParamInfo<MarkerCase> &info) { return std::string(info.param.name); });

// Named markers share one value by name, whereas a "?" takes a new one wherever it stands.
TEST(PositionalParameters, ANameUsedTwiceTakesOneValue) {
    const PositionalText p = positionalParameters(QStringLiteral("SELECT :a, ?, :b, :a, ?"), plain);
    EXPECT_TRUE(p.hasNames);
    EXPECT_EQ(p.names, (std::vector<QString>{":a", "", ":b", ""}));
    // One index into names per marker, in text order: the second :a goes back to slot 0, and the
    // last "?" gets slot 3 instead of sharing slot 1 with the earlier one.
    EXPECT_EQ(p.valueOf, (std::vector<std::size_t>{0, 1, 2, 0, 3}));
    EXPECT_FALSE(positionalParameters(QStringLiteral("SELECT ?"), plain).hasNames);
}

} // namespace
