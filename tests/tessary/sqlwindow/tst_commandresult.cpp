// A query run from the command window in the running program: the command
// window opened with the toolbar's Open Command/SQL button, the statement
// typed and run with the window's key, and its result read from the table window that opens, next
// to the database's own answer. A large result shows its first rows at once,
// is fetched while the program answers, and the data table's refresh button
// stops the fetch.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include "tessary/sqlwindow/frmsqlcommand.h"

#include <QMdiSubWindow>

#include <gtest/gtest.h>

using namespace tessary;
using namespace sqlwindowtest;
using tablewindowtest::MainWindowUser;
using tablewindowtest::Shown;
using tablewindowtest::shownBy;
using tablewindowtest::sqliteRows;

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
        QToolButton *button = testsupport::toolButton(user.window, QStringLiteral("TOpenCommand"));
        EXPECT_TRUE(button && button->isVisible());
        if (button)
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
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
        Statement{"NoRows", "SELECT * FROM Product WHERE ProductId < 0"}),
    [](const testing::TestParamInfo<Statement> &info) { return std::string(info.param.name); });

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

} // namespace
