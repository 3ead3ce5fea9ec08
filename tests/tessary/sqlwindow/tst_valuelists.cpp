// The lists of value and name inputs: names given before, the dialect's
// query on a SQLite file made by the test, and the fixed lists.
#include "tests/tessary/model/treefixture.h"
#include "tests/tessary/sqlwindow/dialectfile.h"

#include "platform/ado/sqliteprovider.h"
#include "tessary/sqlwindow/sqltemplate.h"
#include "tessary/sqlwindow/templateterms.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

using Kind = TemplateInputKind;
// Character U+0001 separates the names in a suggestion list, so names with commas or spaces need
// no quoting there.
const QChar Sep(1);

// Builds the expected form of a name list. The separator also stands before the first item, so a
// and B give Options(, Sep, a, Sep, B and the closing bracket; an empty list still holds that one
// separator.
QString suggestions(const QStringList &items) {
    return QStringLiteral("Options(") + Sep + items.join(Sep) + u')';
}

struct NameCase {
    const char *what;
    // In the order they are remembered, repeats included; the offered list is sorted and has each
    // name once.
    QStringList given;
    QStringList offered;
};
class NameInputs : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameInputs, OfferTheNamesGivenBeforeSortedOnce) {
    // The section has no keys, so there is no query for names and the list can come from the
    // remembered ones alone. With an SV#table query, as in the SQLite tests below, the rows of the
    // query are expected instead.
    sqlwindowtest::DialectFile dialect("[SQL_]\n");
    TemplateTerms terms(std::make_shared<COConnection>());
    for (const QString &name : GetParam().given)
        terms.rememberName(QStringLiteral("alias"), name);
    // New and used names share one store: a name given for an alias is offered both where an alias
    // is created and where it is used.
    EXPECT_EQ(terms.valueList(QStringLiteral("alias"), Kind::NewName),
              suggestions(GetParam().offered));
    EXPECT_EQ(terms.valueList(QStringLiteral("alias"), Kind::UsedName),
              suggestions(GetParam().offered));
    // Names are kept apart by the caption of their input, so nothing given for alias shows up
    // under other.
    EXPECT_EQ(terms.valueList(QStringLiteral("other"), Kind::UsedName), suggestions({}));
}

// The mixed case matters: a sort by character code would put B before a, while the expected order
// is a, B, c. In the last case o is remembered twice and e after it, which checks both the sorting
// and the removal of repeats.
INSTANTIATE_TEST_SUITE_P(
    Templates, NameInputs,
    ::testing::Values(NameCase{"None", {}, {}},
                      NameCase{"SortedWithoutRegardToCase",
                               {QStringLiteral("c"), QStringLiteral("B"), QStringLiteral("a")},
                               {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c")}},
                      NameCase{"GivenTwiceOfferedOnce",
                               {QStringLiteral("o"), QStringLiteral("o"), QStringLiteral("e")},
                               {QStringLiteral("e"), QStringLiteral("o")}}),
    [](const auto &info) { return std::string(info.param.what); });

struct FixedCase {
    const char *what;
    QString name;
    QString format;
};
class ValueInputs : public ::testing::TestWithParam<FixedCase> {};

// The terms have no connection here, so the result must follow from the input's name alone.
TEST_P(ValueInputs, GetTheListOfTheirName) {
    TemplateTerms terms;
    EXPECT_EQ(terms.valueList(GetParam().name, Kind::Value), GetParam().format);
}

// The result is either an Options list or the name of a format. A name without a list of its own
// gives an empty string, which tells it apart from a list without items, Options().
INSTANTIATE_TEST_SUITE_P(
    Templates, ValueInputs,
    ::testing::Values(
        FixedCase{"Boolean", QStringLiteral("boolean"),
                  QStringLiteral(R"(Options("True","True","False","False"))")},
        FixedCase{"Number", QStringLiteral("number"), QStringLiteral("General Number")},
        FixedCase{"Datetime", QStringLiteral("datetime"), QStringLiteral("General Date")},
        FixedCase{"SqlItem", QStringLiteral("sql item"), QStringLiteral("sql item")},
        FixedCase{"AnyOther", QStringLiteral("search condition"), QString()}),
    [](const auto &info) { return std::string(info.param.what); });

// The mark that an input has been asked and the answer to it are separate state with different
// lifetimes: the mark is cleared for a new step, the answer stays.
TEST(AskedOnceInputs, AreAskedOncePerStepAndKeepTheirAnswer) {
    TemplateTerms terms;
    EXPECT_EQ(terms.valueList(QStringLiteral("limit"), Kind::AskedOnce), QString());
    // Fetching the value list does not set the mark; the caller has to do so with setAskedOnce.
    EXPECT_FALSE(terms.askedOnce(QStringLiteral("limit")));
    terms.setAskedOnce(QStringLiteral("limit"), true);
    terms.setLastAnswer(QStringLiteral("limit"), QStringLiteral("10"));
    EXPECT_EQ(terms.valueList(QStringLiteral("limit"), Kind::AskedOnce), QString());
    EXPECT_TRUE(terms.askedOnce(QStringLiteral("limit")));
    // Clears the marks but must leave the answers, so that 10 is still there when limit comes up
    // again.
    terms.clearAskedOnce();
    EXPECT_FALSE(terms.askedOnce(QStringLiteral("limit")));
    EXPECT_EQ(terms.lastAnswer(QStringLiteral("limit")), QStringLiteral("10"));
}

// Two tables of a SQLite file in the tree; Customers chosen with an alias.
class ChosenTablesOfSqlite : public ::testing::Test {
protected:
    // The tables are made before the terms, which is why the terms sit behind a pointer and not as
    // a plain member. The quoted name "due date" holds a space, so the cases below can check how
    // such a column is quoted in each list.
    void SetUp() override {
        connection = modeltest::TreeFixture::registerSqlite(
            dir.filePath(QStringLiteral("t.db")),
            {QStringLiteral("CREATE TABLE Customers (id INTEGER, name TEXT)"),
             QStringLiteral(
                 "CREATE TABLE Orders (id INTEGER, placed DATETIME, \"due date\" TEXT)")});
        terms = std::make_unique<TemplateTerms>(companionAt(1));
    }
    // Runs before the members are destroyed, so the connection is closed by the time dir deletes
    // the folder with t.db; Windows does not delete a file that is still open.
    void TearDown() override { connection->Close(); }

    modeltest::TreeFixture tree;
    // The _Providers section maps SQLite to Lite, which makes SQL_Lite the section that is read.
    // SV#table holds the query for names captioned table, and its descending order tells rows in
    // query order from a sorted list.
    sqlwindowtest::DialectFile dialect{"[_Providers]\nSQLite=Lite\n[SQL_Lite]\n"
                                       "SF_SingleTableReference=<?Table> AS <?Alias>\n"
                                       "SV#table=SELECT name FROM sqlite_master "
                                       "WHERE type = 'table' ORDER BY name DESC\n"};
    QTemporaryDir dir;
    ado::ConnectionPtr connection;
    std::unique_ptr<TemplateTerms> terms;
};

// One table with an alias and one without: field prefixes take the alias if there is one and the
// table name otherwise.
const ChosenTable Customers{QStringLiteral("Customers"), QStringLiteral("c")};
const ChosenTable Orders{QStringLiteral("Orders"), QString()};

TEST_F(ChosenTablesOfSqlite, NameAndTypeListsComeFromTheConnection) {
    // This name must not appear in the list below: where the dialect has a query, its rows are
    // offered and not the remembered names.
    terms->rememberName(QStringLiteral("table"), QStringLiteral("typed before"));
    // Orders comes before Customers because the query sorts in descending order; the list is not
    // sorted again.
    EXPECT_EQ(terms->valueList(QStringLiteral("table"), Kind::UsedName),
              suggestions({QStringLiteral("Orders"), QStringLiteral("Customers")}));

    // The provider's types with their creation parameters, then the value
    // the user has written.
    const QString types =
        terms->valueList(QStringLiteral("data type"), Kind::Value, QStringLiteral("DECIMAL(10,2)"));
    EXPECT_TRUE(types.startsWith(QStringLiteral(R"(Options("INTEGER","INTEGER",)")));
    EXPECT_TRUE(types.contains(
        QStringLiteral(R"x("DECIMAL(precision,scale)","DECIMAL(precision,scale)")x")));
    EXPECT_TRUE(types.contains(QStringLiteral(R"x("VARCHAR(max length)","VARCHAR(max length)")x")));
    EXPECT_TRUE(types.endsWith(QStringLiteral(R"x("DECIMAL(10,2)","DECIMAL(10,2)"))x")));
    // Without an open connection the list is empty but well formed.
    EXPECT_EQ(TemplateTerms().valueList(QStringLiteral("data type"), Kind::Value),
              QStringLiteral("Options()"));
}

struct FieldCase {
    const char *what;
    std::vector<ChosenTable> chosen;
    QString name;
    QString format;
};
// The SQLite fixture already derives from Test, so the parameter comes in through
// WithParamInterface.
class FieldAndTableInputs : public ChosenTablesOfSqlite,
                            public ::testing::WithParamInterface<FieldCase> {};

// The tables are set directly, so no picker is needed for the lists.
TEST_P(FieldAndTableInputs, ListTheChosenTablesAndTheirFields) {
    terms->setChosenTables(GetParam().chosen);
    EXPECT_EQ(terms->valueList(GetParam().name, Kind::Value), GetParam().format);
}

// With one table, fields stand alone (id); with two they get a prefix (c.id, Orders.id). A name
// with a space is quoted as an identifier first, then its quotes are doubled for the list:
// Orders."due date" becomes "Orders.""due date""". For column names the whole list is one literal
// whose first character is its separator, here a comma. The single table reference fills <?Table>
// AS <?Alias>; without an alias the words for it drop out, leaving Orders. A category without a
// matching field gives an empty string, not an empty list.
INSTANTIATE_TEST_SUITE_P(
    Templates, FieldAndTableInputs,
    ::testing::Values(
        FieldCase{"FieldsOfOneTableHaveNoPrefix",
                  {Customers},
                  QStringLiteral("field"),
                  QStringLiteral(R"(Options("id","id","name","name"))")},
        FieldCase{"FieldsOfTwoTablesHaveAliasOrName",
                  {Customers, Orders},
                  QStringLiteral("field"),
                  QStringLiteral(R"(Options("c.id","c.id","c.name","c.name","Orders.id",)"
                                 R"("Orders.id","Orders.placed","Orders.placed",)"
                                 R"("Orders.""due date""","Orders.""due date"""))")},
        FieldCase{"DateFields",
                  {Customers, Orders},
                  QStringLiteral("date field"),
                  QStringLiteral(R"(Options("Orders.placed","Orders.placed"))")},
        FieldCase{"NoFieldOfTheCategory", {Customers}, QStringLiteral("boolean field"), QString()},
        FieldCase{"ColumnNamesAreOneSuggestionLiteral",
                  {Orders},
                  QStringLiteral("column name"),
                  QStringLiteral(R"(Options(",id,placed,""due date"""))")},
        FieldCase{"Tables",
                  {Customers, Orders},
                  QStringLiteral("table"),
                  QStringLiteral(R"(Options("Customers","Customers","Orders","Orders"))")},
        FieldCase{
            "SingleTableReferenceWithAlias",
            {Customers, Orders},
            QStringLiteral("single table reference"),
            QStringLiteral(R"(Options("Customers AS c","Customers AS c","Orders","Orders"))")}),
    [](const auto &info) { return std::string(info.param.what); });

// The order of the look-ups matters: column names come first, while no tables are chosen, because
// the later ones make the picker supply a choice that is then kept.
TEST_F(ChosenTablesOfSqlite, ThePickerIsAskedOnceWhenNoTablesAreChosen) {
    int asked = 0;
    terms->setTablePicker([&asked]() -> ChosenTables {
        ++asked;
        return std::vector<ChosenTable>{Orders};
    });
    EXPECT_EQ(terms->valueList(QStringLiteral("column name"), Kind::Value), QString());
    EXPECT_EQ(asked, 0) << "column names never ask for tables";
    EXPECT_EQ(terms->valueList(QStringLiteral("table"), Kind::Value),
              QStringLiteral(R"(Options("Orders","Orders"))"));
    // Uses the choice made for the list before it. Orders is the one table chosen, so placed has
    // no prefix.
    EXPECT_EQ(terms->valueList(QStringLiteral("date field"), Kind::Value),
              QStringLiteral(R"(Options("placed","placed"))"));
    EXPECT_EQ(asked, 1);
}

// A picker that returns nullopt means the user cancelled. The field list is then an empty string,
// whereas the table list is still a complete Options().
TEST_F(ChosenTablesOfSqlite, ACancelledPickerGivesNoItems) {
    terms->setTablePicker([]() -> ChosenTables { return std::nullopt; });
    EXPECT_EQ(terms->valueList(QStringLiteral("field"), Kind::Value), QString());
    EXPECT_EQ(terms->valueList(QStringLiteral("table"), Kind::Value), QStringLiteral("Options()"));
    // A table that is not in the database has no columns to read, and that too must end in an
    // empty string.
    terms->setChosenTables(std::vector<ChosenTable>{{QStringLiteral("Missing"), QString()}});
    EXPECT_EQ(terms->valueList(QStringLiteral("field"), Kind::Value), QString());
}

// Column names holding the list's separators are offered whole, each in
// its quotes: the literal is separated by a character no name holds.
TEST_F(ChosenTablesOfSqlite, ColumnNamesHoldingSeparatorsAreOfferedWhole) {
    // The third column is named x" OR y; its quote is doubled in the SQL. Comma and semicolon both
    // occur in names, so neither can separate the list.
    connection->Execute(
        QStringLiteral("CREATE TABLE Notes (\"a,b\" TEXT, \"c;d\" TEXT, \"x\"\" OR y\" TEXT)"));
    terms->setChosenTables(std::vector<ChosenTable>{{QStringLiteral("Notes"), QString()}});
    // The leading bar is the separator. Quotes are doubled twice: x" OR y becomes "x"" OR y" as an
    // identifier, and inside the literal each of those quotes is doubled again.
    EXPECT_EQ(terms->valueList(QStringLiteral("column name"), Kind::Value),
              QStringLiteral(R"(Options("|""a,b""|""c;d""|""x"""" OR y"""))"));
}

TEST_F(ChosenTablesOfSqlite, TheFieldListJoinsThePickedFieldsWithTheDialectsWords) {
    terms->setChosenTables(std::vector<ChosenTable>{Customers, Orders});
    QStringList offered;
    // The picker gets the fields in plain form, with identifier quotes but without the doubling
    // used in Options lists. It returns pairs of field and heading; an empty heading means none.
    terms->setFieldPicker([&offered](const QStringList &fields) {
        offered = fields;
        return TemplateTerms::PickedFields{{QStringLiteral("c.name"), QStringLiteral("Customer")},
                                           {QStringLiteral("Orders.placed"), QString()}};
    });
    // SQL_Lite defines neither field intro nor field delimiter, so both stay in the text as value
    // terms. Orders.placed has no heading and therefore no intro term after it.
    const TemplateExpansion withoutWords =
        expandTemplate(QStringLiteral("SELECT «field list» FROM t"), *terms);
    EXPECT_EQ(offered, QStringList({QStringLiteral("c.id"), QStringLiteral("c.name"),
                                    QStringLiteral("Orders.id"), QStringLiteral("Orders.placed"),
                                    QStringLiteral("Orders.\"due date\"")}));
    // Undefined words are asked in the next step.
    EXPECT_EQ(withoutWords.text,
              QStringLiteral("SELECT c.name«@field intro»Customer«@field delimiter»Orders.placed "
                             "FROM t"));
}

TEST(FieldList, DialectWordsJoinThePickedFields) {
    // The doubled backslash puts \s into the file, which is read as a space: the intro becomes "
    // AS " and the delimiter ", ".
    sqlwindowtest::DialectFile dialect("[SQL_]\nfield intro=\\sAS\\s\nfield delimiter=,\\s\n");
    TemplateTerms terms(std::make_shared<COConnection>());
    // An empty vector counts as a choice already made, unlike nullopt, so the field picker is
    // reached without asking for tables.
    terms.setChosenTables(std::vector<ChosenTable>{});
    terms.setFieldPicker([](const QStringList &) {
        return TemplateTerms::PickedFields{{QStringLiteral("a"), QStringLiteral("x")},
                                           {QStringLiteral("b"), QString()}};
    });
    // The first field has a heading, giving a, " AS " and x; then come the delimiter and b, which
    // has no heading and so gets no intro.
    EXPECT_EQ(terms.buildFieldList(), QStringLiteral("a AS x, b"));
    // Back to no choice at all. The field picker is still set, but without tables or a table
    // picker it has no effect.
    terms.setChosenTables(std::nullopt);
    EXPECT_EQ(terms.buildFieldList(), QString()) << "no tables chosen and no picker";
}

} // namespace
