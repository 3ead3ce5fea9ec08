// The program's windows on a database server that stops answering in the
// middle of the work (its processes stopped, as on a hung machine; each
// engine has a spare server of its own, see scripts/servers.sh): a statement
// of the SQL window stopped with Escape, Cancel or by closing its window, a
// level of the tree read, File > Refresh, File > Close and Quit. The
// window's thread never stands still for a second; a moment after the stop
// was asked for, the window says plainly that the server does not answer
// and that the connection was closed, and once the server answers again the
// connection is made again at the user's word and the work runs. The table
// is dumped before and after: nothing changed.
#include "tests/support/stallwatch.h"
#include "tests/support/stoppedserver.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include "platform/ado/job.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/connection/connectagain.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/start.h"
#include "tessary/sqlwindow/frmsqlcommand.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QThread>

#include <atomic>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

using namespace tablewindowtest;
using tessary::frmSqlCommand;

namespace {

struct StalledSpare {
    const char *name;
    const char *environment; // the ODBC connection string
    const char *server;      // the name servers.sh knows it by
    const char *slow;        // a statement that runs for a minute
    const char *running;     // counts the slow statements the server runs
};

const StalledSpare stalledSpares[] = {
    {"PostgreSQL", "CORVANE_TEST_PG_SPARE_DSN", "pg-spare",
     "SELECT pg_sleep(60) AS slept, 1 AS one",
     "SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND query LIKE "
     "'%pg_sleep(60)%' AND pid <> pg_backend_pid()"},
    {"MariaDB", "CORVANE_TEST_MARIADB_SPARE_DSN", "mariadb-spare",
     "SELECT SLEEP(60) AS slept, 1 AS one",
     "SELECT count(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '%SLEEP(60)%' AND "
     "ID <> CONNECTION_ID()"},
};

// The window's thread may stand still this long at most (a frame is far
// less; a wait on the network far more).
constexpr qint64 ServerStallLimit = 1000;
// How long after a stop the program gives up a server that does not answer
// (the program's own is some seconds; the tests need not wait that long).
constexpr int GiveUpTime = 400;

// The spare server of an engine with a table of two rows, and the program's
// main window on it.
class OnStalledServer {
public:
    explicit OnStalledServer(const StalledSpare &spare) : spare(spare), server(spare.server) {}
    ~OnStalledServer() {
        server.resume();
        u.reset();
        // What the test left inside the engine ends once it answers again.
        EXPECT_TRUE(ado::waitForEngineThreads(std::chrono::seconds(120)));
    }
    // False when the server is not there (not inside a servers.sh run).
    // `more` runs before the tree is made, each statement on its own (one
    // that fails, say a DROP of nothing, is passed over).
    bool setUp(const QStringList &more = {}) {
        odbc = qEnvironmentVariable(spare.environment);
        if (odbc.isEmpty() || qEnvironmentVariableIsEmpty("CORVANE_TEST_SERVERS_DIR"))
            return false;
        watcher = connect();
        for (const QString &sql : more)
            try {
                watcher->Execute(sql);
            } catch (const vb::VbError &) {
            }
        try {
            watcher->Execute(QStringLiteral("DROP TABLE stalled_t"));
        } catch (const vb::VbError &) {
        }
        watcher->Execute(
            QStringLiteral("CREATE TABLE stalled_t (id INTEGER PRIMARY KEY, v VARCHAR(20))"));
        watcher->Execute(QStringLiteral("INSERT INTO stalled_t VALUES (1, 'one'), (2, 'two')"));
        before = storedRows(watcher, QStringLiteral("stalled_t"));
        con = connect();
        con->setGiveUpAfter(GiveUpTime);
        u.emplace(con);
        if (!u->window)
            return false;
        u->setBranchOf(spare.name, con->DefaultDatabase());
        return true;
    }
    ado::ConnectionPtr connect() const {
        auto c = std::make_shared<ado::Connection>();
        c->Open(QStringLiteral("Provider=MSDASQL.1;") + odbc);
        return c;
    }
    bool runsTheSlowStatement() {
        return vb::CLng(watcher->Execute(QString::fromLatin1(spare.running))
                            ->Fields()
                            ->Item(std::int32_t(0))
                            ->Value()) > 0;
    }
    void stop() { ASSERT_TRUE(server.stop()) << "the processes of " << spare.server; }
    // The table as another session finds it, once the server answers again.
    QList<QStringList> rowsNow() { return storedRows(connect(), QStringLiteral("stalled_t")); }

    StalledSpare spare;
    testsupport::StoppedServer server;
    QString odbc;
    ado::ConnectionPtr watcher;
    ado::ConnectionPtr con;
    std::optional<MainWindowUser> u;
    QList<QStringList> before;
};

// Every status text a window's status bar showed, while it is watched.
class StatusTexts {
public:
    explicit StatusTexts(QStatusBar *bar) {
        m_watch = QObject::connect(bar, &QStatusBar::messageChanged,
                                   [this](const QString &text) { seen << text; });
    }
    ~StatusTexts() { QObject::disconnect(m_watch); }
    QStringList seen;

private:
    QMetaObject::Connection m_watch;
};

enum class StopBy { Escape, CancelButton, ClosingTheWindow };
const char *stopName(StopBy s) {
    switch (s) {
    case StopBy::Escape:
        return "Escape";
    case StopBy::CancelButton:
        return "CancelButton";
    default:
        return "ClosingTheWindow";
    }
}

class SqlWindowStalledServer : public testing::TestWithParam<std::tuple<StalledSpare, StopBy>> {
protected:
    void SetUp() override {
        spare.emplace(std::get<0>(GetParam()));
        if (!spare->setUp())
            GTEST_SKIP() << "no " << std::get<0>(GetParam()).environment
                         << " in the environment; run under scripts/servers.sh";
    }
    void TearDown() override {
        if (frmSqlCommand *w = frmSqlCommand::instance(); w && w->isVisible())
            w->hide();
        spare.reset();
        delete frmSqlCommand::instance();
    }
    std::optional<OnStalledServer> spare;
};

// F5 runs a statement that takes a minute; the server stops; the user stops
// the statement. Nothing holds the window's thread: the window goes on
// counting the time, and a moment later says the server does not answer (in
// its error pane, or, closed, in a box). Once the server is back, F5 offers
// to connect again, and Yes runs the statement on the connection made anew.
TEST_P(SqlWindowStalledServer, StoppingAStatementNeverHoldsTheProgramAndItRunsOnceConnectedAgain) {
    const StopBy stopBy = std::get<1>(GetParam());
    MainWindowUser &u = *spare->u;
    u.select(u.table(QStringLiteral("stalled_t")));
    testsupport::StallWatch stall;
    QStringList statusSeen;
    QString paneAfter;
    testsupport::MessageBoxSeen boxAfter;
    testsupport::MessageBoxSeen offered;
    bool stopped = false;
    sqlwindowtest::whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        ASSERT_TRUE(sqlwindowtest::makeActive(w));
        sqlwindowtest::typeCommand(w, QString::fromLatin1(spare->spare.slow));
        QTest::keyClick(w.txtSql(), Qt::Key_F5);
        ASSERT_TRUE(w.running()) << "F5 did not return while the statement ran";
        ASSERT_TRUE(QTest::qWaitFor([&] { return spare->runsTheSlowStatement(); }, 60000));
        spare->stop();
        stopped = true;
        stall.start();
        const StatusTexts texts(w.StatusBar1());
        switch (stopBy) {
        case StopBy::Escape:
            QTest::keyClick(&w, Qt::Key_Escape);
            break;
        case StopBy::CancelButton:
            sqlwindowtest::click(w.cmdCancel());
            break;
        case StopBy::ClosingTheWindow: {
            // The window asks first; the plain words come in a box once it
            // has gone.
            forms::ScriptedAnswerer closing;
            closing.answerMessage(forms::vbYes);
            u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(boxAfter));
            w.close();
            EXPECT_FALSE(w.isVisible()) << "the window waited for the server";
            break;
        }
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !w.running() && (w.isVisible() || u.user.remaining() == 0); }, 60000))
            << "the statement's end never came";
        statusSeen = texts.seen;
        EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";
        if (!w.isVisible())
            return;
        paneAfter = w.txtError()->toPlainText();
        // The server answers again: F5 in the same window offers to connect
        // again, and the statement runs on the connection made anew.
        spare->server.resume();
        u.user.answerMessage(forms::vbYes, testsupport::readMessageBox(offered));
        sqlwindowtest::typeCommand(w, QStringLiteral("SELECT v FROM stalled_t WHERE id = 2"));
        QTest::keyClick(w.txtSql(), Qt::Key_F5);
    });
    sqlwindowtest::openCommandAndWait(u.window);
    ASSERT_TRUE(stopped);
    if (stopBy == StopBy::ClosingTheWindow) {
        EXPECT_EQ(u.user.remaining(), 0u);
        EXPECT_EQ(boxAfter.text, ado::Connection::givenUpText());
    } else {
        EXPECT_EQ(paneAfter, ado::Connection::givenUpText());
        // The status went on counting while the server did not answer.
        QStringList cancelling;
        for (const QString &text : statusSeen)
            if (text.startsWith(QStringLiteral("Cancelling... ")))
                cancelling << text;
        EXPECT_GE(cancelling.size(), 2) << statusSeen.join(u" | ").toStdString();
    }
    EXPECT_FALSE(spare->con->runsInBackground());

    // Closed: the server answers again, and Open Command/SQL's F5 offers to
    // connect again; the statement runs on the connection made anew.
    if (stopBy == StopBy::ClosingTheWindow) {
        spare->server.resume();
        u.user.answerMessage(forms::vbYes, testsupport::readMessageBox(offered));
        u.select(u.table(QStringLiteral("stalled_t")));
        sqlwindowtest::whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
            ASSERT_TRUE(sqlwindowtest::makeActive(w));
            sqlwindowtest::typeCommand(w, QStringLiteral("SELECT v FROM stalled_t WHERE id = 2"));
            QTest::keyClick(w.txtSql(), Qt::Key_F5);
        });
        sqlwindowtest::openCommandAndWait(u.window);
    }
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(offered.text, tessary::ConnectAgainQuestion(spare->con));
    EXPECT_FALSE(spare->con->IsLost());
    tessary::frmTab *result = tessary::FindTabForm(u.tree->SelectedItem());
    MainWindowUser::settle(result);
    ASSERT_TRUE(result) << "the statement's rows did not show";
    EXPECT_EQ(shownBy(result).rows, (QList<QStringList>{{QStringLiteral("two")}}));
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

INSTANTIATE_TEST_SUITE_P(Spares, SqlWindowStalledServer,
                         testing::Combine(testing::ValuesIn(stalledSpares),
                                          testing::Values(StopBy::Escape, StopBy::CancelButton,
                                                          StopBy::ClosingTheWindow)),
                         [](const testing::TestParamInfo<std::tuple<StalledSpare, StopBy>> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    stopName(std::get<1>(info.param));
                         });

class TreeStalledServer : public testing::TestWithParam<StalledSpare> {
protected:
    void SetUp() override {
        spare.emplace(GetParam());
        if (!spare->setUp())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
    }
    void TearDown() override { spare.reset(); }
    // A level of the connection the tree has not read yet: another
    // database's node.
    QString unreadLevel() {
        MainWindowUser &u = *spare->u;
        const forms::NodePtr connection = u.node(u.connection);
        for (forms::NodePtr n = connection ? connection->Child() : nullptr; n; n = n->Next())
            if (const forms::NodePtr child = n->Child();
                child && forms::ImageList::isNoImage(child->Image()))
                return n->Key();
        return {};
    }
    std::optional<OnStalledServer> spare;
};

// A level of the tree opened while the server does not answer: the branch
// says that it reads, the tree stays live, Escape in the tree stops the
// reading and the level closes again, still to be read; once the server is
// back, File > Refresh offers to connect again and the level is read.
TEST_P(TreeStalledServer, ReadingALevelNeverHoldsTheTreeAndEscapeStopsIt) {
    MainWindowUser &u = *spare->u;
    const QString level = unreadLevel();
    ASSERT_FALSE(level.isEmpty()) << "no level of the connection is still to be read";
    u.select(level);
    spare->stop();
    testsupport::StallWatch stall;
    stall.start();
    QTest::keyClick(u.tree, Qt::Key_Right);
    EXPECT_LT(stall.longest(), ServerStallLimit);
    const forms::NodePtr node = u.node(level);
    ASSERT_TRUE(node);
    ASSERT_TRUE(node->Child());
    EXPECT_EQ(node->Child()->Text(), QStringLiteral("Reading..."));
    EXPECT_TRUE(tessary::DataBases::Reading(tessary::CNode(node)));
    // The tree answers meanwhile.
    u.click(u.connection);
    EXPECT_EQ(u.tree->SelectedItem()->Key(), u.connection);
    u.select(level);
    QTest::keyClick(u.tree, Qt::Key_Escape);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !tessary::DataBases::Reading(tessary::CNode(node)); }, 60000))
        << "the reading did not end";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !node->Expanded(); }));
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";
    ASSERT_TRUE(node->Child());
    EXPECT_TRUE(forms::ImageList::isNoImage(node->Child()->Image())) << "still to be read";
    EXPECT_TRUE(node->Child()->Text().isEmpty());
    // Given up, the connection says so in the status bar (unless the driver
    // had stopped the reading in time).
    const bool lost = spare->con->IsLost();
    if (lost) {
        EXPECT_EQ(u.window->statusBar()->currentMessage(), ado::Connection::givenUpText());
    }

    // Back: File > Refresh on the level connects again and reads it.
    spare->server.resume();
    testsupport::MessageBoxSeen offered;
    if (lost)
        u.user.answerMessage(forms::vbYes, testsupport::readMessageBox(offered));
    u.select(level);
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFRefresh")});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const forms::NodePtr again = u.node(level);
            const forms::NodePtr child = again ? again->Child() : nullptr;
            return again && (!child || !forms::ImageList::isNoImage(child->Image())) &&
                   !tessary::DataBases::Reading(tessary::CNode(again));
        },
        60000))
        << "the level was not read";
    EXPECT_EQ(u.user.remaining(), 0u);
    if (lost) {
        EXPECT_EQ(offered.text, tessary::ConnectAgainQuestion(spare->con));
    }
    EXPECT_FALSE(spare->con->IsLost());
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

// File > Refresh of the branch while the server does not answer: the
// branch keeps what it shows and says that it reads, and Escape in the tree
// stops the reading; the branch is as it was.
TEST_P(TreeStalledServer, RefreshingTheBranchNeverHoldsTheTreeAndKeepsItsNodes) {
    MainWindowUser &u = *spare->u;
    const QString table = u.table(QStringLiteral("stalled_t"));
    u.click(table);
    const QString folder = table.left(table.lastIndexOf(tessary::KeySeparator));
    u.select(folder);
    const int children = u.node(folder)->Children();
    spare->stop();
    testsupport::StallWatch stall;
    stall.start();
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFRefresh")});
    EXPECT_LT(stall.longest(), ServerStallLimit);
    EXPECT_TRUE(tessary::DataBases::Reading(tessary::CNode(u.node(folder))));
    EXPECT_TRUE(u.node(table)) << "the branch was emptied while it read";
    u.select(folder);
    QTest::keyClick(u.tree, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !tessary::DataBases::Reading(tessary::CNode(u.node(folder))); }, 60000));
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";
    ASSERT_TRUE(u.node(table));
    EXPECT_EQ(u.node(folder)->Children(), children);
    spare->server.resume();
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

INSTANTIATE_TEST_SUITE_P(Spares, TreeStalledServer, testing::ValuesIn(stalledSpares),
                         [](const testing::TestParamInfo<StalledSpare> &info) {
                             return std::string(info.param.name);
                         });

// Where a table stands in a level of the tree not read yet: a schema of its
// own on PostgreSQL, a database of its own on MariaDB; the statements that
// make it, and the key of that level below the connection.
struct FarLevel {
    QStringList make;
    QString levelKey;
};
FarLevel farLevelOf(const StalledSpare &spare) {
    const bool pg = QLatin1String(spare.name) == QLatin1String("PostgreSQL");
    const QString holder = pg ? QStringLiteral("CREATE SCHEMA stalled_far")
                              : QStringLiteral("CREATE DATABASE stalled_far");
    return {{holder, QStringLiteral("DROP TABLE stalled_far.far_t"),
             QStringLiteral("CREATE TABLE stalled_far.far_t (id INTEGER PRIMARY KEY)"),
             QStringLiteral("INSERT INTO stalled_far.far_t VALUES (7)"),
             QStringLiteral("DROP TABLE stalled_r")},
            {}};
}

class TreeLookupStalledServer : public testing::TestWithParam<StalledSpare> {
protected:
    void SetUp() override {
        spare.emplace(GetParam());
        far = farLevelOf(GetParam());
        if (!spare->setUp(far.make))
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
        MainWindowUser &u = *spare->u;
        const bool pg = QLatin1String(GetParam().name) == QLatin1String("PostgreSQL");
        far.levelKey =
            pg ? keyOf({u.connection, spare->con->DefaultDatabase(), QStringLiteral("stalled_far")})
               : keyOf({u.connection, QStringLiteral("stalled_far")});
    }
    void TearDown() override { spare.reset(); }
    bool unread(const QString &key) {
        const forms::NodePtr node = spare->u->node(key);
        const forms::NodePtr child = node ? node->Child() : nullptr;
        return child && forms::ImageList::isNoImage(child->Image());
    }
    // A level on the way to the far table is still to be read: the far
    // level, one above it (PostgreSQL reads a database's schemas when it is
    // opened), or its Tables folder (a schema's folders may come with it).
    // The server stops (the stall watch starts then), and the connection's
    // node looks up the table of the level not read yet; its answer comes
    // into `answer`.
    void lookUpFarTableOnStoppedServer(testsupport::StallWatch &stall,
                                       std::optional<std::optional<tessary::CNode>> &answer) {
        MainWindowUser &u = *spare->u;
        spare->stop();
        stall.start();
        tessary::CNode(u.node(u.connection))
            .FindObjectThen(QStringLiteral("far_t"), tessary::otTable,
                            [&answer](std::optional<tessary::CNode> found) { answer = found; });
    }
    bool farUnread() {
        const QStringList parts = far.levelKey.split(tessary::KeySeparator);
        for (qsizetype n = 1; n <= parts.size(); ++n) {
            const QString key = parts.first(n).join(tessary::KeySeparator);
            if (!spare->u->node(key))
                return false;
            if (unread(key))
                return true;
        }
        return unread(keyOf({far.levelKey, QStringLiteral("Tables")}));
    }
    std::optional<OnStalledServer> spare;
    FarLevel far;
};

// A lookup of an object in a level the tree has not read yet, while the
// server does not answer: the level is read as the tree reads one, the
// window goes on answering and the selection stays; once the server is
// back, the object is found where it is, and nothing of the data changed.
TEST_P(TreeLookupStalledServer, FindingAnObjectInALevelNotReadYetNeverHoldsTheWindow) {
    MainWindowUser &u = *spare->u;
    if (!farUnread())
        GTEST_SKIP() << "the tree read the far level with the connection: no level is left "
                        "to read";
    const QString table = u.table(QStringLiteral("stalled_t"));
    u.click(table);
    testsupport::StallWatch stall;
    std::optional<std::optional<tessary::CNode>> answer;
    lookUpFarTableOnStoppedServer(stall, answer);
    EXPECT_FALSE(answer) << "answered without the server";
    EXPECT_TRUE(tessary::DataBases::Reading(tessary::CNode(u.node(u.connection))));
    // The window answers meanwhile.
    u.click(u.connection);
    u.click(table);
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";
    EXPECT_FALSE(answer);

    spare->server.resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60000))
        << "the lookup did not end";
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";
    ASSERT_TRUE(answer && *answer) << "far_t was not found";
    EXPECT_EQ((**answer).Node->Key(),
              keyOf({far.levelKey, QStringLiteral("Tables"), QStringLiteral("far_t")}));
    EXPECT_EQ(u.tree->SelectedItem()->Key(), table) << "the lookup moved the selection";
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

// A lookup among levels read already answers at once, the server stopped:
// the table by name as the table window's relations find it, and the same
// without waiting, before the call has returned.
TEST_P(TreeLookupStalledServer, ALookupOfALevelReadAlreadyAnswersAtOnce) {
    MainWindowUser &u = *spare->u;
    const QString table = u.table(QStringLiteral("stalled_t"));
    u.click(table);
    const tessary::CConnection connection(u.node(u.connection));
    spare->stop();
    testsupport::StallWatch stall;
    stall.start();
    const std::optional<tessary::CTable> found = connection.Table(QStringLiteral("stalled_t"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Node->Key(), table);
    // A level not read yet is not waited for: the far table is not found.
    EXPECT_FALSE(connection.Table(QStringLiteral("far_t")));
    std::optional<std::optional<tessary::CTable>> answer;
    connection.TableThen(QStringLiteral("stalled_t"),
                         [&](std::optional<tessary::CTable> t) { answer = t; });
    ASSERT_TRUE(answer) << "the answer waited";
    ASSERT_TRUE(*answer);
    EXPECT_EQ((**answer).Node->Key(), table);
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";
    EXPECT_FALSE(tessary::DataBases::Reading(tessary::CNode(u.node(u.connection))));
}

// A table renamed in the tree (F2, a new name, Enter) while the server does
// not answer: the window answers, the node keeps its name and the status
// line says it renames; once the server is back, the table has the new name
// in the database, with its rows, and the node shows it.
TEST_P(TreeLookupStalledServer, RenamingATableNeverHoldsTheWindow) {
    MainWindowUser &u = *spare->u;
    const QString table = u.table(QStringLiteral("stalled_t"));
    u.click(table);
    spare->stop();
    testsupport::StallWatch stall;
    stall.start();
    QTest::keyClick(u.tree, Qt::Key_F2);
    QLineEdit *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        editor = u.tree->findChild<QLineEdit *>();
        return editor && editor->isVisible();
    }));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("stalled_r"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return u.window->statusBar()->currentMessage() ==
               QStringLiteral("Renaming \"stalled_t\"...");
    })) << u.window->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(u.node(table)->Text(), QStringLiteral("stalled_t")) << "renamed without the server";
    u.click(u.connection);
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";

    spare->server.resume();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return u.node(table) && u.node(table)->Text() == QStringLiteral("stalled_r"); },
        60000))
        << "the node does not show the new name";
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";
    EXPECT_EQ(storedRows(spare->connect(), QStringLiteral("stalled_r")), spare->before);
}

// A table of another database of the server used from the tree while the
// server does not answer (MariaDB switches databases on the connection):
// choosing its database never holds the window, and says which it is at
// once; once the server is back the table opens with that database's rows,
// and the first database's table then with its own.
TEST_P(TreeLookupStalledServer, UsingANodeOfAnotherDatabaseNeverHoldsTheWindow) {
    if (QLatin1String(GetParam().name) != QLatin1String("MariaDB"))
        GTEST_SKIP() << GetParam().name << " reaches one database a connection";
    MainWindowUser &u = *spare->u;
    const QString table = u.table(QStringLiteral("stalled_t"));
    const QString farTable =
        keyOf({far.levelKey, QStringLiteral("Tables"), QStringLiteral("far_t")});
    u.click(farTable);
    ASSERT_TRUE(u.node(farTable));
    u.click(table);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spare->con->runsInBackground(); }, 60000));
    spare->stop();
    // Should the choice wait for the server, the server is continued after
    // a while, so that the test fails instead of waiting for ever.
    std::atomic<bool> answered{false};
    const QList<pid_t> stopped = spare->server.processes();
    std::thread continuer([&answered, stopped] {
        const QDeadlineTimer deadline(8000);
        while (!answered.load() && !deadline.hasExpired())
            QThread::msleep(20);
        if (!answered.load())
            for (pid_t pid : stopped)
                ::kill(pid, SIGCONT);
    });
    testsupport::StallWatch stall;
    stall.start();
    u.click(farTable);
    QString database;
    {
        const tessary::CConnection connection = tessary::CNode(u.node(farTable)).Connection();
        database = spare->con->DefaultDatabase();
    }
    u.click(u.connection);
    const qint64 longest = stall.longest();
    answered = true;
    continuer.join();
    EXPECT_LT(longest, ServerStallLimit) << "the window's thread stood still";
    EXPECT_EQ(database, QStringLiteral("stalled_far"));

    spare->server.resume();
    tessary::frmTab *farWindow = u.open(farTable);
    ASSERT_TRUE(farWindow);
    EXPECT_EQ(shownBy(farWindow).rows, (QList<QStringList>{{QStringLiteral("7")}}));
    tessary::frmTab *home = u.open(table);
    ASSERT_TRUE(home);
    EXPECT_EQ(shownBy(home).rows, spare->before);
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

// Escape in the tree while a lookup waits for a level the server does not
// read: the lookup ends there with nothing found and reads no other level,
// the window answering all the while; the data is as it was.
TEST_P(TreeLookupStalledServer, EscapeInTheTreeEndsALookupThatWaits) {
    MainWindowUser &u = *spare->u;
    if (!farUnread())
        GTEST_SKIP() << "the tree read the far level with the connection: no level is left "
                        "to read";
    u.click(u.connection);
    testsupport::StallWatch stall;
    std::optional<std::optional<tessary::CNode>> answer;
    lookUpFarTableOnStoppedServer(stall, answer);
    ASSERT_FALSE(answer) << "answered without the server";
    ASSERT_TRUE(tessary::DataBases::Reading(tessary::CNode(u.node(u.connection))));
    QTest::keyClick(u.tree, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60000))
        << "the lookup did not end";
    EXPECT_TRUE(answer && !*answer) << "found without the server";
    EXPECT_FALSE(tessary::DataBases::Reading(tessary::CNode(u.node(u.connection))))
        << "the lookup read on after Escape";
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";
    EXPECT_EQ(u.tree->SelectedItem()->Key(), u.connection);
    spare->server.resume();
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

// Table > Children on a record whose child table stands in a level the tree
// has not read yet, while the server does not answer: the window answers,
// and once the server is back the child opens on that record's rows.
TEST_P(TreeLookupStalledServer, AChildInALevelNotReadYetOpensOnceTheServerAnswers) {
    MainWindowUser &u = *spare->u;
    // MariaDB's foreign-key rows name the child without its database, which
    // is then looked for in the parent's own.
    if (QLatin1String(GetParam().name) != QLatin1String("PostgreSQL"))
        GTEST_SKIP() << "a child in another database is not named as such on " << GetParam().name;
    if (!farUnread())
        GTEST_SKIP() << "the tree read the far level with the connection: no level is left "
                        "to read";
    // The child goes again at the end, the server answering by then: a
    // table that refers to stalled_t would keep the next test from making
    // it anew.
    const auto dropChild = qScopeGuard([&] {
        spare->server.resume();
        spare->watcher->Execute(QStringLiteral("DROP TABLE stalled_far.far_t"));
    });
    spare->watcher->Execute(QStringLiteral(
        "ALTER TABLE stalled_far.far_t ADD COLUMN ref INTEGER REFERENCES stalled_t (id)"));
    spare->watcher->Execute(QStringLiteral("UPDATE stalled_far.far_t SET ref = 2"));
    spare->watcher->Execute(QStringLiteral("INSERT INTO stalled_far.far_t VALUES (8, 1)"));
    const QString table = u.table(QStringLiteral("stalled_t"));
    tessary::frmTab *parent = u.open(table);
    ASSERT_TRUE(parent);
    // On the record of id 2.
    u.clickCell(parent, 2, 1);
    u.select(table);
    spare->stop();
    testsupport::StallWatch stall;
    stall.start();
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuChildren"),
                                       QStringLiteral("mnuChild(0)")});
    EXPECT_TRUE(tessary::DataBases::Reading(tessary::CNode(u.node(u.connection))));
    u.click(u.connection);
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";

    spare->server.resume();
    tessary::frmTab *child = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QMdiSubWindow *sub = u.window->mdiArea()->activeSubWindow();
            child = sub ? qobject_cast<tessary::frmTab *>(sub->widget()) : nullptr;
            return child && child != parent;
        },
        60000))
        << "the child did not open";
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window's thread stood still";
    ASSERT_TRUE(child && child != parent);
    MainWindowUser::settle(child);
    EXPECT_EQ(shownBy(child).rows,
              (QList<QStringList>{{QStringLiteral("7"), QStringLiteral("2")}}));
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

INSTANTIATE_TEST_SUITE_P(Spares, TreeLookupStalledServer, testing::ValuesIn(stalledSpares),
                         [](const testing::TestParamInfo<StalledSpare> &info) {
                             return std::string(info.param.name);
                         });

class ClosingStalledServer : public testing::TestWithParam<StalledSpare> {
protected:
    void SetUp() override {
        spare.emplace(GetParam());
        if (!spare->setUp())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
    }
    void TearDown() override {
        if (frmSqlCommand *w = frmSqlCommand::instance(); w && w->isVisible())
            w->hide();
        spare.reset();
        delete frmSqlCommand::instance();
    }
    std::optional<OnStalledServer> spare;
};

// File > Close of the connection while its server does not answer, with a
// table window open and with none: the connection's branch and windows go
// at once, and the program goes on.
TEST_P(ClosingStalledServer, FileCloseReturnsAtOnce) {
    for (const bool withWindow : {true, false}) {
        SCOPED_TRACE(withWindow ? "a table window open" : "no window");
        if (!withWindow) {
            spare->server.resume();
            spare.reset();
            spare.emplace(GetParam());
            ASSERT_TRUE(spare->setUp());
        }
        MainWindowUser &u = *spare->u;
        if (withWindow) {
            ASSERT_TRUE(u.open(u.table(QStringLiteral("stalled_t"))));
        }
        spare->stop();
        testsupport::StallWatch stall;
        stall.start();
        u.select(u.connection);
        testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
        EXPECT_LT(stall.longest(), ServerStallLimit) << "File > Close waited for the server";
        EXPECT_FALSE(u.node(u.connection)) << "the branch stays";
        EXPECT_TRUE(u.shownWindows().isEmpty());
        EXPECT_EQ(spare->con->State(), ado::adStateClosed);
        // The program goes on.
        u.click(tessary::RootKey);
        EXPECT_EQ(u.tree->SelectedItem()->Key(), QString(tessary::RootKey));
        EXPECT_LT(stall.longest(), ServerStallLimit);
        spare->server.resume();
        EXPECT_EQ(spare->rowsNow(), spare->before);
    }
}

// Taking an edit back while the server does not answer: Escape or the
// toolbar's Undo on the field, then on the record, answer at once and show
// the record as it was read; nothing reaches the table.
TEST_P(ClosingStalledServer, TakingAnEditBackNeverWaitsForTheServer) {
    MainWindowUser &u = *spare->u;
    tessary::frmTab *w = u.open(u.table(QStringLiteral("stalled_t")));
    ASSERT_TRUE(w);
    forms::FlexGrid *grid = gridOf(w);
    ASSERT_TRUE(grid);
    for (const bool toolbar : {false, true}) {
        SCOPED_TRACE(toolbar ? "the toolbar's Undo" : "Escape twice");
        // Both fields of the first record: the key, then the text.
        u.clickCell(w, 1, 1);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        u.press(Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
        spare->stop();
        testsupport::StallWatch stall;
        stall.start();
        if (toolbar) {
            QWidget *undo = toolButtonOf(w, QStringLiteral("Undo"));
            ASSERT_TRUE(undo);
            // The field being typed, then the record.
            QTest::mouseClick(undo, Qt::LeftButton);
            QTest::mouseClick(undo, Qt::LeftButton);
        } else {
            u.press(Qt::Key_Escape);
            u.press(Qt::Key_Escape);
        }
        QTest::qWait(200);
        EXPECT_LT(stall.longest(), ServerStallLimit) << "the window waited for the server";
        EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("1"));
        EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("one"));
        spare->server.resume();
        EXPECT_EQ(spare->rowsNow(), spare->before);
    }
}

// Quit while a statement runs on a server that does not answer: Yes to
// stopping it, and the process ends within Quit's ten seconds (checked in a
// process of its own, which ends as the program does). Its end does not
// wait for the server.
TEST_P(ClosingStalledServer, QuitEndsTheProgramWhateverTheServerDoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString serverName = QString::fromLatin1(GetParam().server);
    // The process of its own: the program quit while the server does not
    // answer, ended as the program's main ends it.
    const auto quitInAChild = [&] {
        // Should the program hang, the child says so and ends.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(90));
            std::fprintf(stderr, "HUNG: the program did not end\n");
            std::_Exit(2);
        }).detach();
        MainWindowUser &u = *spare->u;
        u.select(u.table(QStringLiteral("stalled_t")));
        bool quit = false;
        sqlwindowtest::whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
            (void)sqlwindowtest::makeActive(w);
            sqlwindowtest::typeCommand(w, QString::fromLatin1(spare->spare.slow));
            QTest::keyClick(w.txtSql(), Qt::Key_F5);
            if (!QTest::qWaitFor([&] { return spare->runsTheSlowStatement(); }, 60000))
                std::_Exit(3);
            if (!spare->server.stop())
                std::_Exit(4);
            forms::ScriptedAnswerer answers;
            answers.answerMessage(forms::vbYes); // stop the statement and discard the text
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
            quit = true;
            if (!QTest::qWaitFor([&] { return !u.window->isVisible(); }, 60000))
                std::_Exit(5);
        });
        sqlwindowtest::openCommandAndWait(u.window);
        if (!quit)
            std::_Exit(6);
        // What the program's main does once its event loop returns.
        std::_Exit(tessary::Start::Finish(0));
    };
    EXPECT_EXIT(quitInAChild(), testing::ExitedWithCode(0), "");
    // The child stopped the server: it answers again.
    testsupport::StoppedServer resumed(serverName);
    for (pid_t pid : resumed.processes())
        ::kill(pid, SIGCONT);
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

INSTANTIATE_TEST_SUITE_P(Spares, ClosingStalledServer, testing::ValuesIn(stalledSpares),
                         [](const testing::TestParamInfo<StalledSpare> &info) {
                             return std::string(info.param.name);
                         });

// A table of some thousand records on the spare server, open in a table
// window whose rows beyond the first screens are not read yet.
class MovingStalledServer : public testing::TestWithParam<StalledSpare> {
protected:
    static constexpr int Records = 3000;
    void SetUp() override {
        spare.emplace(GetParam());
        if (!spare->setUp())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
        QStringList values;
        for (int id = 3; id <= Records; ++id)
            values << QStringLiteral("(%1, 'r%1')").arg(id);
        spare->watcher->Execute(QStringLiteral("INSERT INTO stalled_t VALUES ") +
                                values.join(QLatin1Char(',')));
        spare->before = storedRows(spare->watcher, QStringLiteral("stalled_t"));
        w = spare->u->open(spare->u->table(QStringLiteral("stalled_t")));
        ASSERT_TRUE(w);
        grid = gridOf(w);
        ASSERT_TRUE(grid);
    }
    void TearDown() override {
        if (spare)
            spare->server.resume();
        if (w)
            w->Unload();
        QApplication::processEvents();
        spare.reset();
    }
    // The key of the grid's first record row, and of the current record.
    QString topKey() const { return grid->TextMatrix(grid->FixedRows(), grid->FixedCols()); }
    QString currentKey() const { return grid->TextMatrix(grid->Row(), grid->FixedCols()); }
    QScrollBar *recordBar() const {
        for (QScrollBar *bar : w->findChildren<QScrollBar *>())
            if (bar->orientation() == Qt::Vertical && bar->isVisible() && bar->maximum() > 100)
                return bar;
        return nullptr;
    }

    std::optional<OnStalledServer> spare;
    QPointer<tessary::frmTab> w;
    forms::FlexGrid *grid = nullptr;
};

// Moves to records not read yet while the server does not answer (the last
// record with Ctrl+End, a record by its number with Ctrl+G, the middle with
// the scroll bar): the window says it
// reads them and stays where it was, answering all the while; once the
// server answers, the move is made and shows the records stored there.
TEST_P(MovingStalledServer, MovingToRecordsNotReadYetWaitsWithoutHoldingTheWindow) {
    MainWindowUser &u = *spare->u;
    u.clickCell(w, 1, 2);
    struct Move {
        const char *name;
        std::function<void()> make;
        std::function<bool()> made;
    };
    const std::vector<Move> moves = {
        {"Ctrl+End",
         [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier); },
         [&] { return currentKey() == QString::number(Records); }},
        {"Ctrl+G to a record far away",
         [&] {
             const auto numberBox = [] {
                 for (QWidget *widget : QApplication::allWidgets())
                     if (widget->objectName() == QLatin1String("txtVscPos") && widget->isVisible())
                         return qobject_cast<QLineEdit *>(widget);
                 return static_cast<QLineEdit *>(nullptr);
             };
             // Right after a scroll the first Ctrl+G hands the focus on, as
             // a click on the scroll bar does; the next one opens the box.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier);
             QApplication::processEvents();
             if (!numberBox())
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier);
             QLineEdit *number = nullptr;
             ASSERT_TRUE(QTest::qWaitFor([&] { return (number = numberBox()) != nullptr; }))
                 << "no record-number box";
             QTest::keyClicks(number, QString::number(Records - 500));
             QTest::keyClick(number, Qt::Key_Return);
         },
         [&] { return currentKey() == QString::number(Records - 500); }},
        {"the scroll bar to the middle",
         [&] {
             QScrollBar *bar = recordBar();
             ASSERT_TRUE(bar);
             bar->setValue(Records / 2);
         },
         [&] { return topKey() == QString::number(Records / 2); }},
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(move.name);
        const QString topBefore = topKey();
        spare->stop();
        testsupport::StallWatch stall;
        stall.start();
        move.make();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return testsupport::tableWaitNote(w) != nullptr; }, 10000));
        EXPECT_TRUE(testsupport::tableWaitNote(w)->text().startsWith(QStringLiteral("Reading")))
            << testsupport::tableWaitNote(w)->text().toStdString();
        QTest::qWait(300);
        EXPECT_TRUE(testsupport::tableWaitNote(w)) << "the move waits for the server";
        EXPECT_TRUE(w->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/reading-records-%1.png")
                                       .arg(QLatin1String(GetParam().name))));
        EXPECT_EQ(topKey(), topBefore) << "the window moved before the records were read";
        // The program answers meanwhile.
        u.click(tessary::RootKey);
        EXPECT_EQ(u.tree->SelectedItem()->Key(), QString(tessary::RootKey));
        EXPECT_LT(stall.longest(), ServerStallLimit) << "the window waited for the server";
        spare->server.resume();
        ASSERT_TRUE(testsupport::untilTablesSaved(60000));
        EXPECT_TRUE(QTest::qWaitFor(move.made, 10000))
            << "top " << topKey().toStdString() << ", current " << currentKey().toStdString();
        stall.stop();
        EXPECT_LT(stall.longest(), ServerStallLimit);
        // What the grid shows is what is stored there.
        const int top = topKey().toInt();
        ASSERT_GT(top, 0);
        for (int r = grid->FixedRows(); r < grid->Rows() && top + r - grid->FixedRows() <= Records;
             ++r) {
            const int id = top + r - grid->FixedRows();
            if (grid->TextMatrix(r, grid->FixedCols()).isEmpty())
                break;
            EXPECT_EQ(grid->TextMatrix(r, grid->FixedCols()), QString::number(id));
            EXPECT_EQ(grid->TextMatrix(r, grid->FixedCols() + 1),
                      id <= 2 ? (id == 1 ? QStringLiteral("one") : QStringLiteral("two"))
                              : QStringLiteral("r%1").arg(id));
        }
        w->activateWindow();
        u.clickCell(w, 1, 2);
    }
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

// The form view's last record (Ctrl+End) while the server does not answer:
// the form says it reads and stays on its record, answering meanwhile; once
// the server answers it shows the last record as stored.
TEST_P(MovingStalledServer, TheFormViewsMoveToARecordNotReadYetWaitsToo) {
    MainWindowUser &u = *spare->u;
    u.clickCell(w, 1, 2);
    QWidget *formButton = toolButtonOf(w, QStringLiteral("Form"));
    ASSERT_TRUE(formButton && formButton->isVisible());
    QTest::mouseClick(formButton, Qt::LeftButton, {}, formButton->rect().center());
    QApplication::processEvents();
    const auto box = [&](int index) {
        const QList<QLineEdit *> boxes = formBoxes(w);
        return index < boxes.size() ? boxes[index]->text() : QString();
    };
    ASSERT_EQ(box(0), QStringLiteral("1"));
    QTest::mouseClick(formBoxes(w).value(1), Qt::LeftButton);
    spare->stop();
    testsupport::StallWatch stall;
    stall.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(w) != nullptr; }, 10000));
    EXPECT_TRUE(testsupport::tableWaitNote(w)->text().startsWith(QStringLiteral("Reading")));
    QTest::qWait(300);
    EXPECT_EQ(box(0), QStringLiteral("1")) << "the form moved before the record was read";
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window waited for the server";
    spare->server.resume();
    ASSERT_TRUE(testsupport::untilTablesSaved(60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return box(0) == QString::number(Records); }, 10000))
        << box(0).toStdString();
    EXPECT_EQ(box(1), QStringLiteral("r%1").arg(Records));
    stall.stop();
    EXPECT_LT(stall.longest(), ServerStallLimit);
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

// Escape while the records of a move are read from a server that does not
// answer: the wait ends and the window stays where it was. When the cancel
// could not reach the server in time the connection is given up: the window
// says so plainly and offers to connect again (No). Once the server is back,
// the move goes through. The table is as it was.
TEST_P(MovingStalledServer, EscapeStopsTheWaitForRecordsNotReadYet) {
    MainWindowUser &u = *spare->u;
    u.clickCell(w, 1, 2);
    const QString topBefore = topKey();
    QScrollBar *bar = recordBar();
    ASSERT_TRUE(bar);
    const int valueBefore = bar->value();
    spare->stop();
    testsupport::StallWatch stall;
    stall.start();
    bar->setValue(Records / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(w) != nullptr; }, 10000));
    QStringList said;
    u.user.answerMessage(forms::vbNo, [&](const forms::Prompt &p) { said << p.text; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The wait ends with the cancel, or with the give-up that follows it a
    // moment later when the server did not answer the cancel; the end is
    // said (or not) in the same turn that takes the note away.
    ASSERT_TRUE(testsupport::untilTablesSaved(30000)) << "Escape did not end the wait";
    stall.stop();
    EXPECT_LT(stall.longest(), ServerStallLimit);
    EXPECT_EQ(topKey(), topBefore);
    EXPECT_EQ(bar->value(), valueBefore) << "the bar stays where the window is";
    const bool lost = spare->con->IsLost();
    if (lost) {
        ASSERT_EQ(u.user.remaining(), 0u) << "the given-up connection was not said";
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said.front().startsWith(ado::Connection::givenUpText()))
            << said.front().toStdString();
        EXPECT_TRUE(said.front().contains(QStringLiteral("connect again")))
            << said.front().toStdString();
    } else {
        EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char('|')).toStdString();
    }
    spare->server.resume();
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

// The window closed while it reads the records of a move from a server that
// does not answer: it goes at once, the program goes on, and the table is
// as it was once the server answers again.
TEST_P(MovingStalledServer, AWindowClosedWhileItReadsRecordsGoesAtOnce) {
    MainWindowUser &u = *spare->u;
    u.clickCell(w, 1, 2);
    spare->stop();
    testsupport::StallWatch stall;
    stall.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(w) != nullptr; }, 10000));
    w->frame()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w; }, 5000)) << "the window stays";
    u.click(tessary::RootKey);
    EXPECT_EQ(u.tree->SelectedItem()->Key(), QString(tessary::RootKey));
    stall.stop();
    EXPECT_LT(stall.longest(), ServerStallLimit) << "the window waited for the server";
    EXPECT_EQ(u.user.remaining(), 0u);
    spare->server.resume();
    EXPECT_EQ(spare->rowsNow(), spare->before);
}

INSTANTIATE_TEST_SUITE_P(Spares, MovingStalledServer, testing::ValuesIn(stalledSpares),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
