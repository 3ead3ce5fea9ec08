// A user acting while work runs on a connection, in random sequences drawn
// from a seed, on each engine: while a slow statement of the SQL window, a
// slow filtered open of a table window, its Refresh or a record copy into a
// new table of the same connection runs, the user does whatever comes to
// mind from the window's thread (Escape, or the copy's Stop, at any moment,
// also before the work's thread has started; File > Close of the
// connection; Refresh, scrolling and saving an edit in another table window
// of the connection; opening another table from the tree; closing the
// working window; Quit). Meanwhile work of a second connection (a slow
// view of a database file opened beside) may run, and on a server another
// session may hold the row being saved for a while. Nothing may crash or
// hang (a watchdog thread ends a sequence that does not end, printing its
// seed), the window's thread never stands still for a second, and every
// table holds afterwards what it held before the work or what the work
// makes of it, never anything else.
//
// The same sequences on the spare servers (BusyUserStalledServer) stop the
// server (kill -STOP) at a random point and continue it a moment later:
// the program gives the connection up, says so, and the next sequence runs
// on a connection made anew.
//
// By default a few fixed seeds run (each printed, so that a failure can be
// run again); by hand, many random sequences (beyond the five minutes a
// test may take by default):
//   ROK_TEST_TIMEOUT=7200 CORVANE_SEEDED_RUNS=200 scripts/servers.sh
//       build/bin/tests_tessary --gtest_filter='*/BusyUser*.*'
// and one sequence again with CORVANE_SEEDED_SEED=<seed> (and the engine's
// suite, e.g. --gtest_filter='MariaDB/BusyUser.*').
#include "platform/forms/promptservice.h"
#include "platform/forms/screen.h"
#include "tessary/designer/export/frmexport.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/stallwatch.h"
#include "tests/support/stoppedserver.h"
#include "tests/tessary/designer/copysteps.h"
#include "tests/tessary/designer/designeruser.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/busyusersteps.h"
#include "tests/tessary/shell/copywindowsteps.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace {

using namespace tablewindowtest;
using namespace busyusertest;
using tessary::frmExport;
using tessary::frmSqlCommand;
using tessary::frmTab;

// What runs while the user acts.
enum class BusyWork { Statement, FilteredOpen, Refresh, RecordCopy, Count };
const char *workName(BusyWork w) {
    switch (w) {
    case BusyWork::Statement:
        return "slow statement of the SQL window";
    case BusyWork::FilteredOpen:
        return "slow filtered open";
    case BusyWork::Refresh:
        return "Refresh of the filtered table";
    case BusyWork::RecordCopy:
        return "record copy into a new table";
    default:
        return "?";
    }
}

// What the user does meanwhile.
enum class UserAct {
    Escape,
    FileClose,
    Quit,
    RefreshOther,
    OpenAnother,
    ScrollOther,
    SaveEdit,
    CloseWindow,
    Count,
    // Drawn apart from the others (after them), so that the steps of a seed
    // drawn before they came stay what they were.
    OtherConnectionWork, // a slow view of the second connection opened
    HoldRow,             // another session holds the first row of other
    ReleaseRow,
    StopServer, // the spare server stops answering (kill -STOP)
    ContinueServer,
    // The record copy as a bystander: one of its steps (CopyStep) while
    // another window's work runs on the connection.
    CopyBystander,
};
const char *actName(UserAct a) {
    switch (a) {
    case UserAct::Escape:
        return "Escape";
    case UserAct::FileClose:
        return "File > Close";
    case UserAct::Quit:
        return "Quit";
    case UserAct::RefreshOther:
        return "Refresh of another window";
    case UserAct::OpenAnother:
        return "opening another table";
    case UserAct::ScrollOther:
        return "scrolling another window";
    case UserAct::SaveEdit:
        return "saving an edit";
    case UserAct::CloseWindow:
        return "closing the working window";
    case UserAct::OtherConnectionWork:
        return "opening a slow view of the second connection";
    case UserAct::HoldRow:
        return "another session holding the row to be saved";
    case UserAct::ReleaseRow:
        return "the row let go";
    case UserAct::StopServer:
        return "the server stopped";
    case UserAct::ContinueServer:
        return "the server continued";
    case UserAct::CopyBystander:
        return "the record copy's step";
    default:
        return "?";
    }
}

// The record copy's steps, in the order of copysteps::CopyAct.
enum class CopyStep { Stop, Commit, Rollback, Pause, Resume, Escape, Count };
const char *copyStepName(int step) {
    static const char *const names[] = {"Stop", "Commit", "Rollback", "Pause", "Resume", "Escape"};
    return step >= 0 && step < int(CopyStep::Count) ? names[step] : "?";
}

struct UserStep {
    UserAct act;
    int tick;       // of a 10 ms timer from the start of the work; 0: before it starts
    int detail = 0; // the CopyStep of a CopyBystander
};

struct UserSequence {
    unsigned seed = 0;
    BusyWork work = BusyWork::Statement;
    std::vector<UserStep> steps;
    // Once the steps are done, Escape stops the work; otherwise it runs to
    // its end.
    bool escapeAtEnd = false;
    std::string describe() const {
        std::string text = "seed " + std::to_string(seed) + ": " + workName(work) + ";";
        for (const UserStep &s : steps)
            text += std::string(" ") + actName(s.act) +
                    (s.act == UserAct::CopyBystander ? std::string(" ") + copyStepName(s.detail)
                                                     : std::string()) +
                    " at " + std::to_string(s.tick * 10) + " ms;";
        if (escapeAtEnd)
            text += " then Escape;";
        return text;
    }
};

UserSequence draw(unsigned seed, bool stopping = false) {
    std::mt19937 random(seed);
    UserSequence s;
    s.seed = seed;
    s.work = BusyWork(std::uniform_int_distribution<int>(0, int(BusyWork::RecordCopy) - 1)(random));
    const int count = std::uniform_int_distribution<int>(1, 4)(random);
    for (int i = 0; i < count; ++i) {
        UserAct act =
            UserAct(std::uniform_int_distribution<int>(0, int(UserAct::Count) - 1)(random));
        // Now and then before the work's thread has started.
        const int tick = std::uniform_int_distribution<int>(0, 5)(random) == 0
                             ? 0
                             : std::uniform_int_distribution<int>(1, 120)(random);
        s.steps.push_back({act, tick});
    }
    // Drawn last: the steps of a seed stay what they were.
    s.escapeAtEnd = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    if (std::uniform_int_distribution<int>(0, 3)(random) == 0)
        s.work = BusyWork::RecordCopy;
    // The other connection's work, a held row (with the save that meets it)
    // and the stopped server, drawn after the rest.
    std::uniform_int_distribution<int> anyTick(1, 120);
    if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
        s.steps.push_back({UserAct::OtherConnectionWork, anyTick(random)});
    if (std::uniform_int_distribution<int>(0, 2)(random) == 0) {
        const int held = anyTick(random);
        s.steps.push_back({UserAct::HoldRow, held});
        s.steps.push_back(
            {UserAct::SaveEdit, held + std::uniform_int_distribution<int>(1, 30)(random)});
        s.steps.push_back(
            {UserAct::ReleaseRow, held + std::uniform_int_distribution<int>(40, 250)(random)});
    }
    if (stopping) {
        const int stop = std::uniform_int_distribution<int>(1, 150)(random);
        s.steps.push_back({UserAct::StopServer, stop});
        s.steps.push_back(
            {UserAct::ContinueServer, stop + std::uniform_int_distribution<int>(30, 300)(random)});
    }
    // The record copy as a bystander: Stop, Commit, Rollback, Pause, Resume
    // or Escape (while its end is made) a moment after another window's
    // Refresh on the same connection started, so that the copy's step meets
    // that work. Over the whole copy, not only its start.
    if (s.work == BusyWork::RecordCopy && std::uniform_int_distribution<int>(0, 1)(random) == 0) {
        const int copySteps = std::uniform_int_distribution<int>(1, 3)(random);
        for (int i = 0; i < copySteps; ++i) {
            const int at = std::uniform_int_distribution<int>(1, 400)(random);
            const int step =
                std::uniform_int_distribution<int>(0, int(CopyStep::Count) - 1)(random);
            s.steps.push_back({UserAct::RefreshOther, at});
            s.steps.push_back({UserAct::CopyBystander,
                               at + std::uniform_int_distribution<int>(0, 3)(random), step});
        }
    }
    std::stable_sort(s.steps.begin(), s.steps.end(),
                     [](const UserStep &a, const UserStep &b) { return a.tick < b.tick; });
    return s;
}

class BusyUser : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        OPEN_ENGINE_OR_SKIP(db);
        QStringList many;
        for (int i = 1; i <= 300; ++i)
            many << QStringLiteral("(%1, 'n%1')").arg(i);
        for (const char *table : {"work", "other", "third"}) {
            db.execute(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, name VARCHAR(20))")
                           .arg(QLatin1String(table)));
            db.execute(QStringLiteral("INSERT INTO %1 VALUES ").arg(QLatin1String(table)) +
                       many.join(QLatin1Char(',')));
        }
        db.execute(QStringLiteral("CREATE TABLE dest (id INT PRIMARY KEY, name VARCHAR(20))"));
        // The record copy's source: long enough for the user to act while
        // its records go.
        db.execute(QStringLiteral("CREATE TABLE many (id INT PRIMARY KEY, name VARCHAR(20))"));
        // (Five digits crossed: a recursion of ten, which every engine
        // allows.)
        db.execute(
            QStringLiteral(
                "INSERT INTO many (id, name) WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT "
                "i + 1 FROM d WHERE i < 9) SELECT n, %1 FROM (SELECT 1 + a.i + 10 * b.i + 100 * "
                "c.i + 1000 * e.i + 10000 * f.i AS n FROM d a, d b, d c, d e, d f) k WHERE n <= "
                "%2")
                .arg(is("MariaDB") ? QStringLiteral("CONCAT('m', n)") : QStringLiteral("'m' || n"))
                .arg(copiedRows));
        db.execute(QStringLiteral("CREATE TABLE pace (n INT, s DOUBLE PRECISION)"));
        db.execute(QStringLiteral("INSERT INTO pace VALUES (1, 0)"));
        watcher = std::make_shared<ado::Connection>();
        watcher->Open(db.connectionString());
        if (!is("SQLite"))
            holder.emplace(db.connectionString());
    }
    void TearDown() override {
        serverMayGo();
        while (!machine.idle())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (stopper)
            stopper->resume();
        holder.reset();
        if (frmSqlCommand *w = frmSqlCommand::instance(); w && w->isVisible())
            w->hide();
        answersHolder.reset();
        u.reset();
    }
    bool is(const char *name) const {
        return QLatin1String(GetParam().name) == QLatin1String(name);
    }

    // The program on the test's database; again after File > Close or Quit.
    bool ready() {
        if (u && u->window->isVisible() && u->node(u->connection) &&
            db.connection->State() == ado::adStateOpen && !db.connection->IsLost() &&
            (secondConnection.isEmpty() || u->node(secondConnection)))
            return true;
        answersHolder.reset();
        u.reset();
        // A connection given up when its server stood still: the program
        // starts on one made anew, as the user would make it.
        if (db.connection->IsLost()) {
            db.connection = std::make_shared<ado::Connection>();
            db.connection->Open(db.connectionString());
        }
        if (db.connection->State() != ado::adStateOpen)
            db.connection->Open(db.connectionString());
        if (stopper)
            db.connection->setGiveUpAfter(GiveUpTime);
        u = std::make_unique<MainWindowUser>(db.connection);
        if (!u->window)
            return false;
        // Above the main window's scripted user: any question is answered.
        answersHolder.emplace();
        u->setBranchOf(GetParam().name, db.database());
        // The second connection: a database file with a view that takes a
        // moment to read.
        secondFile = u->program.path(QStringLiteral("second.db"));
        if (!QFile::exists(secondFile)) {
            const auto c = testsupport::openNewDatabase(secondFile);
            c->Execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
            c->Execute(QStringLiteral("INSERT INTO t VALUES (1, 'one'), (2, 'two')"));
            c->Execute(QStringLiteral("CREATE VIEW slow_v AS WITH RECURSIVE n(i) AS (SELECT 1 "
                                      "UNION ALL SELECT i + 1 FROM n WHERE i < 3000000) SELECT "
                                      "count(*) AS n FROM n"));
            c->Close();
        }
        u->window->OpenJet(secondFile, 0, false);
        const forms::NodePtr root = u->tree->Nodes().find(tessary::RootKey);
        secondConnection = root && root->Child() ? root->Child()->LastSibling()->Key() : QString();
        if (secondConnection == u->connection)
            secondConnection.clear();
        if (!secondConnection.isEmpty())
            u->expand(keyOf({secondConnection, QStringLiteral("Views")}));
        return true;
    }

    // The work below takes as long as the pace table says, per row: quick
    // while a sequence sets up, slow while the user acts.
    void setPace(bool slow) {
        watcher->Execute(slow ? QStringLiteral("UPDATE pace SET n = 100, s = 0.006")
                              : QStringLiteral("UPDATE pace SET n = 1, s = 0"));
    }
    // A statement that runs two seconds or so unless stopped, adding 300
    // rows. The slow part is worked out again for each row: one that names
    // no column of the row would be worked out once.
    QString slowInsert() const {
        if (is("PostgreSQL"))
            return QStringLiteral("INSERT INTO dest SELECT g, 'd' || g FROM generate_series(1, "
                                  "300) g WHERE pg_sleep((SELECT s FROM pace)) IS NOT NULL");
        if (is("MariaDB"))
            return QStringLiteral("INSERT INTO dest (id, name) WITH RECURSIVE r(i) AS (SELECT 1 "
                                  "UNION ALL SELECT i + 1 FROM r WHERE i < 300) SELECT i, "
                                  "CONCAT('d', i) FROM r WHERE SLEEP((SELECT s FROM pace)) = 0");
        return QStringLiteral("INSERT INTO dest (id, name) WITH RECURSIVE r(i) AS (SELECT 1 UNION "
                              "ALL SELECT i + 1 FROM r WHERE i < 300) SELECT i, 'd' || i FROM r "
                              "WHERE (SELECT count(*) FROM other a, other b, other c WHERE a.id <= "
                              "(SELECT n FROM pace) AND c.id <= 4 AND b.id >= r.i - r.i) >= 0");
    }
    // A filter of the work table that keeps every row, slowly.
    QString slowFilter() const {
        if (is("PostgreSQL"))
            return QStringLiteral("pg_sleep((SELECT s FROM pace)) IS NOT NULL");
        if (is("MariaDB"))
            return QStringLiteral("SLEEP((SELECT s FROM pace)) = 0");
        return QStringLiteral("(SELECT count(*) FROM other a, other b, other c WHERE a.id <= "
                              "(SELECT n FROM pace) AND c.id <= 4 AND b.id >= work.id - work.id) "
                              ">= 0");
    }

    // Every table as the engine holds it; the copy's new table as
    // "absent" when there is none.
    QMap<QString, QList<QStringList>> dump() {
        QMap<QString, QList<QStringList>> all;
        for (const char *table : {"work", "other", "third", "dest", "many"})
            all[QLatin1String(table)] = storedRows(watcher, QLatin1String(table));
        QList<QStringList> copied{{QStringLiteral("absent")}};
        vb::resumeNext([&] { copied = storedRows(watcher, copiedName()); });
        vb::Err().Clear();
        all[QStringLiteral("copied")] = copied;
        if (!secondFile.isEmpty()) {
            auto second = std::make_shared<ado::Connection>();
            second->Open(QStringLiteral("Provider=SQLite;Data Source=") + secondFile);
            all[QStringLiteral("second.t")] = storedRows(second, QStringLiteral("t"));
            second->Close();
        }
        return all;
    }
    // The record copy's new table, one for each sequence.
    QString copiedName() const { return QStringLiteral("copied%1").arg(sequence.seed); }
    static constexpr int copiedRows = 30000;

    frmExport *copyWindow() const { return frmExport::instance(false); }
    // The copy's records are on their way, or its commit or rollback.
    bool copyRuns() const { return !copysteps::idle(copyWindow()); }
    // A click lands on the window in front: the copy window comes there
    // first, as a click on its frame brings it.
    void pressCopyButton(const char *name) {
        frmExport *w = copyWindow();
        if (!w || !w->isVisible())
            return;
        bringToFront(w);
        w->raise();
        auto *button = w->findChild<QPushButton *>(QLatin1String(name));
        if (button && button->isVisible() && button->isEnabled())
            QTest::mouseClick(button, Qt::LeftButton);
    }

    QWidget *workingWindow() const {
        if (sequence.work == BusyWork::Statement)
            return frmSqlCommand::instance();
        if (sequence.work == BusyWork::RecordCopy)
            return copyWindow();
        return workWindow ? workWindow->frame() : nullptr;
    }

    void act(UserAct a, int detail = 0) {
        // What happens beside the program is no click of the user's.
        if (a == UserAct::ReleaseRow && holder)
            holder->release();
        if (a == UserAct::ContinueServer)
            serverMayGo();
        // After a Quit the user went on with, the program waits for the work
        // to stop, its main window disabled: nothing of it takes a click.
        if (quit || !u->window->isEnabled())
            return;
        switch (a) {
        case UserAct::Escape:
            // Where the work shows: the key reaches a window only while it is
            // the active one, as the user's would.
            // Bringing it there lets events run: it may be gone after.
            if (sequence.work == BusyWork::RecordCopy) {
                // The copy's way to stop: its Stop button (and No to leaving
                // the copy window).
                pressCopyButton("optStop");
            } else if (sequence.work == BusyWork::Statement) {
                const QPointer<frmSqlCommand> w = frmSqlCommand::instance();
                if (!w || !w->isVisible())
                    return;
                (void)sqlwindowtest::makeActive(*w);
                if (w && w->isVisible())
                    QTest::keyClick(w, Qt::Key_Escape);
            } else {
                if (!workWindow || !workWindow->isVisible())
                    return;
                (void)sqlwindowtest::makeActive(*u->window);
                if (workWindow && workWindow->isVisible()) {
                    workWindow->showInFront();
                    if (QWidget *grid = gridOf(workWindow))
                        QTest::keyClick(grid, Qt::Key_Escape);
                }
            }
            break;
        case UserAct::FileClose:
            if (!u->node(u->connection))
                return;
            u->select(u->connection);
            testsupport::chooseMenu(u->window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
            closed = true;
            break;
        case UserAct::Quit:
            testsupport::chooseMenu(u->window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
            // Nothing left to ask about (the work had ended): the program
            // ends, as Quit does, and the user does nothing more. (The
            // answers: Cancel, but Yes to stopping the SQL window's
            // statement.)
            quit = !u->window->isVisible();
            break;
        case UserAct::RefreshOther:
            // A click lands on whatever window is in front: the other one
            // comes there first.
            if (otherWindow && otherWindow->isVisible()) {
                otherWindow->showInFront();
                QWidget *refresh =
                    otherWindow ? toolButtonOf(otherWindow, QStringLiteral("Refresh")) : nullptr;
                if (refresh && refresh->isVisible())
                    QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
            }
            break;
        case UserAct::OpenAnother: {
            const forms::NodePtr node = u->node(u->table(QStringLiteral("third")));
            if (node) {
                node->EnsureVisible();
                QTest::mouseDClick(u->tree->viewport(), Qt::LeftButton, {},
                                   u->tree->visualRect(node->index()).center());
            }
            break;
        }
        case UserAct::ScrollOther:
            if (otherWindow && gridOf(otherWindow)) {
                otherWindow->showInFront();
                if (QWidget *grid = otherWindow ? gridOf(otherWindow) : nullptr)
                    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
            }
            break;
        case UserAct::SaveEdit:
            if (otherWindow && gridOf(otherWindow) && otherWindow->isVisible()) {
                // The first row shown, wherever the window was scrolled to.
                editedIds << gridOf(otherWindow)->TextMatrix(1, 1);
                u->clickCell(otherWindow, 1, 2);
                if (QWidget *focus = QApplication::focusWidget())
                    QTest::keyClicks(focus, QStringLiteral("e"));
                u->press(Qt::Key_Down);
            }
            break;
        case UserAct::CloseWindow:
            if (QWidget *w = workingWindow(); w && w->isVisible())
                w->close();
            break;
        case UserAct::OtherConnectionWork:
            // Opened from the tree while the work of the first runs: it runs
            // beside it, and each ends in its own time.
            if (const forms::NodePtr node =
                    secondConnection.isEmpty()
                        ? nullptr
                        : u->node(keyOf({secondConnection, QStringLiteral("Views"),
                                         QStringLiteral("slow_v")}))) {
                node->EnsureVisible();
                QTest::mouseDClick(u->tree->viewport(), Qt::LeftButton, {},
                                   u->tree->visualRect(node->index()).center());
            }
            break;
        case UserAct::HoldRow:
            // The row the next save of other writes: the first shown.
            if (holder && otherWindow && gridOf(otherWindow))
                holder->hold(gridOf(otherWindow)->TextMatrix(1, 1));
            break;
        case UserAct::StopServer:
            // Continued at its step, or by the side thread itself a few
            // seconds on: a window that waited for the server on its thread
            // is then told by the stall, not by a hang.
            if (stopper) {
                {
                    std::lock_guard lock(pauseMutex);
                    serverGo = false;
                }
                machine.post([this] {
                    serverStopped = stopper->stop();
                    {
                        std::unique_lock lock(pauseMutex);
                        pauseEnds.wait_for(lock, std::chrono::seconds(4), [&] { return serverGo; });
                    }
                    stopper->resume();
                });
            }
            break;
        case UserAct::CopyBystander:
            copyAsBystander(detail);
            break;
        default:
            break;
        }
        QApplication::processEvents();
    }

    // Starts the work; returns once the call that ran it returned.
    void runWork() {
        switch (sequence.work) {
        case BusyWork::Statement: {
            u->select(u->table(QStringLiteral("dest")));
            // Outlives this call: a window never shown leaves the steps armed.
            const auto ran = std::make_shared<bool>(false);
            sqlwindowtest::whenShown(&frmSqlCommand::instance, [&, ran](frmSqlCommand &w) {
                (void)sqlwindowtest::makeActive(w);
                sqlwindowtest::typeCommand(w, slowInsert());
                starting();
                QTest::keyClick(w.txtSql(), Qt::Key_F5);
                // The key returns at once: the statement runs while the user
                // acts, until it has ended or the window has gone.
                const QPointer<frmSqlCommand> window(&w);
                (void)QTest::qWaitFor(
                    [&] { return !window || !window->isVisible() || !window->running(); }, 120000);
                if (!window)
                    return;
                // Whatever the run left, the window goes.
                if (w.isVisible() && !w.running()) {
                    AnyAnswer drop;
                    w.close();
                }
                if (w.isVisible())
                    w.hide();
                *ran = true;
            });
            // A statement that did not run (stopped, refused) brings the
            // window back with its error and the text: the user closes it.
            QTimer again;
            again.setInterval(10);
            QObject::connect(&again, &QTimer::timeout, [&] {
                frmSqlCommand *w = frmSqlCommand::instance();
                if (!*ran || !w || !w->isVisible() || w->running())
                    return;
                AnyAnswer drop;
                w->close();
            });
            again.start();
            if (QToolButton *button =
                    testsupport::toolButton(u->window, QStringLiteral("TOpenCommand")))
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            break;
        }
        case BusyWork::FilteredOpen: {
            QWidget *filter = toolButtonOf(workWindow, QStringLiteral("Filter"));
            if (!filter)
                return;
            workWindow->showInFront();
            answers().filterToType = slowFilter();
            answers().beforeOk = [this] { starting(); };
            QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
            break;
        }
        case BusyWork::Refresh: {
            QWidget *refresh = toolButtonOf(workWindow, QStringLiteral("Refresh"));
            if (!refresh)
                return;
            workWindow->showInFront();
            starting();
            QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
            break;
        }
        case BusyWork::RecordCopy: {
            // Table > Export of the window on many, into a new table at the
            // same place, which the designer creates.
            workWindow->showInFront();
            QApplication::processEvents();
            testsupport::chooseMenu(u->window,
                                    {QStringLiteral("mnuTable"), QStringLiteral("mnuTExport")});
            ASSERT_TRUE(QTest::qWaitFor([&] { return copyWindow() && copyWindow()->isVisible(); }));
            u->click(u->branch);
            copywindowtest::typeTableName(copyWindow(), copiedName());
            pressCopyButton("optStart");
            tessary::frmStruct *designer = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return (designer = designertest::shownDesigner(u->window)) != nullptr; }));
            auto *ok = designer->findChild<QPushButton *>(QStringLiteral("cmdCreateTable"));
            ASSERT_TRUE(ok);
            starting();
            QTest::mouseClick(ok, Qt::LeftButton);
            break;
        }
        default:
            break;
        }
    }

    // Nothing runs on any connection of ours any more.
    bool idle() {
        for (const ado::ConnectionPtr &c : tessary::gConnections())
            if (c && c->runsInBackground())
                return false;
        return !db.connection->runsInBackground() && !copyRuns() &&
               (!frmSqlCommand::instance() || !frmSqlCommand::instance()->running());
    }
    void serverMayGo() {
        {
            std::lock_guard lock(pauseMutex);
            serverGo = true;
        }
        pauseEnds.notify_all();
    }
    // The record copy's step while other work runs on its connection: the
    // real button (or Escape), when the copy's state offers it; it returns
    // at once whatever runs.
    void copyAsBystander(int step) {
        (void)copysteps::act(copysteps::copyWindow(), copysteps::CopyAct(step));
    }

    void runSequence(unsigned seed, SequenceWatchdog &watchdog) {
        sequence = draw(seed, stopper.has_value());
        const bool failedBefore = HasFailure();
        SCOPED_TRACE(sequence.describe());
        std::fprintf(stderr, "sequence %s\n", sequence.describe().c_str());
        watchdog.start(sequence.describe());
        ASSERT_TRUE(ready());
        watcher->Execute(QStringLiteral("DELETE FROM dest"));
        setPace(false);
        closed = false;
        quit = false;
        editedIds.clear();
        started = false;
        workWindow =
            u->open(u->table(sequence.work == BusyWork::RecordCopy ? QStringLiteral("many")
                                                                   : QStringLiteral("work")));
        otherWindow = u->open(u->table(QStringLiteral("other")));
        ASSERT_TRUE(workWindow && otherWindow);
        if (sequence.work == BusyWork::Refresh) {
            // The filter in effect first: its Refresh is the work.
            answers().filterToType = slowFilter();
            QWidget *filter = toolButtonOf(workWindow, QStringLiteral("Filter"));
            ASSERT_TRUE(filter);
            workWindow->showInFront();
            QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 60000));
            // The open's job has ended, but the table still reads the rest
            // of its records on the window's thread, and on a file database
            // that read holds the file until it ends: the test's own write
            // below, made on this thread, would wait for it in vain.
            MainWindowUser::settle(workWindow);
        }
        setPace(true);
        const QMap<QString, QList<QStringList>> before = dump();
        QList<QStringList> inserted;
        for (int i = 1; i <= 300; ++i)
            inserted << QStringList{QString::number(i), QStringLiteral("d%1").arg(i)};

        // Escape pressed as the work starts, before its thread may have
        // reached the engine: the key waits in the queue. Anything else
        // right after.
        earlyEscapes = 0;
        std::vector<UserStep> steps;
        for (const UserStep &step : sequence.steps) {
            if (step.tick == 0 && step.act == UserAct::Escape)
                ++earlyEscapes;
            else
                steps.push_back({step.act, std::max(step.tick, 1), step.detail});
        }
        std::size_t next = 0;
        int tick = 0;
        bool escapedAtEnd = false;
        QTimer clock;
        clock.setInterval(10);
        QObject::connect(&clock, &QTimer::timeout, [&] {
            if (!started)
                return;
            ++tick;
            while (next < steps.size() && steps[next].tick <= tick) {
                const UserStep step = steps[next++];
                act(step.act, step.detail);
            }
            if (next < steps.size() || !sequence.escapeAtEnd || escapedAtEnd || idle())
                return;
            escapedAtEnd = true;
            act(UserAct::Escape);
        });
        serverStopped = false;
        testsupport::StallWatch stall;
        StallStacks stacks;
        stall.start();
        clock.start();
        runWork();
        // The rest of the steps (the work's call returns once it has ended,
        // or before it started); the held row and the server let go at the
        // latest then; then everything settles.
        (void)QTest::qWaitFor([&] { return next >= steps.size(); }, 60000);
        act(UserAct::ReleaseRow);
        act(UserAct::ContinueServer);
        (void)QTest::qWaitFor([&] { return idle() && machine.idle(); }, 60000);
        clock.stop();
        stall.stop();
        stacks.stop();
        EXPECT_TRUE(idle()) << "work still runs";
        EXPECT_LT(stall.longest(), StallBound) << "the window's thread stood still";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !holder || holder->idle(); }, 60000))
            << "the other session still holds the row";
        // A Quit that went on (the SQL window's question answered Yes) ends
        // the program once the statement has stopped.
        if (u->window->isVisible() && !u->window->isEnabled()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !u->window->isVisible(); }, 15000))
                << "the program neither ended nor came back after Quit";
        }
        quit = quit || !u->window->isVisible();
        if (frmSqlCommand *w = frmSqlCommand::instance(); w && w->isVisible()) {
            AnyAnswer drop;
            w->close();
        }
        // The copy ends as the user ends it: Commit once its records are
        // sent, Stop (its rollback) where it waits; then its window goes.
        if (frmExport *w = copyWindow(); w && w->isVisible() && !quit) {
            AnyAnswer ending;
            if (w->state() == frmExport::Transferred)
                pressCopyButton("optStart");
            else if (w->state() >= frmExport::Running)
                pressCopyButton("optStop");
            EXPECT_TRUE(copysteps::waitAtRest()) << "the copy's end was not made";
            if (copyWindow()) {
                EXPECT_LT(copyWindow()->state(), frmExport::Running) << "the copy did not end";
                copyWindow()->close();
            }
        }
        // The user closes the windows of the sequence and keeps an edit
        // that the busy connection refused to save before.
        {
            AnyAnswer closing;
            closing.saveEdits = true;
            for (QMdiSubWindow *w : u->window->mdiArea()->subWindowList())
                w->close();
            EXPECT_TRUE(QTest::qWaitFor([&] { return u->shownWindows().isEmpty(); }, 10000))
                << "a window stays open after "
                << closing.said.join(QStringLiteral(" | ")).toStdString();
        }
        QApplication::processEvents();
        // A save the sequence started has ended (the window no longer says
        // it saves).
        testsupport::untilTablesSaved();
        // The program stays usable: the connection answers, or was closed.
        if (!closed && !quit && db.connection->State() == ado::adStateOpen &&
            !db.connection->IsLost()) {
            EXPECT_EQ(firstValue(QStringLiteral("SELECT count(*) FROM work")),
                      QStringLiteral("300"));
        }
        const QMap<QString, QList<QStringList>> now = dump();
        for (auto it = before.begin(); it != before.end(); ++it) {
            const QList<QStringList> &seen = now.value(it.key());
            bool allowed = seen == it.value();
            if (it.key() == QLatin1String("dest"))
                allowed = allowed || seen == inserted;
            // None, or made and left empty by a copy stopped, or every row.
            if (it.key() == QLatin1String("copied"))
                allowed = allowed || seen.isEmpty() || seen == before.value(QStringLiteral("many"));
            if (it.key() == QLatin1String("other"))
                allowed = allowed || editsOnly(it.value(), seen);
            EXPECT_TRUE(allowed) << it.key().toStdString() << " holds rows neither before nor "
                                 << "after the work (" << seen.size() << " rows)";
        }
        // Edits of the other table go back for the next sequence.
        const QList<QStringList> &otherBefore = before.value(QStringLiteral("other"));
        const QList<QStringList> &otherNow = now.value(QStringLiteral("other"));
        for (qsizetype i = 0; i < otherBefore.size() && i < otherNow.size(); ++i)
            if (otherNow[i] != otherBefore[i])
                watcher->Execute(QStringLiteral("UPDATE other SET name = 'n%1' WHERE id = %1")
                                     .arg(otherBefore[i][0].toInt()));
        workWindow = nullptr;
        otherWindow = nullptr;
        if (now.value(QStringLiteral("copied")) != QList<QStringList>{{QStringLiteral("absent")}})
            watcher->Execute(QStringLiteral("DROP TABLE ") + copiedName());
        watchdog.stop();
        if (HasFailure() && !failedBefore)
            std::fprintf(stderr, "FAILED %s\n", sequence.describe().c_str());
    }

    // The rows of other as before but for what the user typed: a letter
    // after the name of a record typed into, or in its place where the click
    // selected the cell's text, once for each time.
    bool editsOnly(const QList<QStringList> &before, const QList<QStringList> &seen) const {
        if (seen.size() != before.size())
            return false;
        for (qsizetype i = 0; i < seen.size(); ++i) {
            if (seen[i] == before[i])
                continue;
            const QString id = before[i].value(0);
            const qsizetype times = editedIds.count(id);
            const QString name = seen[i].value(1);
            QString typed =
                name.startsWith(before[i].value(1)) ? name.mid(before[i].value(1).size()) : name;
            if (seen[i].value(0) != id || times == 0 || typed.isEmpty() || typed.size() > times ||
                typed.count(QLatin1Char('e')) != typed.size())
                return false;
        }
        return true;
    }

    QString firstValue(const QString &sql) {
        QString value;
        vb::resumeNext([&] {
            const ado::RecordsetPtr rs = db.connection->Execute(sql);
            value = vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value());
        });
        vb::Err().Clear();
        return value;
    }

    enginetest::EngineConnection db{GetParam()};
    ado::ConnectionPtr watcher;
    std::unique_ptr<MainWindowUser> u;
    std::optional<AnyAnswer> answersHolder;
    AnyAnswer &answers() { return *answersHolder; }
    UserSequence sequence;
    QPointer<frmTab> workWindow;
    QPointer<frmTab> otherWindow;
    bool closed = false;
    bool quit = false;     // the program ended at Quit
    QStringList editedIds; // of the records of other the user typed into
    bool started = false;
    int earlyEscapes = 0;
    // The second connection's node and file.
    QString secondConnection;
    QString secondFile;
    // Another session of the server (none on SQLite).
    std::optional<RowHolder> holder;
    // The spare server that stops (BusyUserStalledServer only), and the
    // thread that stops and continues it.
    std::optional<testsupport::StoppedServer> stopper;
    std::mutex pauseMutex;
    std::condition_variable pauseEnds;
    bool serverGo = false;
    SideWork machine; // after what its work uses: it goes first
    std::atomic<bool> serverStopped{false};
    static constexpr qint64 StallBound = 1000;
    // How long the program waits for a server that stands still before it
    // gives the connection up (its own is some seconds).
    static constexpr int GiveUpTime = 1000;

    // Just before the click or key that starts the work.
    void starting() {
        started = true;
        for (int i = 0; i < earlyEscapes; ++i)
            QTimer::singleShot(0, [this] { act(UserAct::Escape); });
        earlyEscapes = 0;
    }

    // The short run: the first seeds that give each kind of work as often
    // as asked, the same on every run, and the seeds given; by hand, as many
    // random sequences as CORVANE_SEEDED_RUNS says.
    void runAll(std::vector<unsigned> seeds, int eachWork) {
        const int runs = qEnvironmentVariableIntValue("CORVANE_SEEDED_RUNS");
        SequenceWatchdog watchdog(std::chrono::seconds(120));
        if (qEnvironmentVariableIsSet("CORVANE_SEEDED_SEED")) {
            runSequence(unsigned(qEnvironmentVariable("CORVANE_SEEDED_SEED").toULong()), watchdog);
            return;
        }
        if (runs <= 0) {
            const std::size_t given = seeds.size();
            int drawn[int(BusyWork::Count)] = {};
            for (unsigned seed = 1;
                 seeds.size() < given + std::size_t(eachWork) * std::size_t(BusyWork::Count);
                 ++seed) {
                const BusyWork work = draw(seed).work;
                if (drawn[int(work)] < eachWork) {
                    ++drawn[int(work)];
                    seeds.push_back(seed);
                }
            }
            for (std::size_t i = 0; i < seeds.size() && !HasFatalFailure(); ++i)
                runSequence(seeds[i], watchdog);
            return;
        }
        std::random_device device;
        const unsigned first = qEnvironmentVariableIsSet("CORVANE_SEEDED_FIRST")
                                   ? unsigned(qEnvironmentVariableIntValue("CORVANE_SEEDED_FIRST"))
                                   : device();
        int failed = 0;
        for (int i = 0; i < runs && !HasFatalFailure(); ++i) {
            const bool before = HasFailure();
            runSequence(first + unsigned(i), watchdog);
            failed += HasFailure() && !before ? 1 : 0;
        }
        std::fprintf(stderr, "%d sequences from seed %u: %d failed\n", runs, first, failed);
    }
};

TEST_P(BusyUser, RandomActionsWhileWorkRunsNeitherCrashNorHangNorChangeData) {
    // Seeds that once found a fault first.
    runAll({117, 313}, 2);
}

// The same on a spare server that stops answering at a random point of
// each sequence, and is continued a moment later.
class BusyUserStalledServer : public BusyUser {
protected:
    void SetUp() override {
        stopper.emplace(QString::fromLatin1(is("PostgreSQL") ? "pg-spare" : "mariadb-spare"));
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_SERVERS_DIR"))
            GTEST_SKIP() << "no spare servers; run under scripts/servers.sh";
        BusyUser::SetUp();
    }
};

TEST_P(BusyUserStalledServer, AServerThatStopsAnsweringNeitherHangsTheProgramNorChangesData) {
    // Seeds that once found a fault first: 1018 closes a window holding an
    // edit whose connection was given up meanwhile; 2273 stops a record copy
    // whose statements go once its connection was given up.
    runAll({1018, 2273}, 1);
}

// A suite for each engine, so that they run beside each other.
INSTANTIATE_TEST_SUITE_P(SQLite, BusyUser, testing::Values(enginetest::engines[0]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, BusyUser, testing::Values(enginetest::engines[1]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(MariaDB, BusyUser, testing::Values(enginetest::engines[2]),
                         enginetest::engineName);

const enginetest::Engine spareEngines[] = {
    {"PostgreSQL", "CORVANE_TEST_PG_SPARE_DSN"},
    {"MariaDB", "CORVANE_TEST_MARIADB_SPARE_DSN"},
};
INSTANTIATE_TEST_SUITE_P(Spares, BusyUserStalledServer, testing::ValuesIn(spareEngines),
                         enginetest::engineName);

} // namespace
