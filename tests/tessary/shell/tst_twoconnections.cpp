// Work on one connection never waits for work on another: the program
// started with two database files, a statement of the SQL window runs on
// the first while a view of the second opens from the tree. Whichever ends
// first shows its rows at once, while the other still runs; the window's
// thread never stands still meanwhile. Each wait is made by a lock that
// another session of the test holds on the file, so that the order is the
// test's own and no machine's speed decides it.
#include "tests/support/stallwatch.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include "tessary/model/connection/connections.h"
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tessary/sqlwindow/opencommand.h"

#include <gtest/gtest.h>

using namespace tablewindowtest;
using tessary::frmSqlCommand;

namespace {

constexpr qint64 TwoConnectionsStallBound = 1000;

const QString endless = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                       "FROM n WHERE i < 4000000000) SELECT count(*) AS n FROM n");

class TwoConnections : public testing::Test {
protected:
    void SetUp() override {
        fileA = program.path(QStringLiteral("a.db"));
        fileB = program.path(QStringLiteral("b.db"));
        for (const QString &file : {fileA, fileB}) {
            const auto c = testsupport::openNewDatabase(file);
            c->Execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
            c->Execute(QStringLiteral("INSERT INTO t VALUES (1, 'one'), (2, 'two')"));
            c->Execute(QStringLiteral("CREATE VIEW endless_v AS ") + endless);
            c->Execute(QStringLiteral("CREATE VIEW t_v AS SELECT v FROM t"));
            c->Close();
        }
        window = program.start(QStringLiteral("\"%1\" \"%2\"").arg(fileA, fileB));
        ASSERT_TRUE(window);
        window->resize(1024, 700);
        tree = window->treeView();
        // The table each file holds alone opened with the start: settled,
        // then closed, so that nothing of them reads the files later.
        for (QMdiSubWindow *sub : window->mdiArea()->subWindowList()) {
            MainWindowUser::settle(dynamic_cast<tessary::frmTab *>(sub->widget()));
            sub->close();
        }
        QApplication::processEvents();
        // What waits for a lock waits as long as it takes.
        for (int i : {1, 2})
            tessary::connectionAt(i)
                ->Properties()
                ->Item(QStringLiteral("Busy Timeout"))
                ->setValue(std::int32_t(600000));
    }
    void TearDown() override {
        if (frmSqlCommand *w = frmSqlCommand::instance(); w && w->isVisible())
            w->hide();
        for (const ado::ConnectionPtr &c : {lockA, lockB})
            if (c && c->State() == ado::adStateOpen)
                c->Close();
        program.window.reset();
        delete frmSqlCommand::instance();
    }

    // The node of an object of the first (Z1) or second (Z2) file.
    QString key(int connection, const QString &folder, const QString &name) const {
        return keyOf({QStringLiteral("Z%1").arg(connection), folder, name});
    }
    forms::NodePtr node(const QString &k) const { return tree->Nodes().find(k); }
    void selectNode(const QString &k) {
        const forms::NodePtr n = node(k);
        ASSERT_TRUE(n) << "no node " << QString(k).replace(QChar(0), u'/').toStdString();
        n->EnsureVisible();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(n->index()).center());
    }
    void doubleClick(const QString &k) {
        const forms::NodePtr n = node(k);
        ASSERT_TRUE(n);
        n->EnsureVisible();
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {},
                           tree->visualRect(n->index()).center());
    }
    // Another session holds the file locked: what reads it waits.
    ado::ConnectionPtr lock(const QString &file) {
        auto c = std::make_shared<ado::Connection>();
        c->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
        c->Execute(QStringLiteral("BEGIN EXCLUSIVE"));
        return c;
    }
    static void release(const ado::ConnectionPtr &c) { c->Execute(QStringLiteral("ROLLBACK")); }
    // The value the table window of a node shows in its first cell.
    static QString firstCell(tessary::frmTab *w) {
        const Shown shown = shownBy(w);
        return shown.rows.isEmpty() ? QString() : shown.rows.first().value(0);
    }

    testsupport::TessaryFixture program;
    tessary::MDIForm1 *window = nullptr;
    forms::TreeView *tree = nullptr;
    QString fileA, fileB;
    ado::ConnectionPtr lockA, lockB;
};

// The statement of the first file waits for its lock; meanwhile a view of
// the second file opens, and runs on for good. The lock goes: the statement
// ends, and its rows show while the view still opens; Escape then stops the
// view.
TEST_F(TwoConnections, AStatementEndsInItsOwnTimeWhileAViewOfAnotherConnectionOpens) {
    const QString view = key(2, QStringLiteral("Views"), QStringLiteral("endless_v"));
    lockA = lock(fileA);
    selectNode(key(1, QStringLiteral("Tables"), QStringLiteral("t")));
    testsupport::StallWatch stall;
    bool viewOpening = false;
    bool shownWhileTheViewOpened = false;
    QString shownValue;
    tessary::frmTab *viewWindow = nullptr;
    // The user's steps, from the event loop, whichever call is on the stack.
    enum { Typing, Statement, View, Released, Done } step = Typing;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        frmSqlCommand *w = frmSqlCommand::instance();
        switch (step) {
        case Typing:
            if (!w->isVisible())
                return;
            step = Statement;
            (void)sqlwindowtest::makeActive(*w);
            sqlwindowtest::typeCommand(*w, QStringLiteral("SELECT count(*) AS n FROM t"));
            stall.start();
            QTimer::singleShot(0, [w] { QTest::keyClick(w->txtSql(), Qt::Key_F5); });
            return;
        case Statement:
            if (!w->running())
                return;
            step = View;
            // From a call of its own: an open that waits there leaves the
            // user's timer free to go on.
            QTimer::singleShot(0, [&, view] { doubleClick(view); });
            return;
        case View:
            // The view's open has begun on its own connection.
            viewWindow = tessary::FindTabForm(node(view));
            viewOpening = tessary::connectionAt(2)->runsInBackground();
            if (!viewWindow || !viewOpening)
                return;
            step = Released;
            release(lockA);
            return;
        case Released: {
            if (w->running() || w->isVisible() || tessary::OpenCommandSqlRuns())
                return;
            tessary::frmTab *result = tessary::FindTabForm(tree->SelectedItem());
            if (!result || result == viewWindow)
                return;
            MainWindowUser::settle(result);
            shownValue = firstCell(result);
            shownWhileTheViewOpened = tessary::connectionAt(2)->runsInBackground();
            step = Done;
            // The view runs on until the user stops it.
            if (viewWindow && viewWindow->frame()) {
                viewWindow->showInFront();
                if (QWidget *grid = gridOf(viewWindow))
                    QTest::keyClick(grid, Qt::Key_Escape);
            }
            return;
        }
        default:
            return;
        }
    });
    user.start();
    sqlwindowtest::openCommandAndWait(window);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return step == Done && !tessary::connectionAt(2)->runsInBackground(); }, 120000))
        << "stopped at step " << step;
    user.stop();
    EXPECT_LT(stall.longest(), TwoConnectionsStallBound) << "the window's thread stood still";
    EXPECT_TRUE(viewOpening);
    EXPECT_EQ(shownValue, QStringLiteral("2"));
    EXPECT_TRUE(shownWhileTheViewOpened) << "the statement's rows waited for the other view";
    EXPECT_EQ(sqliteRows(fileA, QStringLiteral("SELECT * FROM t ORDER BY id")),
              (QList<QStringList>{{"1", "one"}, {"2", "two"}}));
}

// The reverse: a statement of the first file runs on for good; a view of the
// second file waits for its lock. The lock goes: the view's rows show while
// the statement still runs; Escape in the SQL window then stops it.
TEST_F(TwoConnections, AViewOpensInItsOwnTimeWhileAStatementOfAnotherConnectionRuns) {
    const QString view = key(2, QStringLiteral("Views"), QStringLiteral("t_v"));
    lockB = lock(fileB);
    selectNode(key(1, QStringLiteral("Tables"), QStringLiteral("t")));
    testsupport::StallWatch stall;
    bool shownWhileTheStatementRan = false;
    QStringList shownRows;
    enum { Typing, Statement, View, Released, Done } step = Typing;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        frmSqlCommand *w = frmSqlCommand::instance();
        switch (step) {
        case Typing:
            if (!w->isVisible())
                return;
            step = Statement;
            (void)sqlwindowtest::makeActive(*w);
            sqlwindowtest::typeCommand(*w, endless);
            stall.start();
            QTimer::singleShot(0, [w] { QTest::keyClick(w->txtSql(), Qt::Key_F5); });
            return;
        case Statement:
            if (!w->running())
                return;
            step = View;
            // From a call of its own: an open that waits there leaves the
            // user's timer free to go on.
            QTimer::singleShot(0, [&, view] { doubleClick(view); });
            return;
        case View:
            if (!tessary::FindTabForm(node(view)) || !tessary::connectionAt(2)->runsInBackground())
                return;
            step = Released;
            release(lockB);
            return;
        case Released: {
            tessary::frmTab *shown = tessary::FindTabForm(node(view));
            if (!shown || tessary::connectionAt(2)->runsInBackground() || !shown->Recordset())
                return;
            MainWindowUser::settle(shown);
            for (const QStringList &row : shownBy(shown).rows)
                shownRows << row.value(0);
            shownWhileTheStatementRan = w->running();
            step = Done;
            (void)sqlwindowtest::makeActive(*w);
            QTest::keyClick(w, Qt::Key_Escape);
            return;
        }
        default:
            return;
        }
    });
    user.start();
    // The statement stopped comes back with its window: the user closes it.
    QTimer closing;
    closing.setInterval(10);
    QObject::connect(&closing, &QTimer::timeout, [&] {
        frmSqlCommand *w = frmSqlCommand::instance();
        if (step != Done || w->running() || !w->isVisible())
            return;
        sqlwindowtest::discard(*w);
    });
    closing.start();
    sqlwindowtest::openCommandAndWait(window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return step == Done; }, 120000))
        << "stopped at step " << step;
    user.stop();
    closing.stop();
    EXPECT_LT(stall.longest(), TwoConnectionsStallBound) << "the window's thread stood still";
    EXPECT_EQ(shownRows, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_TRUE(shownWhileTheStatementRan) << "the view's rows waited for the other statement";
    EXPECT_FALSE(tessary::connectionAt(1)->runsInBackground());
}

} // namespace
