// What waiting costs the window's thread: a slow SQLite statement runs on
// the work's thread while the window's thread waits in its event loop.
//
//   bench_wait_cpu [rows]
//
// rows: the length of a counting statement (20000000 by default, about two
// seconds). Prints, for each way of waiting, the window's thread's CPU time
// beside the wall time of the wait (a ratio near 0: waiting costs nothing):
//  - baseline: a bare QEventLoop waiting for a std::thread that runs the
//    statement on its own SQLite connection;
//  - Connection::runInBackground running the statement;
//  - a keyset Recordset opened with adAsyncExecute | adAsyncFetch over the
//    statement (a background open);
// and, in the program's main window on the same file, as a user meets them:
//  - the statement typed into the SQL command window (Table > Open
//    Command/SQL) and run with F5, from the key until the window no longer
//    runs it ("Executing..." gone from its status bar);
//  - a view of the statement opened with a double click on its node in the
//    tree, from the double click until the tree has opened it (the table
//    window shows at once and the open runs in the background).
// Then the window's thread's longest stall (the widest gap between two ticks
// of a 5 ms timer) while jobs of the data layer wait, goal under 50 ms each:
//  - a save (Recordset::UpdateJob) against a row another session holds, on
//    PostgreSQL and MariaDB, stopped with a cancel after half a second;
//  - a cancel of a statement of a spare server that was stopped (kill -STOP
//    of its processes), until the job is given up;
//  - two connections' jobs at once (two SQLite files counting).
// And the same stall in the program's windows:
//  - the SQL window's statement on a spare server whose processes are then
//    stopped, Escape pressed in the window, until the window says that the
//    server does not answer;
//  - the SQL window's statement on one file while a view of a second file is
//    opened from the tree, until both show their rows.
// The server lines run under scripts/servers.sh and are left out elsewhere.
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

#include "bench/benchprogram.h"
#include "bench/benchtable.h"
#include "bench/programwindows.h"
#include "tessary/model/connection/maketree.h"
#include "tests/support/stoppedserver.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace {

using bench::msSince;
using bench::threadCpuMs;

struct Wait {
    double wall = 0;
    double cpu = 0;
    double ratio() const { return wall > 0 ? cpu / wall : 0; }
};

// The wall clock and the window's thread's CPU time, read on that thread.
class Clocks {
public:
    void start() {
        m_cpu = threadCpuMs();
        m_wall.start();
    }
    Wait stop() const { return {msSince(m_wall), threadCpuMs() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

template <class F> Wait measure(F f) {
    Clocks clocks;
    clocks.start();
    f();
    return clocks.stop();
}

void print(const char *what, const Wait &w, const Wait &base) {
    std::printf("%-44s wall %8.0f ms, window's thread CPU %7.1f ms, CPU/wall %.3f "
                "(baseline %.3f)\n",
                what, w.wall, w.cpu, w.ratio(), base.ratio());
}

// The value of the first field of the record a table window shows; -1
// without one.
long long shownValue(tessary::frmTab *tab) {
    const ado::RecordsetPtr rs = tab ? bench::recordsetOf(tab) : nullptr;
    if (!rs || rs->State() != ado::adStateOpen)
        return -1;
    try {
        return static_cast<long long>(
            vb::CDbl(rs->Fields()->Item(vb::Variant(std::int32_t(0)))->Value()));
    } catch (...) {
        return -1;
    }
}

// The statement typed into the SQL command window and run with F5: from the
// key until the window no longer runs it. It shows that it runs in its
// status bar, which is cleared once it has run. The result's table window
// is closed after; shown: the value it showed.
Wait fromCommandWindow(bench::ProgramWindows &program, const QString &sql, long long &shown) {
    tessary::frmSqlCommand *window = tessary::frmSqlCommand::instance();
    Clocks clocks;
    bool started = false;
    bool ran = false;
    bool ended = false;
    Wait wait;
    const QMetaObject::Connection watch = QObject::connect(
        window->StatusBar1(), &QStatusBar::messageChanged, [&](const QString &text) {
            if (!started || ended)
                return;
            if (window->running()) {
                ran = true;
            } else if (ran && text.isEmpty()) {
                wait = clocks.stop();
                ended = true;
            }
        });
    program.runFromCommandWindow(sql, [&] {
        started = true;
        clocks.start();
    });
    QObject::disconnect(watch);
    if (!ended)
        std::fprintf(stderr, "the command window did not run the statement\n");
    tessary::frmTab *tab = bench::shownTableWindow();
    shown = ended ? shownValue(tab) : -1;
    bench::ProgramWindows::close(tab);
    return wait;
}

// Turns the event loop until done holds (at most two minutes), asking every
// 10 ms and sleeping meanwhile: the window's thread's CPU time is the
// program's own.
bool sleepUntil(const std::function<bool()> &done) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

// A double click on a view's node in the tree: from the double click until
// its table window has read the view. The window shows at once and its open
// runs as a job, the event loop going on meanwhile. Its table window is
// closed after; shown: the value it showed.
Wait fromTree(bench::ProgramWindows &program, const QString &key, long long &shown) {
    Clocks clocks;
    program.openFromTree(key, [&] { clocks.start(); });
    // The window is looked for once it shows, and then only asked.
    QPointer<tessary::frmTab> opened;
    const bool ended = sleepUntil([&] {
        if (!opened)
            opened = bench::shownTableWindow();
        const ado::RecordsetPtr rs = opened ? bench::recordsetOf(opened) : nullptr;
        return rs && !bench::refreshingOf(opened) && rs->State() == ado::adStateOpen;
    });
    const Wait wait = clocks.stop();
    tessary::frmTab *tab = bench::shownTableWindow();
    shown = ended ? shownValue(tab) : -1;
    bench::ProgramWindows::close(tab);
    return wait;
}

// Turns the event loop until done holds (at most two minutes).
bool loopUntil(const std::function<bool()> &done) {
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// Turns the event loop for the given milliseconds.
void loopFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

constexpr double StallGoal = 50; // milliseconds

struct Stalls {
    bool allMet = true;
    void print(const char *what, double longest, const QString &note = {}) {
        const bool met = longest >= 0 && longest < StallGoal;
        allMet = allMet && met;
        std::printf("%-44s longest stall %7.1f ms (goal %.0f ms): %s%s\n", what, longest, StallGoal,
                    met ? "met" : "missed",
                    note.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + note + u')'));
    }
};

ado::ConnectionPtr openOdbc(const char *variable) {
    const QString odbc = qEnvironmentVariable(variable);
    if (odbc.isEmpty())
        return nullptr;
    auto c = std::make_shared<ado::Connection>();
    c->Open(QStringLiteral("Provider=MSDASQL;") + odbc);
    return c;
}

// A save against a row another session holds: the save waits, the window's
// thread turns; Escape after half a second ends the wait. -1 when it did not
// go so.
double saveAgainstAHeldRow(const char *variable) {
    const ado::ConnectionPtr c = openOdbc(variable);
    const ado::ConnectionPtr holder = openOdbc(variable);
    if (!c || !holder)
        return -2;
    vb::resumeNext([&] { c->Execute(QStringLiteral("DROP TABLE bench_held")); });
    c->Execute(QStringLiteral("CREATE TABLE bench_held (id INTEGER PRIMARY KEY, n INTEGER)"));
    c->Execute(QStringLiteral("INSERT INTO bench_held VALUES (1, 0)"));
    const ado::RecordsetPtr rs = ado::Recordset::create();
    rs->Open(QStringLiteral("SELECT id, n FROM bench_held"), vb::Variant(c), ado::adOpenKeyset,
             ado::adLockOptimistic);
    holder->BeginTrans();
    holder->Execute(QStringLiteral("UPDATE bench_held SET n = 1 WHERE id = 1"));
    rs->Fields()->Item(QStringLiteral("n"))->setValue(vb::Variant(std::int32_t(2)));
    bench::StallWatch stall;
    stall.start();
    bool ended = false;
    std::int32_t number = 0;
    const ado::JobPtr job = rs->UpdateJob([&](std::exception_ptr e) {
        ended = true;
        try {
            if (e)
                std::rethrow_exception(e);
        } catch (const vb::VbError &error) {
            number = error.number();
        }
    });
    loopFor(500);
    const bool waited = !ended;
    job->cancel();
    loopUntil([&] { return ended; });
    const double longest = stall.finish();
    holder->RollbackTrans();
    vb::resumeNext([&] { rs->CancelUpdate(); });
    rs->Close();
    vb::resumeNext([&] { c->Execute(QStringLiteral("DROP TABLE bench_held")); });
    return waited && number == ado::adErrOperationCancelled ? longest : -1;
}

// A statement of a spare server whose processes are then stopped: Escape,
// and the job given up a second later. -1 when it did not go so.
double cancelOnAStoppedServer(const char *variable, const QString &server, const QString &sql) {
    const ado::ConnectionPtr c = openOdbc(variable);
    if (!c || qEnvironmentVariableIsEmpty("CORVANE_TEST_SERVERS_DIR"))
        return -2;
    c->setGiveUpAfter(1000);
    bool ended = false;
    QString said;
    const ado::JobPtr job = c->ExecuteJob(sql, {}, [&](std::exception_ptr e, ado::RecordsetPtr) {
        ended = true;
        try {
            if (e)
                std::rethrow_exception(e);
        } catch (const vb::VbError &error) {
            said = error.description();
        }
    });
    // The statement has reached the server once it sleeps there.
    loopFor(300);
    testsupport::StoppedServer stopped(server);
    if (ended || !stopped.stop())
        return -1;
    bench::StallWatch stall;
    stall.start();
    job->cancel();
    loopUntil([&] { return ended; });
    const double longest = stall.finish();
    c->Close();
    stopped.resume();
    ado::waitForEngineThreads(std::chrono::seconds(60));
    return said == ado::Connection::givenUpText() ? longest : -1;
}

// Two connections' jobs at once, each counting on a SQLite file of its own.
double twoConnectionsAtOnce(const QString &folder, const QString &sql, QString &ends) {
    ado::ConnectionPtr c[2];
    for (int i = 0; i < 2; ++i) {
        const QString file = folder + QStringLiteral("/both%1.sqlite").arg(i);
        bench::makeTable(file, 10);
        c[i] = std::make_shared<ado::Connection>();
        c[i]->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
    }
    bench::StallWatch stall;
    stall.start();
    QElapsedTimer clock;
    clock.start();
    double ended[2] = {-1, -1};
    for (int i = 0; i < 2; ++i)
        c[i]->ExecuteJob(sql, {}, [&ended, &clock, i](std::exception_ptr, ado::RecordsetPtr) {
            ended[i] = double(clock.elapsed());
        });
    loopUntil([&] { return ended[0] >= 0 && ended[1] >= 0; });
    const double longest = stall.finish();
    ends = QStringLiteral("ended after %1 and %2 ms").arg(ended[0]).arg(ended[1]);
    return longest;
}

// The program's first connection node, and the last one.
QString connectionKey(bool last) {
    const forms::NodePtr root = tessary::gTree()->Nodes().find(tessary::RootKey);
    const forms::NodePtr first = root ? root->Child() : nullptr;
    return !first ? QString() : last ? first->LastSibling()->Key() : first->Key();
}

// Every table window of the program closed.
void closeTableWindows(bench::ProgramWindows &program) {
    for (QMdiSubWindow *sub : program.window()->mdiArea()->subWindowList())
        sub->close();
    QCoreApplication::processEvents();
}

// The SQL window's statement on the first file; 300 ms after F5, a view of a
// second file opened from the tree. The longest stall until both show their
// rows; -1 when they did not.
double twoConnectionsFromWindows(bench::ProgramWindows &program, const QString &secondFile,
                                 const QString &sql, QString &ends) {
    program.window()->OpenJet(secondFile, 0, false);
    const QString view = program.objectKey(QStringLiteral("Views"), QStringLiteral("slow_count"));
    const QString first = connectionKey(false);
    if (view.isEmpty() || first.isEmpty())
        return -1;
    tessary::gTree()->SelectNode(vb::Variant(first));
    bench::StallWatch stall;
    QElapsedTimer clock;
    double commandEnded = -1;
    double viewOpened = -1;
    tessary::frmTab *viewWindow = nullptr;
    program.runFromCommandWindow(sql, [&] {
        stall.start();
        clock.start();
        QTimer::singleShot(300, [&] {
            program.openFromTree(view, [] {});
            viewWindow = tessary::FindTabForm(tessary::gTree()->Nodes().find(view));
        });
    });
    commandEnded = double(clock.elapsed());
    const auto viewDone = [&] {
        if (!viewWindow)
            return false;
        const ado::RecordsetPtr rs = bench::recordsetOf(viewWindow);
        return rs && !(rs->State() & (ado::adStateExecuting | ado::adStateFetching));
    };
    loopUntil(viewDone);
    viewOpened = double(clock.elapsed());
    const double longest = stall.finish();
    const bool opened = viewDone();
    ends = QStringLiteral("statement shown after %1 ms, view after %2 ms")
               .arg(commandEnded)
               .arg(viewOpened);
    closeTableWindows(program);
    return opened ? longest : -1;
}

// The SQL window's statement on a spare server; once it sleeps there, the
// server's processes are stopped and Escape is pressed in the window. The
// longest stall until the window says the server does not answer; -1 when
// it did not go so, -2 without the server.
double sqlWindowEscapeOnAStoppedServer(bench::ProgramWindows &program, const char *variable,
                                       const QString &server, const QString &sql) {
    const ado::ConnectionPtr c = openOdbc(variable);
    if (!c || qEnvironmentVariableIsEmpty("CORVANE_TEST_SERVERS_DIR"))
        return -2;
    c->setGiveUpAfter(1000);
    tessary::MakeTree(QString(), QString(), QStringLiteral("server"), c);
    tessary::gTree()->SelectNode(vb::Variant(connectionKey(true)));
    tessary::frmSqlCommand *window = tessary::frmSqlCommand::instance();
    program.window()->menuItem(QStringLiteral("mnuTOpenCommand"))->trigger();
    if (!loopUntil([&] { return window->isVisible(); })) {
        std::fprintf(stderr, "the SQL window did not show for %s\n", qPrintable(server));
        return -1;
    }
    window->raise();
    // Offscreen, a window shown again after it was hidden as the active one
    // is not activated on request: it is made the active one directly.
    if (!bench::activate(*window) &&
        (QApplication::setActiveWindow(window), !bench::activate(*window))) {
        std::fprintf(stderr, "the SQL window did not become active for %s\n", qPrintable(server));
        window->hide();
        return -1;
    }
    QPlainTextEdit *edit = window->txtSql();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, sql);
    QTest::keyClick(edit, Qt::Key_F5);
    // The statement has reached the server once it sleeps there.
    loopFor(300);
    testsupport::StoppedServer stopped(server);
    if (!window->running() || !stopped.stop()) {
        std::fprintf(stderr, "the statement did not run on %s: %s\n", qPrintable(server),
                     qPrintable(window->txtError()->toPlainText()));
        window->hide();
        return -1;
    }
    bench::StallWatch stall;
    stall.start();
    QTest::keyClick(edit, Qt::Key_Escape);
    loopUntil([&] { return !window->running(); });
    const double longest = stall.finish();
    const QString shown = window->txtError()->toPlainText();
    const bool said = shown.contains(ado::Connection::givenUpText().left(30));
    if (!said)
        std::fprintf(stderr, "the SQL window said: %s\n", qPrintable(shown));
    stopped.resume();
    window->hide();
    QCoreApplication::processEvents();
    ado::waitForEngineThreads(std::chrono::seconds(60));
    return said ? longest : -1;
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 20000000;
    QTemporaryDir dir;
    bench::useOwnFolders(dir);
    const QString file = dir.filePath(QStringLiteral("wait.sqlite"));
    bench::makeTable(file, 1000);
    const QByteArray count = QByteArrayLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                               "SELECT i + 1 FROM n WHERE i < ") +
                             QByteArray::number(qlonglong(rows)) +
                             QByteArrayLiteral(") SELECT count(*) AS counted FROM n");
    {
        sqlite3 *db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        sqlite3_exec(db, QByteArray("CREATE VIEW slow_count AS " + count).constData(), nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
    }
    std::printf("a count of %ld rows on the work's thread; load average %.1f on %ld cores\n", rows,
                bench::loadAverage(), sysconf(_SC_NPROCESSORS_ONLN));

    const Wait base = measure([&] {
        QEventLoop loop;
        std::thread worker([&] {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_exec(db, count.constData(), nullptr, nullptr, nullptr);
            sqlite3_close(db);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
    });
    print("bare event loop beside a thread", base, base);

    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
    const QString sql = QString::fromUtf8(count);
    const Wait statement = measure([&] { con->runInBackground([&] { con->Execute(sql); }); });
    print("runInBackground: a statement", statement, base);

    const Wait open = measure([&] {
        const ado::RecordsetPtr rs = ado::Recordset::create();
        rs->Open(sql, vb::Variant(con), ado::adOpenKeyset, ado::adLockOptimistic,
                 ado::adCmdText | ado::adAsyncExecute | ado::adAsyncFetch);
        while (rs->State() & (ado::adStateExecuting | ado::adStateFetching))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        rs->Close();
    });
    print("background open of a keyset recordset", open, base);
    con->Close();

    Stalls stalls;
    QString ends;
    stalls.print("two connections' jobs at once", twoConnectionsAtOnce(dir.path(), sql, ends),
                 ends);
    const struct {
        const char *what;
        const char *dsn;
        const char *spareDsn;
        const char *spare;
        const char *sleep;
    } servers[] = {
        {"PostgreSQL", "CORVANE_TEST_PG_DSN", "CORVANE_TEST_PG_SPARE_DSN", "pg-spare",
         "SELECT pg_sleep(30)"},
        {"MariaDB", "CORVANE_TEST_MARIADB_DSN", "CORVANE_TEST_MARIADB_SPARE_DSN", "mariadb-spare",
         "SELECT SLEEP(30)"},
    };
    for (const auto &server : servers) {
        const double held = saveAgainstAHeldRow(server.dsn);
        if (held > -2)
            stalls.print(
                qPrintable(
                    QStringLiteral("save against a held row (%1)").arg(QLatin1String(server.what))),
                held);
        const double stopped = cancelOnAStoppedServer(server.spareDsn, QLatin1String(server.spare),
                                                      QLatin1String(server.sleep));
        if (stopped > -2)
            stalls.print(qPrintable(QStringLiteral("cancel on a stopped server (%1)")
                                        .arg(QLatin1String(server.what))),
                         stopped);
    }
    std::printf("the window's thread's longest stalls: %s\n",
                stalls.allMet ? "each under 50 ms (met)" : "not each under 50 ms (missed)");

    // The program started only now: its windows' own timers are no part of
    // the waits above.
    bench::ProgramWindows program;
    const QString view = program.open(file) ? program.objectKey(QStringLiteral("Views"),
                                                                QStringLiteral("slow_count"))
                                            : QString();
    if (view.isEmpty()) {
        std::fprintf(stderr, "the view's node was not found\n");
        return 1;
    }
    long long shown = -1;
    const Wait command = fromCommandWindow(program, sql, shown);
    if (shown != rows) {
        std::fprintf(stderr, "the command window's result showed %lld, not %ld\n", shown, rows);
        return 1;
    }
    print("SQL command window: the statement (F5)", command, base);
    const Wait tree = fromTree(program, view, shown);
    if (shown != rows) {
        std::fprintf(stderr, "the view's table window showed %lld, not %ld\n", shown, rows);
        return 1;
    }
    print("tree: a view of the statement opened", tree, base);

    // The window's thread's longest stalls in the program's windows.
    Stalls windowStalls;
    const QString second = dir.filePath(QStringLiteral("second.sqlite"));
    QFile::copy(file, second);
    const double both = twoConnectionsFromWindows(program, second, sql, ends);
    windowStalls.print("windows: two connections' work at once", both, ends);
    for (const auto &server : servers) {
        const double stopped = sqlWindowEscapeOnAStoppedServer(
            program, server.spareDsn, QLatin1String(server.spare), QLatin1String(server.sleep));
        if (stopped > -2)
            windowStalls.print(qPrintable(QStringLiteral("windows: SQL window's Escape, stopped "
                                                         "server (%1)")
                                              .arg(QLatin1String(server.what))),
                               stopped);
    }
    std::printf("the program windows' longest stalls: %s\n",
                windowStalls.allMet ? "each under 50 ms (met)" : "not each under 50 ms (missed)");
    return 0;
}
