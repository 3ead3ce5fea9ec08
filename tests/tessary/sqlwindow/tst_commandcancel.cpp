// A long statement run from the command window on each engine: the program
// goes on while it runs (a timer fires, the window shows the time so far and
// a busy pointer), Escape or Cancel stops it on the engine (which then runs
// nothing for us any more), the window says it was cancelled, and a
// cancelled INSERT ... SELECT leaves its table as it was. Closing the window
// while the statement runs stops it too.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tests/platform/ado/providers/engines.h"

#include <QDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

using namespace tessary;
using namespace sqlwindowtest;
using tablewindowtest::MainWindowUser;
using tablewindowtest::storedRows;

namespace {

// What the user does while the statement runs. The last two first answer No
// to the question that closing asks (the statement goes on), then Yes.
enum class Stop { Escape, CancelButton, CloseWindow, CloseAskedTwice, QuitAskedTwice };

struct Seen {
    int ticks = 0;              // of a timer of the program, while it ran
    bool busyPointer = false;   // the pointer showed that the program works
    QString status;             // the window's status bar
    bool engineRanIt = false;   // the engine showed the statement running
    bool finishedEarly = false; // the statement ended before the user stopped it
    // At the closing question: the window's status bar, whether the main
    // window showed, and the question itself.
    QString statusAtQuestion;
    bool mainWindowAtQuestion = false;
    QString question;
    // Right after the No: the statement still ran, in the window still shown.
    bool ranOnAfterNo = false;
};

class CommandCancel : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        OPEN_ENGINE_OR_SKIP(db);
        db.execute(QStringLiteral("CREATE TABLE item (id INT PRIMARY KEY, name VARCHAR(20))"));
        db.execute(QStringLiteral("INSERT INTO item VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
        // More rows than a window of the grid reads at a time.
        db.execute(QStringLiteral("CREATE TABLE many (id INT PRIMARY KEY, name VARCHAR(20))"));
        QStringList rows;
        for (int i = 1; i <= 300; ++i)
            rows << QStringLiteral("(%1, 'n%1')").arg(i);
        db.execute(QStringLiteral("INSERT INTO many VALUES ") + rows.join(QLatin1Char(',')));
        // A second connection, as another program would watch the server.
        watcher = std::make_shared<ado::Connection>();
        watcher->Open(db.connectionString());
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, db.database());
    }
    void TearDown() override { delete frmSqlCommand::instance(); }
    bool is(const char *name) const {
        return QLatin1String(GetParam().name) == QLatin1String(name);
    }

    // The statements of our connection that the engine runs now.
    int activeStatements() {
        return enginetest::activeStatements(GetParam(), watcher, db.database());
    }

    // Open Command/SQL on the item table's node, the text typed and run
    // with F5; once it runs (the engine shows it), the user stops it. What
    // was seen meanwhile, and the error the window comes back with.
    // With `begun`, the user stops it only once that holds too.
    Seen runAndStop(const QString &sql, Stop stop, QString *said,
                    const std::function<bool()> &begun = {}) {
        Seen seen;
        bool ran = false;
        u->select(u->table(QStringLiteral("item")));
        whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
            ASSERT_TRUE(makeActive(w));
            typeCommand(w, sql);
            bool stopped = false;
            QTimer watch;
            watch.setInterval(20);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!w.running() || stopped)
                    return;
                ++seen.ticks;
                if (QApplication::overrideCursor())
                    seen.busyPointer = QApplication::overrideCursor()->shape() == Qt::BusyCursor;
                seen.status = w.StatusBar1()->currentMessage();
                // The engine runs it (SQLite: some turns of the timer went by
                // while it ran).
                seen.engineRanIt = is("SQLite") ? seen.ticks >= 5 : activeStatements() > 0;
                if (!seen.engineRanIt || (begun && !begun()))
                    return;
                stopped = true;
                forms::ScriptedAnswerer answers;
                switch (stop) {
                case Stop::Escape:
                    QTest::keyClick(&w, Qt::Key_Escape);
                    break;
                case Stop::CancelButton:
                    click(w.cmdCancel());
                    break;
                case Stop::CloseWindow:
                    // The window asks whether to drop the typed text.
                    answers.answerMessage(forms::vbYes);
                    w.close();
                    break;
                case Stop::CloseAskedTwice:
                case Stop::QuitAskedTwice: {
                    // Asked before anything stops or closes: No keeps it all.
                    answers.answerMessage(forms::vbNo, [&](const forms::Prompt &prompt) {
                        seen.question = prompt.text;
                        seen.statusAtQuestion = w.StatusBar1()->currentMessage();
                        seen.mainWindowAtQuestion = u->window->isVisible();
                    });
                    const auto closeIt = [&] {
                        if (stop == Stop::CloseAskedTwice)
                            w.close();
                        else
                            testsupport::chooseMenu(
                                u->window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
                    };
                    closeIt();
                    seen.ranOnAfterNo = answers.remaining() == 0 && w.running() && w.isVisible() &&
                                        u->window->isVisible() &&
                                        (is("SQLite") || activeStatements() > 0);
                    answers.answerMessage(forms::vbYes);
                    closeIt();
                    EXPECT_EQ(answers.remaining(), 0u);
                    break;
                }
                }
            });
            watch.start();
            // Returns when the statement ended and the window closed.
            QTest::keyClick(w.txtSql(), Qt::Key_F5);
            watch.stop();
            seen.finishedEarly = !stopped;
            EXPECT_FALSE(w.running());
            ran = true;
        });
        // A statement that did not run brings the window back with its error.
        QTimer again;
        again.setInterval(10);
        QObject::connect(&again, &QTimer::timeout, [&] {
            frmSqlCommand *w = frmSqlCommand::instance();
            if (!ran || !w->isVisible())
                return;
            again.stop();
            if (said)
                *said = w->txtError()->isVisible() ? w->txtError()->toPlainText() : QString();
            discard(*w);
        });
        again.start();
        QToolButton *button = testsupport::toolButton(u->window, QStringLiteral("TOpenCommand"));
        EXPECT_TRUE(button && button->isVisible());
        if (button)
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
        return seen;
    }

    // The closing question came while the statement ran on, in its window
    // and the main window still shown, and No kept it all so.
    static void expectAskedWhileItRan(const Seen &seen) {
        ASSERT_FALSE(seen.finishedEarly);
        EXPECT_EQ(seen.question, QStringLiteral("The statement is still running.\n\nDo you want "
                                                "to stop it and discard the changes?"));
        EXPECT_TRUE(seen.mainWindowAtQuestion) << "the main window was still there";
        EXPECT_TRUE(seen.statusAtQuestion.startsWith(QStringLiteral("Executing... ")))
            << seen.statusAtQuestion.toStdString();
        EXPECT_TRUE(seen.ranOnAfterNo) << "No kept the statement, its window and the program";
    }

    // While the statement runs, the user acts once in another window, then
    // goes back to the SQL window, where Escape stops the statement; `done`
    // says whether the act has run.
    std::function<bool()> actThenBackToTheSqlWindow(std::function<void()> act, bool &done) {
        auto ticks = std::make_shared<int>(0);
        auto ticksAfter = std::make_shared<int>(0);
        return [act = std::move(act), ticks, ticksAfter, &done] {
            ++*ticks;
            if (done) {
                if (*ticks < *ticksAfter + 5)
                    return false;
                return makeActive(*frmSqlCommand::instance());
            }
            done = true;
            act();
            *ticksAfter = *ticks;
            return false;
        };
    }

    // The next report box is read into `reports` and closed with its OK.
    void expectReportInto(QStringList &reports) {
        u->user.act(forms::PromptKind::Form, [&reports](forms::Prompt &prompt) {
            QDialog *report = prompt.dialog;
            ASSERT_TRUE(report);
            auto *text = report->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
            auto *ok = report->findChild<QPushButton *>(QStringLiteral("cmdCmd1"));
            ASSERT_TRUE(text && ok);
            reports << text->toPlainText();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
    }

    // No table window opened for a command, and the engine runs nothing of
    // ours any more.
    void expectNothingLeft() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return activeStatements() == 0; }, 60000))
            << "the engine still runs the statement";
        EXPECT_EQ(u->tree->SelectedItem()->Key(), u->table(QStringLiteral("item")));
        EXPECT_FALSE(frmSqlCommand::instance()->isVisible());
        // The connection answers at once afterwards.
        EXPECT_EQ(firstColumn(db.connection, QStringLiteral("SELECT count(*) FROM item")),
                  QStringList{QStringLiteral("3")});
    }

    // The INSERT has begun to write its rows: the engine has rows not yet
    // committed (another connection reads them uncommitted on MariaDB, sees
    // the table's file grow on PostgreSQL, and SQLite keeps the pages they
    // replace in its journal).
    std::function<bool()> insertBegun() {
        if (is("MariaDB")) {
            watcher->Execute(
                QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));
            return [this] {
                return firstColumn(watcher, QStringLiteral("SELECT count(*) FROM item"))
                           .value(0)
                           .toInt() > 3;
            };
        }
        if (is("PostgreSQL")) {
            const QString size = QStringLiteral("SELECT pg_relation_size('item')");
            const qint64 before = firstColumn(watcher, size).value(0).toLongLong();
            return [this, size, before] {
                return firstColumn(watcher, size).value(0).toLongLong() > before;
            };
        }
        const QString journal = db.folder().filePath(QStringLiteral("test.db-journal"));
        return [journal] { return QFileInfo(journal).size() > 0; };
    }

    // A statement that runs for minutes unless it is stopped.
    QString longQuery() const {
        if (is("PostgreSQL"))
            return QStringLiteral("SELECT pg_sleep(600) AS slept, 1 AS one");
        if (is("MariaDB"))
            return QStringLiteral("SELECT SLEEP(600) AS slept, id FROM item");
        return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 4000000000) SELECT count(*) FROM n");
    }
    // An INSERT ... SELECT that adds its rows one by one, slowly.
    QString longInsert() const {
        if (is("PostgreSQL"))
            // The sleep names the row, so that the engine sleeps for each
            // one rather than once for all.
            return QStringLiteral("INSERT INTO item (id, name) SELECT g + 100, 'added' FROM "
                                  "generate_series(1, 200000) g CROSS JOIN LATERAL (SELECT "
                                  "pg_sleep(0.002 + 0 * g)) s");
        if (is("MariaDB"))
            return QStringLiteral("SET STATEMENT max_recursive_iterations = 1000000 FOR INSERT "
                                  "INTO item (id, name) WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                                  "ALL SELECT i + 1 FROM n WHERE i < 200000) SELECT i + 100, "
                                  "'added' FROM n WHERE SLEEP(i * 0 + 0.002) = 0");
        // Each row counts to a hundred thousand first.
        return QStringLiteral(
            "INSERT INTO item (id, name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 200000) SELECT i + 100, 'added' FROM n WHERE (WITH RECURSIVE "
            "m(j) AS (SELECT n.i UNION ALL SELECT j + 1 FROM m WHERE j < n.i + 100000) SELECT "
            "count(*) FROM m) > 0");
    }

    enginetest::EngineConnection db{GetParam()};
    ado::ConnectionPtr watcher;
    std::unique_ptr<MainWindowUser> u;
};

// While the statement runs, the program's timers fire, the pointer is busy
// and the status bar counts the time; Escape stops it on the engine, and the
// window stays with the text and says that it was cancelled.
TEST_P(CommandCancel, EscapeStopsALongQuery) {
    QString said;
    const Seen seen = runAndStop(longQuery(), Stop::Escape, &said);
    ASSERT_FALSE(seen.finishedEarly) << said.toStdString();
    EXPECT_TRUE(seen.engineRanIt);
    EXPECT_GE(seen.ticks, 1);
    EXPECT_TRUE(seen.busyPointer);
    EXPECT_TRUE(seen.status.startsWith(QStringLiteral("Executing... ")))
        << seen.status.toStdString();
    EXPECT_EQ(said, frmSqlCommand::cancelledText());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    expectNothingLeft();
}

// A cancelled INSERT ... SELECT, stopped with the window's Cancel button
// once it has written rows, leaves its table as it was: the rows it had
// added are gone.
TEST_P(CommandCancel, CancelledInsertLeavesTheTableAsItWas) {
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("item"));
    QString said;
    const Seen seen = runAndStop(longInsert(), Stop::CancelButton, &said, insertBegun());
    ASSERT_FALSE(seen.finishedEarly) << said.toStdString();
    EXPECT_EQ(said, frmSqlCommand::cancelledText());
    expectNothingLeft();
    EXPECT_EQ(storedRows(watcher, QStringLiteral("item")), before);
    EXPECT_EQ(storedRows(db.connection, QStringLiteral("item")), before);
}

// Closing the window while the statement runs stops it; nothing is left
// running and no result opens.
TEST_P(CommandCancel, ClosingTheWindowStopsTheStatement) {
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("item"));
    const Seen seen = runAndStop(longInsert(), Stop::CloseWindow, nullptr, insertBegun());
    ASSERT_FALSE(seen.finishedEarly);
    expectNothingLeft();
    EXPECT_EQ(storedRows(watcher, QStringLiteral("item")), before);
}

// While the statement runs, the user reads its connection again in the tree
// (File > Refresh) and opens one of its tables (a double click on its node):
// neither waits for the statement with the program held; each is refused
// with a message that the connection is busy, the program's timers go on
// firing afterwards, no table window opens, and Escape then stops the
// statement as usual. Once it is stopped, the table opens.
TEST_P(CommandCancel, WorkOnTheBusyConnectionIsRefusedWithoutHoldingTheProgram) {
    const QString item = u->table(QStringLiteral("item"));
    int ticks = 0; // of a timer of the program, from the start
    QTimer clock;
    clock.setInterval(10);
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start();
    QStringList told;
    const auto busy = [&](const forms::Prompt &prompt) { told << prompt.text; };
    enum { Waiting, Working, Done } step = Waiting;
    int ticksAfter = 0;
    bool refreshOffered = false;
    // A node of the connection whose level is not read yet, if any.
    QString unread;
    bool unreadClosedAgain = false;
    const auto refusedWork = [&] {
        if (step == Working)
            return false;
        if (step == Done)
            return ticks >= ticksAfter + 5;
        step = Working;
        for (const forms::NodePtr &n : u->tree->Nodes())
            if (const forms::NodePtr child = n->Child();
                unread.isEmpty() && child && n->Key().startsWith(u->connection) &&
                forms::ImageList::isNoImage(child->Image()))
                unread = n->Key();
        u->user.answerMessage(forms::vbOK, busy).answerMessage(forms::vbOK, busy);
        if (!unread.isEmpty())
            u->user.answerMessage(forms::vbOK, busy);
        testsupport::chooseMenu(u->window,
                                {QStringLiteral("mnuFile"), QStringLiteral("mnuFRefresh")});
        const forms::NodePtr node = u->node(item);
        if (node) {
            const QPoint at = u->tree->visualRect(node->index()).center();
            QTest::mouseDClick(u->tree->viewport(), Qt::LeftButton, {}, at);
        }
        QApplication::processEvents();
        // A level of the connection not read yet (a server's other
        // database or schema; SQLite reads all at once) expanded: refused
        // too, and the node closes again, its level still to be read.
        if (!unread.isEmpty()) {
            u->expand(unread);
            unreadClosedAgain = QTest::qWaitFor([&] { return !u->node(unread)->Expanded(); });
        }
        // Another node of the connection clicked: the menus still offer
        // what its connection allows.
        u->click(u->branch);
        QAction *refresh = u->window->menuItem(QStringLiteral("mnuFRefresh"));
        refreshOffered = refresh && refresh->isEnabled();
        u->select(item);
        ticksAfter = ticks;
        step = Done;
        return false;
    };
    QString said;
    const Seen seen = runAndStop(longQuery(), Stop::Escape, &said, refusedWork);
    ASSERT_FALSE(seen.finishedEarly) << said.toStdString();
    EXPECT_EQ(step, Done);
    EXPECT_EQ(u->user.remaining(), 0u);
    ASSERT_EQ(told.size(), unread.isEmpty() ? 2 : 3);
    EXPECT_TRUE(unread.isEmpty() || unreadClosedAgain);
    for (const QString &text : told)
        EXPECT_TRUE(text.contains(QStringLiteral("busy with a running statement")))
            << text.toStdString();
    EXPECT_FALSE(tessary::FindTabForm(u->node(item)));
    EXPECT_TRUE(refreshOffered);
    EXPECT_EQ(said, frmSqlCommand::cancelledText());
    expectNothingLeft();
    // The connection free again, the level is read and the table opens.
    if (!unread.isEmpty()) {
        u->expand(unread);
        const forms::NodePtr first = u->node(unread)->Child();
        EXPECT_TRUE(!first || !forms::ImageList::isNoImage(first->Image()));
    }
    frmTab *w = u->open(item);
    ASSERT_TRUE(w);
    const ado::RecordsetPtr rs = w->Recordset();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 3);
}

// While a statement of the SQL window runs, a table window of the same
// connection is used as before: its Refresh and saving an edited record
// are each refused at once with a report in the
// table's words that the connection is busy (the program goes on, the
// statement runs on); the database keeps what it held.
TEST_P(CommandCancel, ATableWindowOfTheBusyConnectionSaysSoAndChangesNothing) {
    frmTab *w = u->open(u->table(QStringLiteral("many")));
    ASSERT_TRUE(w);
    MainWindowUser::settle(w);
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("many"));
    const tablewindowtest::Shown shownBefore = tablewindowtest::shownBy(w);
    ASSERT_FALSE(shownBefore.rows.isEmpty());
    QStringList reports;
    const auto expectReport = [&] { expectReportInto(reports); };
    bool done = false;
    const auto useTheTable = actThenBackToTheSqlWindow(
        [&] {
            // Refresh.
            expectReport();
            QWidget *refresh = tablewindowtest::toolButtonOf(w, QStringLiteral("Refresh"));
            QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
            QApplication::processEvents();
            // Said once the refusal has come back from the connection.
            EXPECT_TRUE(QTest::qWaitFor([&] { return u->user.remaining() == 0; }, 10000))
                << "no report of the refused refresh";
            // A name typed into the first record, and the record saved by
            // moving down.
            u->clickCell(w, 1, 2);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("edited"));
            expectReport();
            u->press(Qt::Key_Down);
            EXPECT_TRUE(QTest::qWaitFor([&] { return u->user.remaining() == 0; }, 10000))
                << "no report of the refused save";
        },
        done);
    QString said;
    const Seen seen = runAndStop(longQuery(), Stop::Escape, &said, useTheTable);
    ASSERT_FALSE(seen.finishedEarly) << said.toStdString();
    EXPECT_TRUE(done);
    EXPECT_EQ(u->user.remaining(), 0u);
    ASSERT_EQ(reports.size(), 2);
    for (const QString &text : reports)
        EXPECT_TRUE(text.contains(QStringLiteral("busy with a statement"))) << text.toStdString();
    EXPECT_EQ(said, frmSqlCommand::cancelledText());
    expectNothingLeft();
    EXPECT_EQ(storedRows(watcher, QStringLiteral("many")), before);
}

// A record edited in a table window while a statement of the same
// connection runs: its save is refused and said once, and what the user
// typed stays in the grid, the record still in edit mode. Once the
// statement has ended, moving off the record saves it, and the table then
// holds it and nothing else changed.
TEST_P(CommandCancel, AnEditRefusedWhileTheConnectionIsBusyIsKeptAndSavedAfter) {
    frmTab *w = u->open(u->table(QStringLiteral("many")));
    ASSERT_TRUE(w);
    MainWindowUser::settle(w);
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("many"));
    ASSERT_FALSE(tablewindowtest::shownBy(w).rows.isEmpty());
    QStringList reports;
    expectReportInto(reports);
    const ado::RecordsetPtr rs = w->Recordset();
    ASSERT_TRUE(rs);
    bool done = false;
    QString shownAfterRefusal;
    int editModeAfterRefusal = ado::adEditNone;
    int positionAfterRefusal = 0;
    const auto editTheTable = actThenBackToTheSqlWindow(
        [&] {
            // A name typed into the first record, and the record saved by
            // moving down: refused.
            u->clickCell(w, 1, 2);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("edited"));
            u->press(Qt::Key_Down);
            EXPECT_EQ(u->user.remaining(), 0u) << "no report of the refused save";
            QApplication::processEvents();
            shownAfterRefusal = tablewindowtest::gridOf(w)->TextMatrix(1, 2);
            editModeAfterRefusal = rs->editModeUnchecked();
            positionAfterRefusal = rs->AbsolutePosition();
        },
        done);
    QString said;
    const Seen seen = runAndStop(longQuery(), Stop::Escape, &said, editTheTable);
    ASSERT_FALSE(seen.finishedEarly) << said.toStdString();
    ASSERT_TRUE(done);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().contains(QStringLiteral("busy with a statement")))
        << reports.front().toStdString();
    EXPECT_EQ(shownAfterRefusal, QStringLiteral("edited")) << "the typed name stays in the grid";
    EXPECT_EQ(editModeAfterRefusal, ado::adEditInProgress);
    EXPECT_EQ(positionAfterRefusal, 1) << "the grid stays on the record";
    expectNothingLeft();
    EXPECT_EQ(storedRows(watcher, QStringLiteral("many")), before);
    // The statement over: the record is still edited, and moving off it
    // saves it.
    EXPECT_EQ(tablewindowtest::gridOf(w)->TextMatrix(1, 2), QStringLiteral("edited"));
    u->clickCell(w, 1, 1);
    u->press(Qt::Key_Down);
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(rs->editModeUnchecked(), ado::adEditNone);
    QList<QStringList> after = before;
    after[0][1] = QStringLiteral("edited");
    EXPECT_EQ(storedRows(watcher, QStringLiteral("many")), after);
    EXPECT_EQ(tablewindowtest::gridOf(w)->TextMatrix(1, 2), QStringLiteral("edited"));
}

// While its statement runs, the SQL window is listed in the main window's
// Windows menu; chosen there, it comes forward and takes the keyboard, so
// that Escape stops the statement.
TEST_P(CommandCancel, TheRunningSqlWindowIsInTheWindowsMenu) {
    QStringList listed;
    bool chosen = false;
    bool active = false;
    const auto fromTheMenu = [&] {
        if (chosen)
            return active;
        chosen = true;
        frmSqlCommand *sql = frmSqlCommand::instance();
        u->window->activateWindow();
        (void)QTest::qWaitForWindowActive(u->window);
        QMenu *windows = testsupport::chooseMenu(u->window, {QStringLiteral("mnuWindows")}, true);
        EXPECT_TRUE(windows);
        QAction *entry = nullptr;
        for (QAction *a : windows ? windows->actions() : QList<QAction *>())
            if (a->objectName() == u"mnuWindowList" && !a->isSeparator()) {
                listed << a->text();
                if (a->text().endsWith(sql->windowTitle()))
                    entry = a;
            }
        EXPECT_TRUE(entry) << listed.join(u", ").toStdString();
        if (entry)
            QTest::mouseClick(windows, Qt::LeftButton, {}, windows->actionGeometry(entry).center());
        testsupport::closeMenus(u->window);
        active = QTest::qWaitFor([&] { return QApplication::activeWindow() == sql; }, 5000);
        EXPECT_TRUE(active);
        return active;
    };
    QString said;
    const Seen seen = runAndStop(longQuery(), Stop::Escape, &said, fromTheMenu);
    ASSERT_FALSE(seen.finishedEarly) << said.toStdString();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(said, frmSqlCommand::cancelledText());
    expectNothingLeft();
}

// Closing the window while the statement runs asks first: the statement
// goes on meanwhile, and No leaves it running in the window still shown;
// Yes then stops it on the engine and the window closes.
TEST_P(CommandCancel, ClosingTheWindowAsksBeforeItStopsTheStatement) {
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("item"));
    const Seen seen = runAndStop(longInsert(), Stop::CloseAskedTwice, nullptr, insertBegun());
    expectAskedWhileItRan(seen);
    expectNothingLeft();
    EXPECT_EQ(storedRows(watcher, QStringLiteral("item")), before);
}

// File > Quit while a statement runs: the question comes while the main
// window and the statement are still there, and No keeps both; Yes stops
// the statement, and the program ends once it has stopped, leaving the
// table as it was and the engine running nothing of ours.
TEST_P(CommandCancel, QuitWhileAStatementRunsAsksFirstThenStopsIt) {
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("item"));
    const Seen seen = runAndStop(longInsert(), Stop::QuitAskedTwice, nullptr, insertBegun());
    expectAskedWhileItRan(seen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u->window->isVisible(); }, 60000))
        << "the program ended";
    EXPECT_FALSE(frmSqlCommand::instance()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeStatements() == 0; }, 60000))
        << "the engine still runs the statement";
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(storedRows(watcher, QStringLiteral("item")), before);
}

// A statement that ends while the user is asked whether to close its window
// has done its work: Yes closes the window, and what it did is reported as
// for any run (here the row it added), never dropped without a word.
TEST_P(CommandCancel, AStatementThatEndsWhileTheCloseIsAskedIsReported) {
    const QString slowInsert =
        is("PostgreSQL") ? QStringLiteral("INSERT INTO item SELECT 100, 'late' FROM pg_sleep(1)")
        : is("MariaDB")
            ? QStringLiteral("INSERT INTO item SELECT 100, 'late' FROM (SELECT SLEEP(1)) s")
            : QStringLiteral("INSERT INTO item (id, name) WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                             "ALL SELECT i + 1 FROM n WHERE i < 3000000) SELECT 100, 'late' FROM "
                             "n WHERE i = 3000000");
    bool endedMeanwhile = false;
    testsupport::MessageBoxSeen reported;
    u->user.answerMessage(forms::vbOK, testsupport::readMessageBox(reported));
    u->select(u->table(QStringLiteral("item")));
    whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        ASSERT_TRUE(makeActive(w));
        typeCommand(w, slowInsert);
        QTimer watch;
        watch.setInterval(20);
        bool closed = false;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (closed || !w.running())
                return;
            closed = true;
            forms::ScriptedAnswerer answers;
            answers.answerMessage(forms::vbYes, [&](const forms::Prompt &) {
                // The statement ends on the engine while the question waits.
                endedMeanwhile = QTest::qWaitFor(
                    [&] {
                        return firstColumn(watcher, QStringLiteral("SELECT count(*) FROM item"))
                                   .value(0) == QStringLiteral("4");
                    },
                    60000);
            });
            w.close();
        });
        watch.start();
        QTest::keyClick(w.txtSql(), Qt::Key_F5);
        watch.stop();
        EXPECT_TRUE(closed);
        EXPECT_FALSE(w.isVisible());
    });
    QToolButton *button = testsupport::toolButton(u->window, QStringLiteral("TOpenCommand"));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(endedMeanwhile);
    EXPECT_EQ(u->user.remaining(), 0u) << "what the statement did was reported";
    EXPECT_EQ(reported.text, QStringLiteral("Command executed: 1 row affected"));
    EXPECT_FALSE(frmSqlCommand::instance()->isVisible());
    EXPECT_EQ(firstColumn(watcher, QStringLiteral("SELECT name FROM item WHERE id = 100")),
              QStringList{QStringLiteral("late")});
}

INSTANTIATE_TEST_SUITE_P(Engines, CommandCancel, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
