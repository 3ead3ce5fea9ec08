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
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

#include "bench/benchprogram.h"
#include "bench/benchtable.h"
#include "bench/programwindows.h"

#include <QApplication>
#include <QStatusBar>
#include <QTemporaryDir>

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

// A double click on a view's node in the tree: from the double click until
// the tree has opened it. The tree handles the double click once the open
// has ended, the event loop going on meanwhile. Its table window is closed
// after; shown: the value it showed.
Wait fromTree(bench::ProgramWindows &program, const QString &key, long long &shown) {
    Clocks clocks;
    program.openFromTree(key, [&] { clocks.start(); });
    const Wait wait = clocks.stop();
    tessary::frmTab *tab = bench::shownTableWindow();
    shown = shownValue(tab);
    bench::ProgramWindows::close(tab);
    return wait;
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
    return 0;
}
