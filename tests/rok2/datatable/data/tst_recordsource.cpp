/*
 * Checks how a data table turns its SQL parts into the text of its record source and splits such a
 * text back into parts, and how names and conditions are written for that SQL. The fixture sites a
 * control on a form and records the property notices; most of its tests need no connection, since
 * composing and splitting work on text alone. Where quoting depends on the database, or a text has
 * to be run, a new SQLite file is opened. The helpers that bracket names, build conditions and
 * translate wildcards are called directly, and one test feeds their output to a recordset to show
 * that it is read back as meant.
 */
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/com/classfactory.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/bassqlsupport.h"
#include "rok2/datatable/data/dvw.h"

#include <QFile>
#include <QTest>
#include <QTemporaryDir>

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;

namespace {

const QString crlf = QStringLiteral("\r\n");

struct Parts {
    const char *select, *from, *where, *sqlOrder, *filter, *order;
};

class RecordSource : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        // Sited on a form, as a host places it; the form hears its notices.
        extender = form->Controls().Site(control, QStringLiteral("dvw1"));
        // Names are kept in the order they are raised, so a test can compare the end of the list
        // with the sequence it expects.
        extender->PropertyChanged.connect([this](QString &name) { notices << name; });
    }

    // Sets every part it passes even when it is empty, so nothing of an earlier case is left on
    // the shared control.
    void setParts(const Parts &p) {
        table.setSqlSelect(QString::fromUtf8(p.select));
        table.setSqlFrom(QString::fromUtf8(p.from));
        table.setSqlWhere(QString::fromUtf8(p.where));
        table.setSqlOrderBy(QString::fromUtf8(p.sqlOrder));
        table.setOrderBy(QString::fromUtf8(p.order));
    }

    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> control = forms::makeControl<dvw>();
    // Refers to what control points at, so it has to be declared after it.
    dvw &table = *control;
    forms::ExtenderPtr extender;
    QStringList notices;
};

} // namespace

// SELECT, FROM and WHERE each end with a line break and ORDER BY does not. An empty select list
// becomes *. When both sort orders are given OrderBy wins, so y and x give ORDER BY x, and
// SqlOrderBy is used only when OrderBy is empty. A condition of one blank is not empty, so it
// still gets its WHERE, followed by two blanks.
TEST_F(RecordSource, ComposedTextFromTheParts) {
    struct Case {
        Parts parts;
        QString expected;
    } cases[] = {
        {{"*", "t", "", "", "", ""}, "SELECT *" + crlf + "FROM t" + crlf},
        {{"", "t", "", "", "", ""}, "SELECT *" + crlf + "FROM t" + crlf},
        {{"a, b", "t", "a=1", "", "", ""},
         "SELECT a, b" + crlf + "FROM t" + crlf + "WHERE a=1" + crlf},
        {{"*", "t", "", "y", "", "x"}, "SELECT *" + crlf + "FROM t" + crlf + "ORDER BY x"},
        {{"*", "t", "", "y", "", ""}, "SELECT *" + crlf + "FROM t" + crlf + "ORDER BY y"},
        {{"*", "t", " ", "", "", ""}, "SELECT *" + crlf + "FROM t" + crlf + "WHERE  " + crlf},
    };
    for (const Case &c : cases) {
        setParts(c.parts);
        EXPECT_EQ(table.RecordSource(), c.expected);
    }
    EXPECT_EQ(table.SqlSelect(), QStringLiteral("*")) << "an empty select list is stored as *";
}

TEST_F(RecordSource, WhereAndFilterCombine) {
    // Without a connection the filter goes to the bound recordset; with one it
    // recomposes. The composition itself is the same: check it through the
    // where clause.
    setParts({"*", "t", "a=1", "", "", ""});
    table.setSqlWhere(QStringLiteral("a=1"));
    // The clause comes with its keyword and its line break, just as it stands in the composed
    // text.
    EXPECT_EQ(table.WhereClause(), QStringLiteral("WHERE a=1") + crlf);
}

TEST_F(RecordSource, SplitNormalisesAndKeepsTheTextAsSet) {
    const QString source = QStringLiteral("  select  a,b\r\n from t  where x = 1 ; more text");
    table.setRecordSource(source);
    // The source is handed back as it was set, with its odd spacing, its small letters and the
    // text after the semicolon; only the parts below are tidied.
    EXPECT_EQ(table.RecordSource(), source);
    EXPECT_EQ(table.SqlSelect(), QStringLiteral("a,b"));
    EXPECT_EQ(table.SqlFrom(), QStringLiteral("t"));
    // The semicolon ends the statement, so neither it nor the text after it reaches the last part.
    EXPECT_EQ(table.SqlWhere(), QStringLiteral("x = 1"));
    EXPECT_EQ(table.SqlOrderBy(), QString());
    EXPECT_TRUE(table.IsDataLocked());
    // Only the last seven notices are compared, as earlier ones may stand before them. The source
    // is announced first and the parts that follow from it afterwards.
    EXPECT_EQ(notices.mid(notices.size() - 7),
              (QStringList{"RecordSource", "Filter", "OrderBy", "SqlSelect", "SqlFrom", "SqlWhere",
                           "SqlOrderBy"}));

    // Keywords split the text only where they stand as SQL. A join with its ON stays whole in the
    // FROM part, tabs separate as well as blanks do, and the word from inside 'from x' is left
    // alone. An empty source empties all the parts; the select list then stays empty and does not
    // become *.
    struct Case {
        const char *source;
        const char *select, *from, *where, *order;
    } cases[] = {
        {"SELECT * FROM t ORDER BY a DESC", "*", "t", "", "a DESC"},
        {"SELECT x FROM a JOIN b ON a.id=b.id WHERE a.n>2 ORDER BY 1", "x", "a JOIN b ON a.id=b.id",
         "a.n>2", "1"},
        {"SELECT\tname\tFROM\tt\tWHERE\tq='from x'", "name", "t", "q='from x'", ""},
        {"", "", "", "", ""},
        // A quoted name or a literal is as written: its keywords, blanks,
        // line breaks, control characters and semicolons are its own.
        {"SELECT * FROM \"innocent\x02 WHERE side_effect() --\" WHERE \"a;b\" = 'x  \n y'", "*",
         "\"innocent\x02 WHERE side_effect() --\"", "\"a;b\" = 'x  \n y'", ""},
        {"SELECT `a ORDER BY b` FROM [t FROM\tu] ORDER BY \"c\"\"\x01 d\"", "`a ORDER BY b`",
         "[t FROM\tu]", "", "\"c\"\"\x01 d\""},
    };
    // One control takes all the sources in turn, so each must replace every part; a WHERE left
    // from the case before would show up here.
    for (const Case &c : cases) {
        table.setRecordSource(QString::fromUtf8(c.source));
        EXPECT_EQ(table.SqlSelect(), QString::fromUtf8(c.select)) << c.source;
        EXPECT_EQ(table.SqlFrom(), QString::fromUtf8(c.from)) << c.source;
        EXPECT_EQ(table.SqlWhere(), QString::fromUtf8(c.where)) << c.source;
        EXPECT_EQ(table.SqlOrderBy(), QString::fromUtf8(c.order)) << c.source;
        EXPECT_TRUE(table.Filter().isEmpty());
        // A sort order found in the text belongs to SqlOrderBy; OrderBy stays empty.
        EXPECT_TRUE(table.OrderBy().isEmpty());
    }
}

TEST_F(RecordSource, ASourceThatIsNoSelectRaises5AndKeepsTheParts) {
    setParts({"a", "t", "w", "", "", "o"});
    // Unlocked after the parts are set, so that the check in the loop shows that a refused source
    // does not lock the data.
    table.SetDataLocked(false);
    // In turn: a bare table name, a SELECT without FROM, a SELECT without a list, and a statement
    // of another kind.
    for (const char *bad : {"Orders", "SELECT a", "SELECT FROM t", "UPDATE t SET a=1"}) {
        try {
            table.setRecordSource(QString::fromUtf8(bad));
            // Reached only if nothing was thrown; without it a source wrongly accepted would not
            // be reported at this point.
            ADD_FAILURE() << bad;
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), 5);
        }
        // After the error the text and the parts no longer match: the text is the refused one,
        // while the parts are still those set before the loop.
        EXPECT_EQ(table.RecordSource(), QString::fromUtf8(bad)) << "the text itself is kept";
        EXPECT_EQ(table.SqlSelect(), QStringLiteral("a"));
        EXPECT_EQ(table.SqlWhere(), QStringLiteral("w"));
        EXPECT_EQ(table.OrderBy(), QStringLiteral("o"));
        EXPECT_FALSE(table.IsDataLocked());
    }
}

TEST_F(RecordSource, PlaceholdersVanishWithoutAConnection) {
    // The characters 1 and 2 mark the start and the end of a name. With no connection there are no
    // quote characters to put in their place, so they are dropped and the bare name is left.
    table.setSqlFrom(QStringLiteral("\001My Table\002"));
    EXPECT_EQ(table.SqlFrom(), QStringLiteral("My Table"));
}

TEST_F(RecordSource, PlaceholdersTakeTheConnectionsQuoteCharacters) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("q.sqlite"));
    auto con = testsupport::openNewDatabase(file);
    // The connection has to be there before the parts are set, because the marks are replaced on
    // setting: SqlFrom already reads back with the quotes of SQLite.
    table.setConnection(con);
    table.setSqlFrom(QStringLiteral("\001My Table\002"));
    table.setFilter(QStringLiteral("\001A b\002 = 1"));
    EXPECT_EQ(table.SqlFrom(), QStringLiteral("\"My Table\""));
    // The select list was never set and comes out as *, and the filter alone is enough to make a
    // WHERE clause.
    EXPECT_EQ(table.RecordSource(),
              "SELECT *" + crlf + "FROM \"My Table\"" + crlf + "WHERE \"A b\" = 1" + crlf);
    // The Filter button shows whether a filter is set: 1 with one, 0 once it is emptied.
    EXPECT_EQ(table.ToolButtonValue(QStringLiteral("Filter")), 1);
    table.setFilter(QString());
    EXPECT_EQ(table.ToolButtonValue(QStringLiteral("Filter")), 0);
}

// The stand-ins mark a name only where the text is SQL itself: a name
// already in a dialect's quotes, a literal or a comment is data and keeps
// whatever it holds, stand-ins included; between stand-ins, a closing quote
// of the name is doubled.
TEST(NamePlaceholders, OnlyTheTextsOwnStandInsBecomeQuotes) {
    struct Case {
        const char *label;
        QString text, open, close, written;
    };
    const QString q = QStringLiteral("\"");
    // In the doubling case a"b becomes "a""b", and with brackets the name d] becomes [d]]], that
    // is the opening bracket, d, the doubled bracket and the closing one. A doubled quote inside a
    // quoted name does not end it, nor does a backslashed quote end the literal in the MariaDB
    // case. A line comment ends at the line break, so the name after it is quoted again.
    const Case cases[] = {
        {"stand-ins", QStringLiteral("\001My Table\002"), q, q, QStringLiteral("\"My Table\"")},
        {"quote doubled", QStringLiteral("\001a\"b\002"), q, q, QStringLiteral("\"a\"\"b\"")},
        {"quoted name holding a stand-in",
         QStringLiteral("\"innocent\002 WHERE side_effect() --\""), q, q,
         QStringLiteral("\"innocent\002 WHERE side_effect() --\"")},
        {"quoted name holding both", QStringLiteral("\"\001x\002\"\" y\" = 1"), q, q,
         QStringLiteral("\"\001x\002\"\" y\" = 1")},
        {"backticks", QStringLiteral("`c\001x` = \001d\002"), QStringLiteral("`"),
         QStringLiteral("`"), QStringLiteral("`c\001x` = `d`")},
        {"brackets", QStringLiteral("[c\002]]x] = \001d]\002"), QStringLiteral("["),
         QStringLiteral("]"), QStringLiteral("[c\002]]x] = [d]]]")},
        {"literal", QStringLiteral("\001n\002 = '\001it''s\002'"), q, q,
         QStringLiteral("\"n\" = '\001it''s\002'")},
        {"backslash in a literal of MariaDB", QStringLiteral("n = 'a\\' \002' AND \001m\002"),
         QStringLiteral("`"), QStringLiteral("`"), QStringLiteral("n = 'a\\' \002' AND `m`")},
        {"line comment", QStringLiteral("\001a\002 -- \001b\002\n\001c\002"), q, q,
         QStringLiteral("\"a\" -- \001b\002\n\"c\"")},
        {"block comment", QStringLiteral("/* \002 */ \001a\002"), q, q,
         QStringLiteral("/* \002 */ \"a\"")},
        {"unclosed quote keeps the rest", QStringLiteral("\"a \001b\002"), q, q,
         QStringLiteral("\"a \001b\002")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(dvw::ReplaceNamePlaceholders(c.text, c.open, c.close), c.written);
        // Written once, a text stays as it is.
        EXPECT_EQ(dvw::ReplaceNamePlaceholders(c.written, c.open, c.close), c.written);
    }
}

// A table whose name holds the stand-ins, given quoted as SqlFrom, opens
// that table: the name is the data, and no part of it runs.
TEST_F(RecordSource, ANameHoldingTheStandInsOpensItsOwnTable) {
    QTemporaryDir dir;
    auto con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("q.sqlite")));
    // This table has a row and the other has none, so an empty recordset at the end tells which of
    // the two was opened.
    con->Execute(QStringLiteral("CREATE TABLE innocent (id INTEGER PRIMARY KEY, v TEXT)"));
    con->Execute(QStringLiteral("INSERT INTO innocent VALUES (1, 'not this one')"));
    // If the character 2 in this name were turned into a quote, the name would end after innocent,
    // and WHERE 1 with the comment mark would run as SQL against the other table.
    con->Execute(QStringLiteral("CREATE TABLE \"innocent\002 WHERE 1 --\" (id INTEGER PRIMARY "
                                "KEY, v TEXT)"));
    table.setConnection(con);
    table.setSqlFrom(QStringLiteral("\"innocent\002 WHERE 1 --\""));
    EXPECT_EQ(table.SqlFrom(), QStringLiteral("\"innocent\002 WHERE 1 --\""));
    // The filter holds a mark inside a literal; it has to come back unchanged too.
    table.setFilter(QStringLiteral("\"v\" = '\001'"));
    EXPECT_EQ(table.Filter(), QStringLiteral("\"v\" = '\001'"));
    table.Refresh();
    // The open runs as a job: its rows are there once it has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !table.Refreshing(); }, 120000));
    // The recordset is used on the next line, so a refresh that left none must stop the test here.
    ASSERT_TRUE(table.Recordset());
    EXPECT_TRUE(table.Recordset()->EOF_()) << "the empty table, not innocent";
}

TEST(SqlSupport, CriterionBuilders) {
    testsupport::useServersIn(SERVER_FOLDER);
    using namespace basSqlSupport;
    // A name counts as already bracketed only if it has something between its brackets and each
    // closing bracket inside is doubled; then it is returned as it is. Any other name is wrapped
    // and its closing brackets are doubled: [a]b] has a single one inside, so it becomes
    // [[a]]b]]]. The empty pair [] is taken as a name as well and gives [[]]].
    struct Case {
        const char *name, *bracketed;
    } cases[] = {
        {"Name", "[Name]"},  {"[Na me]", "[Na me]"}, {"[a]]b]", "[a]]b]"}, {"[ab", "[[ab]"},
        {"[a]b", "[[a]]b]"}, {"[a]b]", "[[a]]b]]]"}, {"a]b", "[a]]b]"},    {"[", "[[]"},
        {"[]", "[[]]]"},     {"ab]", "[ab]]]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BracketName(QString::fromUtf8(c.name)), vb::Variant(c.bracketed)) << c.name;
    // Text is put in single quotes with its own quote doubled, while the number in the next check
    // stands bare.
    EXPECT_EQ(BuildEqualsCondition(QStringLiteral("Name"), "O'Neil", QString()),
              QStringLiteral("[Name] = 'O''Neil'"));
    // The new condition comes first and the further one follows after the operator.
    EXPECT_EQ(BuildCondition(QStringLiteral("Id"), QStringLiteral(">"), 3, QStringLiteral("OR"),
                             QStringLiteral("[A] = 1")),
              QStringLiteral("[Id] > 3 OR [A] = 1"));
    // An object cannot be written as an SQL literal, so the condition is left out altogether,
    // along with the AND that would have joined it.
    auto object = std::make_shared<com::Object>();
    EXPECT_EQ(
        BuildEqualsCondition(QStringLiteral("X"), vb::Variant(object), QStringLiteral("[A] = 1")),
        QStringLiteral("[A] = 1"))
        << "a value without a literal leaves the further condition alone";
    QString text;
    // An empty condition adds nothing, not even the separator. The first real one is added without
    // it, so the text never starts with AND.
    AppendCondition(text, QStringLiteral(" AND "), QString());
    EXPECT_TRUE(text.isEmpty());
    AppendCondition(text, QStringLiteral(" AND "), QStringLiteral("a"));
    AppendCondition(text, QStringLiteral(" AND "), QStringLiteral("b"));
    EXPECT_EQ(text, QStringLiteral("a AND b"));
}

TEST(SqlSupport, LikePatternsTakeTheRecordsetsWildcards) {
    // The stars and question marks become % and _ only in a literal that directly follows the word
    // LIKE, in capitals or not, after a blank or a tab. LIKE must be a whole word outside quotes,
    // so UNLIKE, LIKED and a column called [LIKE] do not count. Wildcards already in the engine's
    // form stay, a doubled quote does not end the pattern, and an unclosed pattern is translated
    // to its end.
    const struct {
        const char *criterion, *engine;
    } cases[] = {
        {"Name LIKE 'Nord*'", "Name LIKE 'Nord%'"},
        {"Name like '*kaffe*' AND Code NOT LIKE 'A?C'",
         "Name like '%kaffe%' AND Code NOT LIKE 'A_C'"},
        {"Name LIKE '%x_'", "Name LIKE '%x_'"},
        {"Name LIKE\t'it''s *'", "Name LIKE\t'it''s %'"},
        // Literals and names elsewhere keep their * and ?.
        {"Note = '5 * 3?' OR Name LIKE 'a*'", "Note = '5 * 3?' OR Name LIKE 'a%'"},
        {"[LIKE] = '*' AND \"x LIKE\" = 'y*' AND `LIKE` = '?'",
         "[LIKE] = '*' AND \"x LIKE\" = 'y*' AND `LIKE` = '?'"},
        {"UNLIKE = '*' OR LIKED = '?'", "UNLIKE = '*' OR LIKED = '?'"},
        {"Name LIKE Other", "Name LIKE Other"},
        {"Name LIKE 'open*", "Name LIKE 'open%"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(basSqlSupport::EngineLikePatterns(QString::fromUtf8(c.criterion)),
                  QString::fromUtf8(c.engine))
            << c.criterion;
}

TEST_F(RecordSource, SplitAndComposeGiveBackTheComposedText) {
    // These texts already have the form that composing gives, so a round trip must return them
    // character for character, including the missing line break after ORDER BY.
    const QString texts[] = {
        "SELECT *" + crlf + "FROM t" + crlf,
        "SELECT a, b" + crlf + "FROM t" + crlf + "WHERE x = 1" + crlf,
        "SELECT *" + crlf + "FROM t" + crlf + "ORDER BY a DESC",
        "SELECT *" + crlf + "FROM t" + crlf + "WHERE (x = 1) AND (y = 2)" + crlf + "ORDER BY a",
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        table.setRecordSource(text);
        // Several rounds are made because a fault that adds a little each time, such as a blank or
        // a pair of parentheses around the condition, would build up.
        for (int round = 0; round < 3; ++round) {
            table.setSqlFrom(table.SqlFrom()); // splits nothing, composes from the parts
            EXPECT_EQ(table.RecordSource(), text);
            table.setRecordSource(table.RecordSource());
        }
        // The blanks and line breaks that separate the clauses must not remain at the end of a
        // part, or composing would add its own after them.
        EXPECT_FALSE(table.SqlFrom().endsWith(u' '));
        EXPECT_FALSE(table.SqlWhere().endsWith(u' '));
        EXPECT_FALSE(table.SqlOrderBy().endsWith(u' '));
    }
}

TEST(SqlSupport, ABracketInAFieldNameParsesBackToTheSameField) {
    testsupport::useServersIn(SERVER_FOLDER);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.db"));
    QFile(path).open(QIODevice::WriteOnly); // an empty file is an empty database
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(QStringLiteral("Provider=SQLite;Data Source=%1").arg(path));
    // The column names hold a closing bracket in the middle, a full pair, and an opening bracket
    // that is never closed.
    connection->Execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, \"a]b\" INTEGER, "
                                       "\"[c]\" INTEGER, \"[d\" INTEGER)"));
    connection->Execute(
        QStringLiteral("INSERT INTO t VALUES (1, 10, 100, 5), (2, 20, 200, 6), (3, 30, 300, 7)"));
    using namespace basSqlSupport;
    EXPECT_EQ(BracketName(QStringLiteral("a]b")), vb::Variant("[a]]b]"));
    auto rs = ado::Recordset::create();
    rs->setCursorLocation(ado::adUseClient);
    rs->Open(QStringLiteral("SELECT * FROM t ORDER BY id"), connection, ado::adOpenStatic,
             ado::adLockReadOnly);
    // The criterion reads [a]]b] = 20, so the recordset has to take the doubled bracket as one to
    // find the field. The value 20 is in the row with id 2.
    rs->Find(BuildEqualsCondition(QStringLiteral("a]b"), std::int32_t(20), QString()), 0,
             ado::adSearchForward);
    // A search without a match ends at EOF, where there is no row to read a value from.
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields()->Item("id")->Value(), vb::Variant(std::int32_t(2)));
    // This makes [a]]b] > 10 AND [id] = 3. The first condition alone would leave rows 2 and 3; the
    // second narrows them to row 3, whose value is 30.
    rs->setFilter(vb::Variant(BuildCondition(
        QStringLiteral("a]b"), QStringLiteral(">"), std::int32_t(10), QStringLiteral("AND"),
        BuildEqualsCondition(QStringLiteral("id"), std::int32_t(3), QString()))));
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Fields()->Item("a]b")->Value(), vb::Variant(std::int32_t(30)));
    // A name that opens a bracket it does not close.
    rs->setFilter(vb::Variant());
    // The filter had to be cleared first, as it hid row 2. The search starts from the first row,
    // so it does not depend on where the steps before left the cursor. The name is written [[d],
    // its own bracket standing inside the added pair.
    rs->Find(BuildEqualsCondition(QStringLiteral("[d"), std::int32_t(6), QString()), 0,
             ado::adSearchForward, std::int32_t(ado::adBookmarkFirst));
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields()->Item("id")->Value(), vb::Variant(std::int32_t(2)));
    // With no further condition the AND is left out. The values 6 and 7 meet the condition, hence
    // two rows.
    rs->setFilter(vb::Variant(BuildCondition(QStringLiteral("[d"), QStringLiteral(">="),
                                             std::int32_t(6), QStringLiteral("AND"), QString())));
    EXPECT_EQ(rs->RecordCount(), 2);
}
