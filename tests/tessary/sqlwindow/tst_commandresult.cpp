// A query run from the command window in the running program: the command
// window opened with the toolbar's Open Command/SQL button, the statement
// typed and run with the window's key, and its result read from the table window that opens, next
// to the database's own answer. A large result shows its first rows at once,
// is fetched while the program answers, and the data table's refresh button
// stops the fetch.
#include "tests/support/treereads.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/messageboxseen.h"
#include "tests/support/stallwatch.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

using namespace tessary;
using namespace sqlwindowtest;
using tablewindowtest::MainWindowUser;
using tablewindowtest::Shown;
using tablewindowtest::shownBy;
using tablewindowtest::sqliteRows;
using tablewindowtest::storedRows;

namespace {

const QString grabFolder = QStringLiteral(SQLWINDOW_GRAB_FOLDER);

// A table T of the given number of rows beside the shop's tables.
QStringList largeTable(int rows) {
    return {
        QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT, City TEXT)"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                       "i < %1) INSERT INTO T SELECT i, 'Name ' || i, 'City ' || (i % 7) FROM n")
            .arg(rows)};
}

ado::RecordsetPtr recordsetOf(frmTab *w) {
    ado::RecordsetPtr rs;
    vb::resumeNext([&] {
        rs = com::callByName(w->dvw1(), u"Recordset", com::InvokePropertyGet)
                 .objectAs<ado::Recordset>();
    });
    vb::Err().Clear();
    return rs;
}

bool fetching(frmTab *w) {
    const ado::RecordsetPtr rs = recordsetOf(w);
    return rs && (rs->State() & ado::adStateFetching);
}

class CommandResult : public testing::Test {
protected:
    explicit CommandResult(const QStringList &more = {}) : user(more) {}
    void TearDown() override { delete frmSqlCommand::instance(); }

    // Open Command/SQL with the table's node selected; the statement
    // typed over the window's text and run with F5. The table window that
    // shows the result, or null.
    frmTab *run(const QString &sql) {
        user.select(user.table(QStringLiteral("Product")));
        whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
            ASSERT_TRUE(makeActive(w));
            typeCommand(w, sql);
            QTest::keyClick(w.txtSql(), Qt::Key_F5);
        });
        // The toolbar's button: a menu's pop-up, closed just before, could
        // take the activation back from the command window after it showed.
        openCommandAndWait(user.window);
        const forms::NodePtr selected = user.tree->SelectedItem();
        return selected ? FindTabForm(selected) : nullptr;
    }
    // Waits until every row is fetched; a large table on a busy machine takes
    // its time.
    static bool fetched(frmTab *w) {
        const bool done = QTest::qWaitFor([&] { return !fetching(w); }, 60000);
        QApplication::processEvents();
        return done;
    }
    // The grid after Ctrl+End: the last rows the user can reach.
    Shown lastRows(frmTab *w) {
        user.clickCell(w, 1, 1);
        user.press(Qt::Key_End, Qt::ControlModifier);
        return shownBy(w);
    }

    MainWindowUser user;
};

struct Statement {
    const char *name;
    const char *sql;
};

class CommandResultOf : public CommandResult, public testing::WithParamInterface<Statement> {};

TEST_P(CommandResultOf, ShowsTheRowsTheDatabaseAnswers) {
    ASSERT_TRUE(user.window);
    const QString sql = QString::fromUtf8(GetParam().sql);
    frmTab *w = run(sql);
    ASSERT_TRUE(w) << "no table window for " << GetParam().sql;
    ASSERT_TRUE(fetched(w));
    // The window belongs to the new node under the connection's commands.
    const forms::NodePtr node = user.tree->SelectedItem();
    EXPECT_EQ(node->Parent()->Text(), QStringLiteral("Temp Commands"));
    EXPECT_EQ(w->frame()->windowTitle(), node->Text());
    EXPECT_EQ(shownBy(w).rows, sqliteRows(user.file, sql));
    EXPECT_FALSE(frmSqlCommand::instance()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Statements, CommandResultOf,
    testing::Values(
        Statement{"WholeTable", "SELECT * FROM Product"},
        Statement{"Join", "SELECT p.Name AS Product, c.Name AS Category FROM Product p JOIN "
                          "Category c ON c.CategoryId = p.CategoryId ORDER BY p.Name"},
        Statement{"Filtered", "SELECT Name FROM Category WHERE Name LIKE 'C%' ORDER BY Name"},
        Statement{"NoRows", "SELECT * FROM Product WHERE ProductId < 0"},
        // A comment after the statement is no statement: the rows still show,
        // also where the text's last line is a comment, as a script file's
        // often is.
        Statement{"LineCommentAfter", "SELECT Name FROM Category WHERE CategoryId < 4; -- note"},
        Statement{"BlockCommentsAfter",
                  "SELECT Name FROM Category WHERE CategoryId < 4;\n/* shown */\n-- last"}),
    [](const testing::TestParamInfo<Statement> &info) { return std::string(info.param.name); });

// Table > Design on the command's node says that a command has no design,
// and neither a design window nor a provider's error comes up; the tables
// the command read are as they were.
TEST_F(CommandResult, DesignOnACommandSaysThatCommandsHaveNoDesign) {
    ASSERT_TRUE(user.window);
    const QString dump = QStringLiteral("SELECT * FROM Category ORDER BY CategoryId");
    const QList<QStringList> before = sqliteRows(user.file, dump);
    frmTab *w = run(QStringLiteral("SELECT Name FROM Category"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(fetched(w));
    const forms::NodePtr command = user.tree->SelectedItem();
    ASSERT_EQ(command->Parent()->Text(), QStringLiteral("Temp Commands"));
    testsupport::MessageBoxSeen seen;
    user.user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    testsupport::chooseMenu(user.window,
                            {QStringLiteral("mnuTable"), QStringLiteral("mnuTStruct")});
    QApplication::processEvents();
    EXPECT_EQ(user.user.remaining(), 0u) << "no box came up";
    EXPECT_EQ(seen.text, QStringLiteral("Commands have no design."));
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    for (frmSqlCommand *design : user.window->findChildren<frmSqlCommand *>())
        EXPECT_FALSE(design->isVisible()) << "a design window opened";
    EXPECT_EQ(user.tree->SelectedItem(), command);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(sqliteRows(user.file, dump), before);
}

// The window opens where the user left it, and whole on the screen: one
// moved so far down that its OK and Cancel row would be below the screen's
// end opens again with that row on the screen.
TEST_F(CommandResult, TheWindowOpensWhereItWasLeftAndWholeOnTheScreen) {
    ASSERT_TRUE(user.window);
    struct Case {
        const char *what;
        int dx, dy; // from the screen's top-left corner; dy < 0 from its end
        bool kept;  // opens again at the same place
    } cases[] = {{"left inside the screen", 40, 30, true},
                 {"left with its buttons below the screen's end", 40, -60, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QRect room;
        QPoint left;
        whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
            room = w.screen()->availableGeometry();
            left = QPoint(room.left() + c.dx, c.dy >= 0 ? room.top() + c.dy : room.bottom() + c.dy);
            w.move(left);
            QApplication::processEvents();
            discard(w);
        });
        openCommandAndWait(user.window);
        QRect shown, buttons;
        whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
            shown = w.frameGeometry();
            buttons = QRect(w.cmdCancel()->mapToGlobal(QPoint(0, 0)), w.cmdCancel()->size());
            discard(w);
        });
        openCommandAndWait(user.window);
        EXPECT_TRUE(room.contains(buttons)) << buttons.bottom() << " below " << room.bottom();
        EXPECT_TRUE(room.contains(shown.topLeft()));
        if (c.kept) {
            EXPECT_EQ(shown.topLeft(), left);
        }
    }
}

constexpr int LargeRows = 300000;

class LargeCommandResult : public CommandResult {
protected:
    LargeCommandResult() : CommandResult(largeTable(LargeRows)) {}
};

// The window opens on the first rows; the rest arrive from the event loop,
// so the program answers while they come, and every row is reached at last.
TEST_F(LargeCommandResult, ShowsTheFirstRowsWhileTheRestIsFetched) {
    ASSERT_TRUE(user.window);
    frmTab *w = run(QStringLiteral("SELECT * FROM T"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(fetching(w)) << "the command read every row before its window opened";
    QApplication::processEvents();
    const QList<QStringList> first = shownBy(w).rows;
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first,
              sqliteRows(user.file,
                         QStringLiteral("SELECT * FROM T ORDER BY Id LIMIT %1").arg(first.size())));
    user.window->grab().save(grabFolder + QStringLiteral("/commandresult-large.png"));
    ASSERT_TRUE(fetched(w));
    const Shown last = lastRows(w);
    ASSERT_FALSE(last.rows.isEmpty());
    EXPECT_EQ(
        last.rows.last(),
        sqliteRows(user.file, QStringLiteral("SELECT * FROM T ORDER BY Id DESC LIMIT 1")).first());
}

// The data table's refresh button, pressed while the rows come, stops the
// fetch: the window keeps the rows it has, and they are the database's.
TEST_F(LargeCommandResult, TheRefreshButtonStopsTheFetch) {
    ASSERT_TRUE(user.window);
    frmTab *w = run(QStringLiteral("SELECT * FROM T"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(fetching(w));
    QWidget *refresh = tablewindowtest::toolButtonOf(w, QStringLiteral("Refresh"));
    ASSERT_TRUE(refresh && refresh->isVisible());
    QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
    QApplication::processEvents();
    EXPECT_FALSE(fetching(w));
    EXPECT_TRUE(w->isVisible());
    const Shown last = lastRows(w);
    ASSERT_FALSE(last.rows.isEmpty());
    const int lastId = last.rows.last().first().toInt();
    EXPECT_GT(lastId, 0);
    EXPECT_LT(lastId, LargeRows) << "the fetch went on to the end";
    EXPECT_EQ(last.rows,
              sqliteRows(user.file, QStringLiteral("SELECT * FROM (SELECT * FROM T WHERE Id <= %1 "
                                                   "ORDER BY Id DESC LIMIT %2) ORDER BY Id")
                                        .arg(lastId)
                                        .arg(last.rows.size())));
}

// A result far larger than what the program may hold: a table of many rows
// joined with one row of a long text. The rows are read as the grid shows
// them, so the program's resident size stays small while the result opens,
// while Ctrl+End reads on to its last row (which shows the database's last
// row), and once the window is closed. CI runs 20,000 rows of 5,000
// characters (about 200 MB held as text); TESSARY_LARGE_RESULT_ROWS and
// TESSARY_LARGE_RESULT_CHARS ask for more (100000 and 21000: 2 GB of text,
// 4 GB as the program's strings).
long residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) / 1024 : -1;
}

int fromEnvironment(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

const int hugeRows = fromEnvironment("TESSARY_LARGE_RESULT_ROWS", 20000);
const int hugeChars = fromEnvironment("TESSARY_LARGE_RESULT_CHARS", 5000);

class HugeCommandResult : public CommandResult {
protected:
    HugeCommandResult()
        : CommandResult({QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, n INT)"),
                         QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                        "FROM k WHERE i < %1) INSERT INTO big SELECT i, i * 7 "
                                        "FROM k")
                             .arg(hugeRows),
                         QStringLiteral("CREATE TABLE bigtext (t TEXT)"),
                         QStringLiteral("INSERT INTO bigtext VALUES (printf('%.*c', %1, 'x'))")
                             .arg(hugeChars)}) {}
};

TEST_F(HugeCommandResult, IsReadAsTheGridShowsItWithMemoryThatDoesNotGrow) {
    ASSERT_TRUE(user.window);
    const long before = residentMegabytes();
    ASSERT_GT(before, 0);
    // Sampled while the program works, as well as between the steps.
    long peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { peak = std::max(peak, residentMegabytes()); });
    sampler.start(20);
    frmTab *w = run(QStringLiteral("SELECT b.id, b.n, t.t FROM big b CROSS JOIN bigtext t"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(fetched(w));
    const Shown last = lastRows(w);
    ASSERT_FALSE(last.rows.isEmpty());
    EXPECT_EQ(last.rows.last().value(0), QString::number(hugeRows));
    EXPECT_EQ(last.rows.last().value(1), QString::number(hugeRows * 7));
    EXPECT_EQ(last.rows.last().value(2).left(10), QStringLiteral("xxxxxxxxxx"));
    const long opened = std::max(peak, residentMegabytes());
    w->frame()->close();
    QApplication::processEvents();
    const long closed = residentMegabytes();
    sampler.stop();
    const double resultMegabytes = double(hugeRows) * hugeChars / (1024.0 * 1024.0);
    std::printf("result %.0f MB of text; resident %ld MB before, at most %ld MB while open, "
                "%ld MB after closing\n",
                resultMegabytes, before, opened, closed);
    EXPECT_LT(opened - before, 150) << "of a result of " << resultMegabytes << " MB";
    EXPECT_LT(closed - before, 100);
}

// Going back from the end of a result read by its rows' places (PgUp, then
// Ctrl+Home) never runs the query again from its start on the window's
// thread: the rows a few pages before the last read are kept, the first
// ones too. Each row of this query takes its time to make, so that running
// it again to a place would hold the window for seconds.
TEST_F(HugeCommandResult, GoingBackFromItsEndDoesNotHoldTheWindow) {
    ASSERT_TRUE(user.window);
    // Of each row's own values: not made once for all rows.
    frmTab *w = run(QStringLiteral("SELECT b.id, length(printf('%.*c', 200000 + b.id % 2, 'x')) "
                                   "AS k FROM big b CROSS JOIN bigtext t"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(fetched(w));
    const Shown last = lastRows(w);
    ASSERT_FALSE(last.rows.isEmpty());
    ASSERT_EQ(last.rows.last().value(0), QString::number(hugeRows));
    testsupport::StallWatch watch;
    watch.start();
    for (int page = 0; page < 3; ++page)
        user.press(Qt::Key_PageUp);
    const Shown up = shownBy(w);
    ASSERT_FALSE(up.rows.isEmpty());
    EXPECT_LT(up.rows.first().value(0).toInt(), last.rows.first().value(0).toInt());
    EXPECT_GE(up.rows.first().value(1).toInt(), 200000);
    user.press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shownBy(w).rows.value(0).value(0) == QStringLiteral("1"); }, 10000));
    watch.stop();
    EXPECT_LT(watch.longest(), 1000) << "ms the window stood still going back";
}

// Statements that change rows or objects, typed into the command window on
// each engine: a change of rows says how many it touched, and a table or
// view made or dropped shows in the tree at once, the node the user had
// selected still selected and the kept commands still there.
class ActionsOnEngine : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        OPEN_ENGINE_OR_SKIP(db);
        db.execute(QStringLiteral("CREATE TABLE item (id INT PRIMARY KEY, name VARCHAR(20))"));
        db.execute(QStringLiteral("INSERT INTO item VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        if (is("PostgreSQL"))
            u->branch =
                tablewindowtest::keyOf({u->connection, db.database(), QStringLiteral("public")});
        else if (is("MariaDB"))
            u->branch = tablewindowtest::keyOf({u->connection, db.database()});
    }
    void TearDown() override { delete frmSqlCommand::instance(); }
    bool is(const char *name) const {
        return QLatin1String(GetParam().name) == QLatin1String(name);
    }

    // Open Command/SQL on the item table's node, the text typed and run.
    void run(const QString &sql) {
        u->select(u->table(QStringLiteral("item")));
        whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
            ASSERT_TRUE(makeActive(w));
            typeCommand(w, sql);
            QTest::keyClick(w.txtSql(), Qt::Key_F5);
        });
        openCommandAndWait(u->window);
    }
    // The text run, and the box that tells what it did answered with OK: what
    // that box showed.
    testsupport::MessageBoxSeen runToBox(const char *sql) {
        // Held apart from this call, as the answer outlives it when no box came.
        auto seen = std::make_shared<testsupport::MessageBoxSeen>();
        u->user.answerMessage(forms::vbOK, [seen](const forms::Prompt &prompt) {
            const auto read = testsupport::readMessageBox(*seen);
            read(prompt);
        });
        run(QString::fromUtf8(sql));
        // A statement that made or dropped an object has the tree read it.
        testsupport::waitForTreeReads();
        EXPECT_EQ(u->user.remaining(), 0u) << "no box came up";
        return *seen;
    }
    QStringList items() {
        QStringList rows;
        for (ado::RecordsetPtr rs =
                 db.connection->Execute(QStringLiteral("SELECT id, name FROM item ORDER BY id"));
             !rs->EOF_(); rs->MoveNext())
            rows << vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value()) + u'=' +
                        vb::CStr(rs->Fields()->Item(std::int32_t(1))->Value());
        return rows;
    }
    QStringList keptCommands() const {
        QStringList texts;
        for (forms::NodePtr n = u->tree->SelectedItem(); n; n = n->Parent())
            for (forms::NodePtr c = n->Child(); c; c = c->Next())
                if (c->Text() == QLatin1String("Temp Commands"))
                    for (forms::NodePtr k = c->Child(); k; k = k->Next())
                        texts << k->Text();
        texts.sort();
        return texts;
    }

    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<MainWindowUser> u;
};

TEST_P(ActionsOnEngine, AChangeOfRowsSaysHowManyItTouched) {
    struct Case {
        const char *sql;
        const char *message;
        QStringList rows; // of item afterwards
    } cases[] = {
        {"UPDATE item SET name = 'changed' WHERE id >= 2",
         "Command executed: 2 rows affected",
         {"1=one", "2=changed", "3=changed"}},
        {"INSERT INTO item (id, name) VALUES (9, 'nine')",
         "Command executed: 1 row affected",
         {"1=one", "2=changed", "3=changed", "9=nine"}},
        {"DELETE FROM item WHERE id > 100",
         "Command executed: 0 rows affected",
         {"1=one", "2=changed", "3=changed", "9=nine"}},
        {"/* tidy */\n-- the last one\nDELETE FROM item WHERE id = 9",
         "Command executed: 1 row affected",
         {"1=one", "2=changed", "3=changed"}},
        // A comment after the statement: it runs once all the same.
        {"INSERT INTO item (id, name) VALUES (10, 'ten'); -- note",
         "Command executed: 1 row affected",
         {"1=one", "2=changed", "3=changed", "10=ten"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const testsupport::MessageBoxSeen seen = runToBox(c.sql);
        EXPECT_EQ(seen.text, QLatin1String(c.message));
        EXPECT_EQ(seen.icon, QMessageBox::Information);
        EXPECT_EQ(items(), c.rows);
        EXPECT_FALSE(frmSqlCommand::instance()->isVisible());
    }
}

TEST_P(ActionsOnEngine, AnObjectMadeOrDroppedShowsInTheTreeAtOnce) {
    const QString item = u->table(QStringLiteral("item"));
    const QString fresh = u->table(QStringLiteral("fresh"));
    const QString view = u->view(QStringLiteral("fresh_names"));
    struct Step {
        const char *sql;
        bool freshShown, viewShown;
    } steps[] = {
        {"CREATE TABLE fresh (id INT)", true, false},
        {"CREATE VIEW fresh_names AS SELECT name FROM item", true, true},
        {"DROP VIEW fresh_names", true, false},
        {"  drop table fresh", false, false},
    };
    QStringList kept;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.sql);
        const testsupport::MessageBoxSeen seen = runToBox(step.sql);
        EXPECT_EQ(seen.text, QStringLiteral("Command executed"));
        EXPECT_EQ(bool(u->node(fresh)), step.freshShown);
        EXPECT_EQ(bool(u->node(view)), step.viewShown);
        // The command is kept under its caption, and those of before stay.
        kept << QStringLiteral("item%1").arg(kept.size() + 1);
        EXPECT_EQ(keptCommands(), kept);
        ASSERT_TRUE(u->node(item));
        if (step.freshShown) {
            const forms::NodePtr n = u->node(fresh);
            EXPECT_TRUE(n->Parent()->Expanded());
            EXPECT_TRUE(u->tree->visualRect(n->index()).isValid());
        }
        if (QLatin1String(step.sql).startsWith(QLatin1String("CREATE VIEW")))
            u->window->grab().save(grabFolder + QStringLiteral("/commandresult-ddl-") +
                                   QLatin1String(GetParam().name) + QStringLiteral(".png"));
    }
    EXPECT_EQ(items(), (QStringList{QStringLiteral("1=one"), QStringLiteral("2=two"),
                                    QStringLiteral("3=three")}));
}

// A text that gives several results: the rows of each statement show in a
// table window of their own, in the order they ran, and a box says what each
// statement did, the rows a write changed among them; nothing is dropped.
TEST_P(ActionsOnEngine, EachResultShowsInAWindowOfItsOwn) {
    if (is("MariaDB"))
        db.execute(QStringLiteral("CREATE PROCEDURE p2() BEGIN SELECT 1 AS a; "
                                  "SELECT name AS b FROM item WHERE id = 2; END"));
    const auto windowOf = [&](const QString &caption) -> frmTab * {
        for (forms::NodePtr n = u->tree->SelectedItem(); n; n = n->Parent())
            for (forms::NodePtr c = n->Child(); c; c = c->Next())
                if (c->Text() == QLatin1String("Temp Commands"))
                    for (forms::NodePtr k = c->Child(); k; k = k->Next())
                        if (k->Text() == caption)
                            return FindTabForm(k);
        return nullptr;
    };
    const QString two = is("MariaDB") ? QStringLiteral("CALL p2()")
                                      : QStringLiteral("SELECT 1 AS a; SELECT name AS b FROM "
                                                       "item WHERE id = 2");
    // On the servers the driver does not part the statements: each result
    // is named by its place.
    const bool named = is("SQLite");
    struct Case {
        QString sql;
        QStringList said;                    // the box's lines after its first
        QList<QList<QStringList>> shownRows; // by window, in the order they ran
        QStringList rowsAfter;               // of item
    };
    std::vector<Case> cases{
        {two,
         {named ? QStringLiteral("SELECT 1 AS a: 1 row, shown in item1")
                : QStringLiteral("Result 1: 1 row, shown in item1"),
          named ? QStringLiteral("SELECT name AS b FROM item WHERE id = 2: rows, shown in item2")
                : QStringLiteral("Result 2: rows, shown in item2")},
         {{{QStringLiteral("1")}}, {{QStringLiteral("two")}}},
         {QStringLiteral("1=one"), QStringLiteral("2=two"), QStringLiteral("3=three")}}};
    if (!is("MariaDB"))
        cases.push_back(
            {QStringLiteral("SELECT id FROM item ORDER BY id; INSERT INTO item (id, name) VALUES "
                            "(7, 'seven')"),
             {named ? QStringLiteral("SELECT id FROM item ORDER BY id: 3 rows, shown in item3")
                    : QStringLiteral("Result 1: 3 rows, shown in item3"),
              named ? QStringLiteral("INSERT INTO item (id, name) VALUES (7, 'seven'): 1 row "
                                     "affected")
                    : QStringLiteral("Result 2: 1 row affected")},
             {{{QStringLiteral("1")}, {QStringLiteral("2")}, {QStringLiteral("3")}}},
             {QStringLiteral("1=one"), QStringLiteral("2=two"), QStringLiteral("3=three"),
              QStringLiteral("7=seven")}});
    int window = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const testsupport::MessageBoxSeen seen = runToBox(c.sql.toUtf8().constData());
        QStringList lines = seen.text.split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.takeFirst(),
                  QStringLiteral("Command executed, %1 statements:").arg(c.said.size()));
        lines.removeAll(QString());
        EXPECT_EQ(lines, c.said);
        for (const QList<QStringList> &rows : c.shownRows) {
            frmTab *w = windowOf(QStringLiteral("item%1").arg(++window));
            ASSERT_TRUE(w) << "no window for result " << window;
            ASSERT_TRUE(QTest::qWaitFor([&] { return shownBy(w).rows == rows; }, 10000))
                << "window " << window << " shows "
                << shownBy(w).rows.value(0).join(QLatin1Char(',')).toStdString();
            // The rows of a statement before the last are what it read then:
            // no new record is offered there.
            if (&rows == &c.shownRows.front()) {
                QWidget *add = tablewindowtest::toolButtonOf(w, QStringLiteral("New"));
                ASSERT_TRUE(add);
                EXPECT_FALSE(add->isEnabled());
            }
        }
        EXPECT_EQ(items(), c.rowsAfter);
        if (&c == &cases.front())
            u->window->grab().save(grabFolder + QStringLiteral("/commandresult-several-") +
                                   QLatin1String(GetParam().name) + QStringLiteral(".png"));
    }
}

// Once a command has ended, the main window's status line says nothing of
// it any more: neither "Executing" nor "Opening Table...", whether it gave
// rows, changed rows or gave several results.
TEST_P(ActionsOnEngine, NoStatusOfTheCommandStaysAfterItEnds) {
    const char *withRows[] = {"SELECT * FROM item", "SELECT name FROM item WHERE id < 0"};
    for (const char *sql : withRows) {
        SCOPED_TRACE(sql);
        run(QString::fromUtf8(sql));
        const forms::NodePtr selected = u->tree->SelectedItem();
        frmTab *w = selected ? FindTabForm(selected) : nullptr;
        ASSERT_TRUE(w);
        MainWindowUser::settle(w);
        EXPECT_EQ(u->window->statusBar()->currentMessage(), QString());
    }
    const char *withBox[] = {"UPDATE item SET name = 'x' WHERE id = 1",
                             "SELECT 1 AS a; INSERT INTO item VALUES (8, 'eight')"};
    for (const char *sql : withBox) {
        if (is("MariaDB") && QByteArray(sql).contains(';'))
            continue;
        SCOPED_TRACE(sql);
        QString during;
        auto seen = std::make_shared<testsupport::MessageBoxSeen>();
        u->user.answerMessage(forms::vbOK, [&, seen](const forms::Prompt &prompt) {
            testsupport::readMessageBox (*seen)(prompt);
            during = u->window->statusBar()->currentMessage();
        });
        run(QString::fromUtf8(sql));
        EXPECT_EQ(u->user.remaining(), 0u);
        EXPECT_EQ(during, QString()) << "while its box showed";
        QApplication::processEvents();
        EXPECT_EQ(u->window->statusBar()->currentMessage(), QString());
    }
}

// A result offers its new-record row only where a row typed there can be
// saved (a table's rows with a key, or SQLite's rowid); a value typed there
// shows in its own row, never another row's, and the table then holds it
// beside its rows of before.
TEST_P(ActionsOnEngine, ANewRecordRowOnlyWhereItSavesShowingWhatWasTyped) {
    db.execute(QStringLiteral("CREATE TABLE y (v INT)"));
    db.execute(QStringLiteral("INSERT INTO y VALUES (1), (2), (3)"));
    struct Case {
        const char *sql;
        const char *table;
        bool offered;
    } cases[] = {
        {"SELECT * FROM y", "y", is("SQLite")},
        {"SELECT v, v * 2 AS w FROM y", "y", false},
        {"SELECT * FROM item", "item", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QList<QStringList> before = storedRows(db.connection, QString::fromUtf8(c.table));
        run(QString::fromUtf8(c.sql));
        const forms::NodePtr selected = u->tree->SelectedItem();
        frmTab *w = selected ? FindTabForm(selected) : nullptr;
        ASSERT_TRUE(w);
        const qsizetype rows = before.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownBy(w).rows.size() == rows; }, 10000));
        forms::FlexGrid *grid = tablewindowtest::gridOf(w);
        const int gridRows = grid->Rows() - grid->FixedRows();
        EXPECT_EQ(gridRows, c.offered ? rows + 1 : rows);
        QWidget *add = tablewindowtest::toolButtonOf(w, QStringLiteral("New"));
        ASSERT_TRUE(add);
        EXPECT_EQ(add->isEnabled(), c.offered);
        if (gridRows > rows) {
            const QList<QStringList> shownBefore = shownBy(w).rows;
            u->clickCell(w, gridRows, 1);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
            u->press(Qt::Key_Up);
            QList<QStringList> expected = shownBefore;
            QStringList typed{QStringLiteral("5")};
            while (typed.size() < shownBefore.value(0).size())
                typed << QString();
            expected << typed;
            EXPECT_TRUE(QTest::qWaitFor([&] { return shownBy(w).rows == expected; }, 10000))
                << shownBy(w).rows.last().join(QLatin1Char('|')).toStdString();
            QList<QStringList> stored = before;
            stored << typed;
            EXPECT_EQ(storedRows(db.connection, QString::fromUtf8(c.table)), stored);
        }
        w->frame()->close();
        QApplication::processEvents();
    }
}

// A result without a key of hundreds of megabytes on a server: the rows are
// kept on the server and read as the grid shows them, so the program's
// resident size stays small while the result opens, while Ctrl+End goes to
// its last row (the database's last), and once the window is closed; a
// small query run on the connection meanwhile answers.
TEST_P(ActionsOnEngine, ALargeResultWithoutAKeyIsReadAsTheGridShowsIt) {
    if (is("SQLite"))
        GTEST_SKIP() << "HugeCommandResult reads SQLite's";
    const int rows = fromEnvironment("TESSARY_LARGE_SERVER_ROWS", 20000);
    const int chars = fromEnvironment("TESSARY_LARGE_SERVER_CHARS", 10000);
    db.execute(QStringLiteral("CREATE TABLE digit (i INT)"));
    db.execute(QStringLiteral("INSERT INTO digit VALUES (0), (1), (2), (3), (4), (5), (6), (7), "
                              "(8), (9)"));
    db.execute(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, n INT)"));
    db.execute(QStringLiteral("INSERT INTO big SELECT a.i * 10000 + b.i * 1000 + c.i * 100 + "
                              "d.i * 10 + e.i + 1, (a.i * 10000 + b.i * 1000 + c.i * 100 + d.i * "
                              "10 + e.i + 1) * 7 FROM digit a, digit b, digit c, digit d, digit e "
                              "WHERE a.i * 10000 + b.i * 1000 + c.i * 100 + d.i * 10 + e.i < %1")
                   .arg(rows));
    db.execute(QStringLiteral("CREATE TABLE bigtext (t TEXT)"));
    db.execute(QStringLiteral("INSERT INTO bigtext VALUES (REPEAT('x', %1))").arg(chars));
    const long before = residentMegabytes();
    ASSERT_GT(before, 0);
    long peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { peak = std::max(peak, residentMegabytes()); });
    sampler.start(20);
    run(QStringLiteral("SELECT b.id, b.n, t.t FROM big b CROSS JOIN bigtext t ORDER BY b.id"));
    const forms::NodePtr selected = u->tree->SelectedItem();
    frmTab *w = selected ? FindTabForm(selected) : nullptr;
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fetching(w); }, 60000));
    QApplication::processEvents();
    // Read-only, as any result without a key.
    QWidget *add = tablewindowtest::toolButtonOf(w, QStringLiteral("New"));
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEnabled());
    const Shown first = shownBy(w);
    ASSERT_FALSE(first.rows.isEmpty());
    EXPECT_EQ(first.rows.first().value(0), QStringLiteral("1"));
    EXPECT_TRUE(first.rows.first().value(2).startsWith(QStringLiteral("xxxxxxxxxx")));
    u->clickCell(w, 1, 1);
    u->press(Qt::Key_End, Qt::ControlModifier);
    const Shown last = shownBy(w);
    ASSERT_FALSE(last.rows.isEmpty());
    EXPECT_EQ(last.rows.last().value(0), QString::number(rows));
    EXPECT_EQ(last.rows.last().value(1), QString::number(rows * 7));
    EXPECT_TRUE(last.rows.last().value(2).startsWith(QStringLiteral("xxxxxxxxxx")));
    // Back to the start: the rows are read again from the server.
    u->press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shownBy(w).rows.value(0).value(0) == QStringLiteral("1"); }, 10000));
    // The connection answers another query while the result is open.
    EXPECT_EQ(items().size(), 3);
    const long opened = std::max(peak, residentMegabytes());
    w->frame()->close();
    QApplication::processEvents();
    const long closed = residentMegabytes();
    sampler.stop();
    const double resultMegabytes = double(rows) * chars / (1024.0 * 1024.0);
    std::printf("%s: result %.0f MB of text; resident %ld MB before, at most %ld MB while open, "
                "%ld MB after closing\n",
                GetParam().name, resultMegabytes, before, opened, closed);
    EXPECT_LT(opened - before, 150) << "of a result of " << resultMegabytes << " MB";
    EXPECT_LT(closed - before, 100);
    // What the server kept for the result goes with the next statement.
    EXPECT_EQ(items().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, ActionsOnEngine, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
