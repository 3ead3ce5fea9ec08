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
//    statement (a background open).
#include "platform/ado/recordset.h"

#include "bench/benchtable.h"

#include <QApplication>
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

template <class F> Wait measure(F f) {
    QElapsedTimer t;
    const double cpu = threadCpuMs();
    t.start();
    f();
    return {msSince(t), threadCpuMs() - cpu};
}

void print(const char *what, const Wait &w, const Wait &base) {
    std::printf("%-44s wall %8.0f ms, window's thread CPU %7.1f ms, CPU/wall %.3f "
                "(baseline %.3f)\n",
                what, w.wall, w.cpu, w.ratio(), base.ratio());
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 20000000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wait.sqlite"));
    bench::makeTable(file, 1000);
    const QByteArray count = QByteArrayLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                               "SELECT i + 1 FROM n WHERE i < ") +
                             QByteArray::number(qlonglong(rows)) +
                             QByteArrayLiteral(") SELECT count(*) FROM n");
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
    return 0;
}
