// A table window whose database goes away while the user works in it: the
// refresh that fails says so, and the window, its grid and the other
// windows stay usable; nothing is written, nothing is lost.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "tests/support/incaseoffreeze.h"
#include "tests/support/stallwatch.h"
#include "tests/support/stoppedserver.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/vb/conversions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace {

using namespace tablewindowtest;
using tessary::frmTab;

QWidget *cellEditorOf(QWidget *window) {
    return window ? window->findChild<QWidget *>(QStringLiteral("txtEdi")) : nullptr;
}

void doubleClickCell(MainWindowUser &u, QWidget *w, int row, int col) {
    u.clickCell(w, row, col);
    forms::FlexGrid *grid = gridOf(w);
    ASSERT_TRUE(grid);
    // The editor stands over the cell once it is clicked; a double click
    // lands on whatever is there, as the user's does.
    const QPoint at = grid->viewport()->mapToGlobal(grid->cellRect(row, col).center());
    QWidget *under = QApplication::widgetAt(at);
    QWidget *target = under ? under : grid->viewport();
    QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFromGlobal(at));
    QApplication::processEvents();
}

// What the user meets after the failed refresh: the window is there, a
// click on a cell and keys do what they do, and the window closes.
void expectUsable(MainWindowUser &u, frmTab *w) {
    ASSERT_TRUE(w->frame()->isVisible());
    EXPECT_EQ(tessary::FindTabForm(u.node(u.table(QStringLiteral("lost_t")))), w);
    forms::FlexGrid *grid = gridOf(w);
    ASSERT_TRUE(grid);
    if (grid->Rows() > grid->FixedRows() && grid->Cols() > 2) {
        u.clickCell(w, 1, 2);
        // With no records behind the grid, the cell takes no typing.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Z"));
        if (QWidget *editor = cellEditorOf(w)) {
            for (const QLineEdit *line : editor->findChildren<QLineEdit *>()) {
                EXPECT_NE(line->text(), QStringLiteral("Z"));
            }
        }
        for (const QStringList &row : shownBy(w).rows) {
            EXPECT_FALSE(row.contains(QStringLiteral("Z")));
        }
    }
    u.press(Qt::Key_Down);
    u.press(Qt::Key_Up);
    // The tree answers too.
    u.click(u.connection);
    EXPECT_EQ(u.tree->SelectedItem()->Key(), u.connection);
}

class SpareServer {
public:
    explicit SpareServer(const char *dsnVariable = "CORVANE_TEST_PG_SPARE_DSN",
                         const char *name = "pg-spare")
        : service(QLatin1String(name)) {
        dsn = qEnvironmentVariable(dsnVariable);
        control = qEnvironmentVariable("CORVANE_TEST_SERVER_CONTROL");
    }
    ~SpareServer() {
        if (stopped)
            (void)run("start");
    }
    bool available() const { return !dsn.isEmpty() && !control.isEmpty(); }
    bool run(const char *verb) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(control, {QLatin1String(verb), service});
        const bool done = p.waitForFinished(120000) && p.exitCode() == 0;
        stopped = QLatin1String(verb) == QLatin1String("stop");
        return done;
    }
    ado::ConnectionPtr connect() const {
        auto con = std::make_shared<ado::Connection>();
        con->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn);
        return con;
    }
    // A connection whose database holds lost_t (id, v) with two records.
    ado::ConnectionPtr connectWithTable() const {
        ado::ConnectionPtr con = connect();
        try {
            con->Execute(QStringLiteral("DROP TABLE lost_t"));
        } catch (const vb::VbError &) {
        }
        con->Execute(QStringLiteral("CREATE TABLE lost_t (id INTEGER PRIMARY KEY, v VARCHAR(20))"));
        con->Execute(QStringLiteral("INSERT INTO lost_t VALUES (1, 'one'), (2, 'two')"));
        return con;
    }

    QString service, dsn, control;
    bool stopped = false;
};

void pressRefresh(frmTab *w) {
    QWidget *refresh = toolButtonOf(w, QStringLiteral("Refresh"));
    ASSERT_TRUE(refresh && refresh->isEnabled());
    QTest::mouseClick(refresh, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(MainWindowUser::untilOpened(w));
}

// Presses the window's Refresh, which fails: the failure is said in the
// window's words, and the window stays usable.
void refreshAndSeeItFail(MainWindowUser &u, frmTab *w) {
    ErrorBoxSeen seen;
    answerErrorBoxWithOk(u.user, seen);
    pressRefresh(w);
    ASSERT_EQ(u.user.remaining(), 0u) << "the failure was said";
    EXPECT_EQ(seen.title, QStringLiteral("lost_t - Refresh"));
    EXPECT_TRUE(seen.text.contains(QStringLiteral("lost_t"))) << seen.text.toStdString();
    expectUsable(u, w);
}

// The same where the server went away: the window says the connection was
// lost and offers to connect again; the user tries (Yes), is told that the
// server is still away, and leaves it (No).
void refreshAndSeeTheServerAway(MainWindowUser &u, frmTab *w) {
    testsupport::MessageBoxSeen asked, askedAgain;
    ErrorBoxSeen stillAway;
    u.user.answerMessage(forms::vbYes, testsupport::readMessageBox(asked));
    answerErrorBoxWithOk(u.user, stillAway);
    u.user.answerMessage(forms::vbNo, testsupport::readMessageBox(askedAgain));
    pressRefresh(w);
    ASSERT_EQ(u.user.remaining(), 0u) << "the loss was said";
    EXPECT_EQ(asked.title, QStringLiteral("lost_t - Refresh"));
    EXPECT_TRUE(asked.text.startsWith(
        QStringLiteral("The connection to the database server was lost.\n\nYes: connect again")))
        << asked.text.toStdString();
    EXPECT_EQ(askedAgain.text, asked.text);
    EXPECT_FALSE(stillAway.text.isEmpty());
    expectUsable(u, w);
}

TEST(LostSource, ARefreshThatFailsWithTheCellEditorOpenKeepsTheWindowOnAServer) {
    SpareServer server;
    if (!server.available())
        GTEST_SKIP() << "no CORVANE_TEST_PG_SPARE_DSN in the environment; run under "
                        "scripts/servers.sh";
    ado::ConnectionPtr con = server.connectWithTable();
    const QList<QStringList> before = storedRows(con, QStringLiteral("lost_t"));

    MainWindowUser u(con);
    ASSERT_TRUE(u.window);
    u.setBranchOf("PostgreSQL", con->DefaultDatabase());
    frmTab *w = u.open(u.table(QStringLiteral("lost_t")));
    ASSERT_TRUE(w);
    doubleClickCell(u, w, 1, 2);
    ASSERT_TRUE(cellEditorOf(w) && cellEditorOf(w)->isVisible()) << "the editor is open";

    ASSERT_TRUE(server.run("stop"));
    refreshAndSeeTheServerAway(u, w);

    ASSERT_TRUE(server.run("start"));
    EXPECT_EQ(storedRows(server.connect(), QStringLiteral("lost_t")), before);
    w->Unload();
    QApplication::processEvents();
    EXPECT_EQ(tessary::FindTabForm(u.node(u.table(QStringLiteral("lost_t")))), nullptr);
}

// A record edited while the server goes away: the save that fails says the
// connection was lost and offers to connect again; No keeps the edit in the
// grid, and once the server is back Yes connects again and saves it.
struct SpareEngine {
    const char *name;
    const char *dsnVariable;
    const char *service;
};

// The spare server's lost_t open in a table window of the main window.
class LostServer : public ::testing::TestWithParam<SpareEngine> {
protected:
    void SetUp() override {
        server.emplace(GetParam().dsnVariable, GetParam().service);
        if (!server->available())
            GTEST_SKIP() << "no " << GetParam().dsnVariable
                         << " in the environment; run under scripts/servers.sh";
        const ado::ConnectionPtr con = server->connectWithTable();
        expected = storedRows(con, QStringLiteral("lost_t"));
        u.emplace(con);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, con->DefaultDatabase());
        table = u->table(QStringLiteral("lost_t"));
        w = u->open(table);
        ASSERT_TRUE(w);
    }
    void TearDown() override {
        if (w)
            w->Unload();
        QApplication::processEvents();
    }

    std::optional<SpareServer> server;
    QList<QStringList> expected;
    std::optional<MainWindowUser> u;
    QString table;
    QPointer<frmTab> w;
};

TEST_P(LostServer, AnEditSavedAfterTheServerCameBackConnectsAgainAndIsSaved) {
    u->clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("edited"));

    ASSERT_TRUE(server->run("stop"));
    QString asked;
    u->user.answerMessage(forms::vbNo, [&](const forms::Prompt &p) { asked = p.text; });
    u->press(Qt::Key_Down);
    ASSERT_EQ(u->user.remaining(), 0u);
    EXPECT_TRUE(asked.startsWith(QStringLiteral("The connection to the database server was lost")))
        << asked.toStdString();
    EXPECT_EQ(shownBy(w).rows.value(0).value(1), QStringLiteral("edited")) << "the edit stays";

    ASSERT_TRUE(server->run("start"));
    EXPECT_EQ(storedRows(server->connect(), QStringLiteral("lost_t")), expected);
    // Leaving the record saves it again: a click on the next record.
    u->user.answerMessage(forms::vbYes);
    u->clickCell(w, 2, 1);
    ASSERT_EQ(u->user.remaining(), 0u);
    expected[0][1] = QStringLiteral("edited");
    EXPECT_EQ(storedRows(server->connect(), QStringLiteral("lost_t")), expected);
    EXPECT_EQ(shownBy(w).rows.value(0).value(1), QStringLiteral("edited"));
    // The connection works on: a second edit is saved without a question.
    u->clickCell(w, 2, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("again"));
    u->press(Qt::Key_Up);
    expected[1][1] = QStringLiteral("again");
    EXPECT_EQ(storedRows(server->connect(), QStringLiteral("lost_t")), expected);
}

// The journey of the report, on past the server's return: a Refresh and
// File > Refresh while the server is away say that the connection was lost
// and leave the window and the tree as they were; once it is back, the
// window's Refresh connects again and reads the records, the grid takes
// typing and saves it, File > Refresh reads the branch, and the table opens
// again.
TEST_P(LostServer, AfterAFailedRefreshTheConnectionComesBackWithTheServer) {
    ASSERT_TRUE(server->run("stop"));
    refreshAndSeeTheServerAway(*u, w);
    // File > Refresh of the connection while it is away: asked, No, and the
    // branch stays as it was.
    u->select(u->connection);
    QString asked;
    u->user.answerMessage(forms::vbNo, [&](const forms::Prompt &p) { asked = p.text; });
    testsupport::chooseMenu(u->window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFRefresh")});
    ASSERT_EQ(u->user.remaining(), 0u);
    EXPECT_TRUE(asked.startsWith(QStringLiteral("The connection to the database server was lost")))
        << asked.toStdString();
    EXPECT_TRUE(u->node(table)) << "the branch is kept";

    ASSERT_TRUE(server->run("start"));
    u->user.answerMessage(forms::vbYes);
    pressRefresh(w);
    MainWindowUser::settle(w);
    ASSERT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(shownBy(w).rows, expected);
    // The grid takes typing and saves it.
    u->clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("back"));
    u->press(Qt::Key_Down);
    expected[0][1] = QStringLiteral("back");
    EXPECT_EQ(storedRows(server->connect(), QStringLiteral("lost_t")), expected);
    // File > Refresh reads the branch without a question.
    u->select(u->connection);
    testsupport::refreshFromFileMenu(u->window);
    EXPECT_TRUE(u->node(table) || (u->expand(u->branch), u->node(table)));
    // The table opens again.
    w->Unload();
    QApplication::processEvents();
    frmTab *again = u->open(table);
    ASSERT_TRUE(again);
    // In the order the engine gives them: a row changed on PostgreSQL
    // comes last.
    QList<QStringList> shown = shownBy(again).rows;
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);
    again->Unload();
}

// The server stops answering (its processes stopped, as on a hung
// machine) while the user works in the table window. A record saved then
// shows that it saves, the window answering meanwhile; Escape gives the
// wait up, and the window says plainly that the server does not answer and
// offers to connect again, the edit kept (No). Once the server answers
// again, leaving the record connects again (Yes) and saves it.
TEST_P(LostServer, ASaveOnAStoppedServerIsGivenUpAndSavedOnceConnectedAgain) {
    const ado::ConnectionPtr con = w->Recordset()->activeConnection();
    ASSERT_TRUE(con);
    con->setGiveUpAfter(300);
    testsupport::StoppedServer stopped(QString::fromLatin1(GetParam().service));
    u->clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("edited"));
    ASSERT_TRUE(stopped.stop());
    testsupport::StallWatch stall;
    stall.start();
    QString asked;
    u->user.answerMessage(forms::vbNo, [&](const forms::Prompt &p) { asked = p.text; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(w) != nullptr; }, 10000));
    EXPECT_TRUE(testsupport::tableWaitNote(w)->text().startsWith(QStringLiteral("Saving")));
    QTest::qWait(300);
    EXPECT_TRUE(testsupport::tableWaitNote(w)) << "the save waits for the server";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::untilTablesSaved(30000));
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
    ASSERT_EQ(u->user.remaining(), 0u) << "the given-up save was not said";
    EXPECT_TRUE(asked.startsWith(ado::Connection::givenUpText())) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("connect again"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("may still carry it out"))) << asked.toStdString();
    EXPECT_EQ(shownBy(w).rows.value(0).value(1), QStringLiteral("edited")) << "the edit stays";

    // The statement sent before the wait was given up may be carried out
    // once the server answers again (or be stopped by the cancel that was
    // asked meanwhile): the record holds the edit or is as it was, nothing
    // else.
    stopped.resume();
    QList<QStringList> edited = expected;
    edited[0][1] = QStringLiteral("edited");
    const QList<QStringList> resumed = storedRows(server->connect(), QStringLiteral("lost_t"));
    EXPECT_TRUE(resumed == expected || resumed == edited);
    // Connecting again, the window reads the table again on the new
    // connection (the rows shown were read on the one given up), and saves
    // the record, or finds it saved already and says so.
    QString said;
    u->user.answerMessage(forms::vbYes);
    u->user.answerMessage(forms::vbOK, [&](const forms::Prompt &p) { said = p.text; });
    u->clickCell(w, 2, 1);
    ASSERT_TRUE(MainWindowUser::untilOpened(w, 30000));
    ASSERT_TRUE(testsupport::untilTablesSaved(30000));
    EXPECT_LE(u->user.remaining(), 1u);
    if (resumed == edited) {
        EXPECT_FALSE(said.isEmpty()) << "the save that had reached the server is said";
    }
    if (!said.isEmpty()) {
        EXPECT_EQ(said, QStringLiteral("The save given up before did reach the server: the "
                                       "record is saved with your changes."));
    }
    EXPECT_EQ(storedRows(server->connect(), QStringLiteral("lost_t")), edited);
    // In the order the engine gives them now: a row changed on PostgreSQL
    // comes last.
    QList<QStringList> shown = shownBy(w).rows;
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, edited);
    // The connection works on: another edit is saved without a question.
    const int second = shownBy(w).rows.indexOf(edited[1]);
    ASSERT_GE(second, 0);
    u->clickCell(w, second + 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("again"));
    u->press(second == 0 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_TRUE(testsupport::untilTablesSaved(30000));
    // Nothing asked: the OK kept for the note on a save that had reached the
    // server stays unused when that save had not.
    EXPECT_EQ(u->user.remaining(), said.isEmpty() ? 1u : 0u);
    edited[1][1] = QStringLiteral("again");
    EXPECT_EQ(storedRows(server->connect(), QStringLiteral("lost_t")), edited);
}

// A save tried once the connection has been given up never leaves the
// program: the question says that the record is not saved, not that the
// server may still carry it out (only the save whose own wait was given up
// may have reached it).
TEST_P(LostServer, ASaveAfterTheConnectionWasGivenUpSaysTheRecordIsNotSaved) {
    const ado::ConnectionPtr con = w->Recordset()->activeConnection();
    ASSERT_TRUE(con);
    con->setGiveUpAfter(300);
    testsupport::StoppedServer stopped(QString::fromLatin1(GetParam().service));
    u->clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("edited"));
    ASSERT_TRUE(stopped.stop());
    QString first;
    u->user.answerMessage(forms::vbNo, [&](const forms::Prompt &p) { first = p.text; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(w) != nullptr; }, 10000));
    // Stopped once the statement has reached the server: the wait is given
    // up then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.hasUnreadInput(); }, 10000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::untilTablesSaved(30000));
    ASSERT_EQ(u->user.remaining(), 0u) << "the given-up save was not said";
    ASSERT_TRUE(con->IsLost());
    EXPECT_TRUE(first.contains(QStringLiteral("may still carry it out"))) << first.toStdString();

    // Leaving the record again, the server still stopped: refused at once.
    QString second;
    u->user.answerMessage(forms::vbNo, [&](const forms::Prompt &p) { second = p.text; });
    u->clickCell(w, 2, 1);
    ASSERT_TRUE(testsupport::untilTablesSaved(30000));
    ASSERT_EQ(u->user.remaining(), 0u) << "the refused save was not said";
    EXPECT_TRUE(second.startsWith(ado::Connection::givenUpText())) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("the record is not saved"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("connect again"))) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("may still carry it out"))) << second.toStdString();
    EXPECT_EQ(shownBy(w).rows.value(0).value(1), QStringLiteral("edited")) << "the edit stays";

    // Nothing but the first save can have reached the server.
    stopped.resume();
    QList<QStringList> edited = expected;
    edited[0][1] = QStringLiteral("edited");
    const QList<QStringList> resumed = storedRows(server->connect(), QStringLiteral("lost_t"));
    EXPECT_TRUE(resumed == expected || resumed == edited);
}

// Connecting again to a server that still does not answer: the save given
// up on the stopped server asks, the user says Yes, and the connection is
// made again off the window's thread, the window saying so and answering
// meanwhile. Escape stops that wait with the edit kept and nothing more
// asked. The connect ends by itself once the server answers again, and
// leaving the record then saves it on the connection made meanwhile.
TEST_P(LostServer, ConnectingAgainToAServerThatDoesNotAnswerIsAWaitEscapeStops) {
    const ado::ConnectionPtr con = w->Recordset()->activeConnection();
    ASSERT_TRUE(con);
    con->setGiveUpAfter(300);
    testsupport::StoppedServer stopped(QString::fromLatin1(GetParam().service));
    u->clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("edited"));
    ASSERT_TRUE(stopped.stop());
    testsupport::StallWatch stall;
    stall.start();
    QString asked;
    u->user.answerMessage(forms::vbYes, [&](const forms::Prompt &p) { asked = p.text; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(w) != nullptr; }, 10000));
    {
        // Should the connection be made again on the window's thread, the
        // server answers again after a while.
        testsupport::InCaseOfFreeze freeze(std::chrono::seconds(20), [&] { stopped.resume(); });
        // Stopped once the statement has reached the server: the wait is
        // given up then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.hasUnreadInput(); }, 10000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QLabel *note = testsupport::tableWaitNote(w);
                return note && note->text().startsWith(QStringLiteral("Connecting again"));
            },
            30000))
            << "no wait for the connection said; asked: " << asked.toStdString() << "; note: "
            << (testsupport::tableWaitNote(w) ? testsupport::tableWaitNote(w)->text().toStdString()
                                              : std::string("none"))
            << "; answers left: " << u->user.remaining();
        ASSERT_EQ(u->user.remaining(), 0u);
        EXPECT_TRUE(asked.startsWith(ado::Connection::givenUpText())) << asked.toStdString();
        EXPECT_TRUE(testsupport::tableWaitNote(w)->text().contains(QStringLiteral("Esc")));
        QTest::qWait(300);
        EXPECT_TRUE(testsupport::tableWaitNote(w)) << "connected to a stopped server";
        EXPECT_TRUE(con->IsLost());
        QDir().mkpath(QStringLiteral(TESSARY_GRAB_FOLDER));
        w->window()->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/connecting-again-%1.png")
                                     .arg(QLatin1String(GetParam().name)));
        w->activateWindow();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget *>(gridOf(w)),
                        Qt::Key_Escape);
        ASSERT_TRUE(testsupport::untilTablesSaved(30000));
        EXPECT_FALSE(freeze.callOff()) << "the window's thread connected";
    }
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(u->user.remaining(), 0u) << "a stopped wait says nothing";
    EXPECT_EQ(shownBy(w).rows.value(0).value(1), QStringLiteral("edited")) << "the edit stays";

    stopped.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !con->IsLost(); }, 60000))
        << "the connect stopped waiting for did not end once the server answered";
    QList<QStringList> edited = expected;
    edited[0][1] = QStringLiteral("edited");
    const QList<QStringList> resumed = storedRows(server->connect(), QStringLiteral("lost_t"));
    EXPECT_TRUE(resumed == expected || resumed == edited);
    // The save given up may have reached the server after all: said once.
    u->user.answerMessage(forms::vbOK);
    u->clickCell(w, 2, 1);
    ASSERT_TRUE(MainWindowUser::untilOpened(w, 30000));
    ASSERT_TRUE(testsupport::untilTablesSaved(30000));
    EXPECT_EQ(u->user.remaining(), resumed == edited ? 0u : 1u);
    EXPECT_EQ(storedRows(server->connect(), QStringLiteral("lost_t")), edited);
}

// The window's Refresh while the server does not answer: Escape gives the
// wait up, and the window says plainly why and offers to connect again (No
// leaves it as a lost server leaves it); once the server answers, the
// Refresh connects again and reads the records.
TEST_P(LostServer, ARefreshOnAStoppedServerIsGivenUpAndComesBackWithTheServer) {
    const ado::ConnectionPtr con = w->Recordset()->activeConnection();
    ASSERT_TRUE(con);
    con->setGiveUpAfter(300);
    testsupport::StoppedServer stopped(QString::fromLatin1(GetParam().service));
    ASSERT_TRUE(stopped.stop());
    testsupport::StallWatch stall;
    stall.start();
    QString asked;
    u->user.answerMessage(forms::vbNo, [&](const forms::Prompt &p) { asked = p.text; });
    QWidget *refresh = toolButtonOf(w, QStringLiteral("Refresh"));
    ASSERT_TRUE(refresh);
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_TRUE(MainWindowUser::refreshing(w));
    QTest::qWait(300);
    EXPECT_TRUE(MainWindowUser::refreshing(w)) << "the Refresh waits for the server";
    gridOf(w)->setFocus();
    QTest::keyClick(gridOf(w), Qt::Key_Escape);
    ASSERT_TRUE(MainWindowUser::untilOpened(w, 30000));
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
    ASSERT_EQ(u->user.remaining(), 0u);
    EXPECT_TRUE(asked.startsWith(ado::Connection::givenUpText())) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("connect again"))) << asked.toStdString();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->frame()->isVisible());

    stopped.resume();
    u->user.answerMessage(forms::vbYes);
    pressRefresh(w);
    MainWindowUser::settle(w);
    ASSERT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(shownBy(w).rows, expected);
}

// The table window closed while its Refresh waits for a server that does
// not answer: the window goes at once, nothing freezes, and the program
// goes on (another table opens once the server answers again).
TEST_P(LostServer, AWindowClosedDuringARefreshOnAStoppedServerGoesAtOnce) {
    const ado::ConnectionPtr con = w->Recordset()->activeConnection();
    ASSERT_TRUE(con);
    con->setGiveUpAfter(300);
    testsupport::StoppedServer stopped(QString::fromLatin1(GetParam().service));
    ASSERT_TRUE(stopped.stop());
    testsupport::StallWatch stall;
    stall.start();
    QWidget *refresh = toolButtonOf(w, QStringLiteral("Refresh"));
    ASSERT_TRUE(refresh);
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(MainWindowUser::refreshing(w));
    QElapsedTimer closing;
    closing.start();
    w->frame()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w; }, 5000));
    EXPECT_LT(closing.elapsed(), 2000) << "the window did not go at once";
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_TRUE(u->shownWindows().isEmpty());
    stopped.resume();
    EXPECT_EQ(storedRows(server->connect(), QStringLiteral("lost_t")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Spares, LostServer,
    ::testing::Values(SpareEngine{"PostgreSQL", "CORVANE_TEST_PG_SPARE_DSN", "pg-spare"},
                      SpareEngine{"MariaDB", "CORVANE_TEST_MARIADB_SPARE_DSN", "mariadb-spare"}),
    [](const auto &info) { return std::string(info.param.name); });

// The same on a SQLite file that stops being a database under the window.
TEST(LostSource, ARefreshThatFailsWithTheCellEditorOpenKeepsTheWindowOnSqlite) {
    MainWindowUser u({QStringLiteral("CREATE TABLE lost_t (id INTEGER PRIMARY KEY, v TEXT)"),
                      QStringLiteral("INSERT INTO lost_t VALUES (1, 'one'), (2, 'two')")});
    ASSERT_TRUE(u.window);
    QFile file(u.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    file.close();
    frmTab *w = u.open(u.table(QStringLiteral("lost_t")));
    ASSERT_TRUE(w);
    doubleClickCell(u, w, 1, 2);
    ASSERT_TRUE(cellEditorOf(w) && cellEditorOf(w)->isVisible()) << "the editor is open";

    // Another program writes over the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(int(stored.size()), 'x'));
    file.close();
    refreshAndSeeItFail(u, w);
    w->Unload();
    QApplication::processEvents();
}

// Another program puts another file in the database's place while it is
// open: a copy of it, changed by the statements given.
void replaceFile(const QString &file, const QStringList &changes) {
    const QString other = file + QStringLiteral(".new");
    ASSERT_TRUE(QFile::copy(file, other));
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
    for (const QString &sql : changes)
        ASSERT_TRUE(
            testsupport::sqliteQuery(other, sql, testsupport::sqliteText, SQLITE_OPEN_READWRITE));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()),
              0);
}

QList<QStringList> categories(const QString &file) {
    return sqliteRows(file, QStringLiteral("SELECT CategoryId, Name FROM Category ORDER BY 1"));
}

// The main window on shop.sqlite, with Category open in a table window.
class ReplacedFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(u.window);
        w = u.open(u.table(QStringLiteral("Category")));
        ASSERT_TRUE(w);
        before = categories(u.file);
    }

    MainWindowUser u;
    frmTab *w = nullptr;
    QList<QStringList> before;
};

// A record saved into a file that was replaced while open: instead of "attempt
// to write a readonly database", the window says the file was moved or
// replaced and offers to open the file that is there now; No keeps the edit,
// Yes saves it into the file now there.
TEST_F(ReplacedFile, ASaveOffersToOpenTheFileAgainAndSavesIntoIt) {
    ASSERT_NO_FATAL_FAILURE(
        replaceFile(u.file, {QStringLiteral("INSERT INTO Category (Name) VALUES ('Mate')")}));
    const QList<QStringList> replaced = categories(u.file);

    u.clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Zq"));
    testsupport::MessageBoxSeen asked;
    u.user.answerMessage(forms::vbNo, testsupport::readMessageBox(asked));
    u.press(Qt::Key_Down);
    ASSERT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(asked.text,
              QStringLiteral("The database file \"%1\" was moved or replaced since it was opened; "
                             "the record is not saved.\n\nYes: open the file that is there now "
                             "and save the record in it.\nNo: keep your changes here for now.")
                  .arg(QFileInfo(u.file).absoluteFilePath()));
    EXPECT_EQ(shownBy(w).rows.value(0).value(1), QStringLiteral("Zq")) << "the edit stays";
    EXPECT_EQ(categories(u.file), replaced);

    u.user.answerMessage(forms::vbYes);
    u.clickCell(w, 2, 1);
    ASSERT_EQ(u.user.remaining(), 0u);
    QList<QStringList> saved = replaced;
    saved[0][1] = QStringLiteral("Zq");
    EXPECT_EQ(categories(u.file), saved);
    // The window works on with the file now there: a second edit is saved
    // without a question.
    u.clickCell(w, 2, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Yx"));
    u.press(Qt::Key_Up);
    saved[1][1] = QStringLiteral("Yx");
    EXPECT_EQ(categories(u.file), saved);
    EXPECT_EQ(before.size() + 1, saved.size());
}

// The window's Refresh of a replaced file: asked whether to open the file
// now there; Yes shows its records, No leaves the window as it is.
TEST_F(ReplacedFile, TheWindowsRefreshOffersToOpenTheFileAgain) {
    ASSERT_NO_FATAL_FAILURE(replaceFile(
        u.file, {QStringLiteral("INSERT INTO Category (Name) VALUES ('Mate')"),
                 QStringLiteral("UPDATE Category SET Name = 'Cacao' WHERE Name = 'Cocoa'")}));
    QString asked;
    u.user.answerMessage(forms::vbNo, [&](const forms::Prompt &p) { asked = p.text; });
    pressRefresh(w);
    MainWindowUser::settle(w);
    ASSERT_EQ(u.user.remaining(), 0u);
    EXPECT_TRUE(asked.startsWith(QStringLiteral("The database file \"%1\" was moved or replaced")
                                     .arg(QFileInfo(u.file).absoluteFilePath())))
        << asked.toStdString();
    EXPECT_EQ(shownBy(w).rows, before);

    u.user.answerMessage(forms::vbYes);
    pressRefresh(w);
    MainWindowUser::settle(w);
    ASSERT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(shownBy(w).rows, categories(u.file));
    EXPECT_NE(categories(u.file), before);
}

// File > Refresh of a replaced file: asked the same; Yes reads the tables of
// the file now there.
TEST_F(ReplacedFile, FileRefreshOffersToOpenTheFileAgainAndReadsItsTables) {
    u.expand(u.connection);
    u.expand(keyOf({u.connection, QStringLiteral("Tables")}));
    ASSERT_TRUE(u.node(u.table(QStringLiteral("Category"))));
    ASSERT_NO_FATAL_FAILURE(
        replaceFile(u.file, {QStringLiteral("CREATE TABLE Arrived (Id INTEGER PRIMARY KEY)")}));
    u.select(u.connection);
    QString asked;
    u.user.answerMessage(forms::vbYes, [&](const forms::Prompt &p) { asked = p.text; });
    testsupport::refreshFromFileMenu(u.window);
    ASSERT_EQ(u.user.remaining(), 0u);
    EXPECT_TRUE(asked.contains(QStringLiteral("was moved or replaced"))) << asked.toStdString();
    u.expand(keyOf({u.connection, QStringLiteral("Tables")}));
    EXPECT_TRUE(u.node(u.table(QStringLiteral("Arrived"))));
    EXPECT_TRUE(u.node(u.table(QStringLiteral("Category"))));
}

} // namespace

namespace {

// Another program deletes the database file while it is open: there is no
// file to open in its place, so nothing is offered. A save says the file
// was deleted and keeps the edit; the window's Refresh and File > Refresh
// say so too and leave the window and the tree as they are.
TEST_F(ReplacedFile, ADeletedFileIsSaidToBeDeletedAndNothingIsOffered) {
    ASSERT_TRUE(QFile::remove(u.file));
    u.clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Zq"));
    testsupport::MessageBoxSeen saved, refreshed, fileRefreshed;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(saved));
    u.press(Qt::Key_Down);
    ASSERT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(saved.text,
              QStringLiteral("The database file \"%1\" was deleted since it was opened; the "
                             "record is not saved. Your changes stay here until you undo them.")
                  .arg(QFileInfo(u.file).absoluteFilePath()));
    EXPECT_EQ(saved.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(shownBy(w).rows.value(0).value(1), QStringLiteral("Zq")) << "the edit stays";
    // Back in the cell (the box took the keyboard), the edit taken back.
    u.clickCell(w, 1, 2);
    u.press(Qt::Key_Escape);
    u.press(Qt::Key_Escape);

    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(refreshed));
    pressRefresh(w);
    MainWindowUser::settle(w);
    EXPECT_TRUE(refreshed.text.contains(QStringLiteral("was deleted since it was opened")))
        << refreshed.text.toStdString();
    EXPECT_EQ(refreshed.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(shownBy(w).rows, before);

    u.select(u.connection);
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(fileRefreshed));
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFRefresh")});
    EXPECT_EQ(fileRefreshed.text,
              QStringLiteral("The database file \"%1\" was deleted since it was opened: what is "
                             "shown of it is the file as it was, and nothing can be saved to it.")
                  .arg(QFileInfo(u.file).absoluteFilePath()));
    EXPECT_FALSE(QFileInfo::exists(u.file)) << "no file is made in its place";
    EXPECT_EQ(u.user.remaining(), 0u);
}

} // namespace
