// Keyset cursor against a raw row id scan of the same table, in one run.
//
//   bench_ado_keyset [rows] [--gaps <share>] [--load [processes]]
//
// rows: 1000000 by default; --gaps 0.001: one row in 1000 deleted (ids with
// gaps), --gaps 0.1 one in 10; --load: as many spinning processes as cores
// (or the number given) beside the whole run, as another program's load.
//
// Prints, for a table of <rows> ids and 6 columns:
//  - time until Open of a keyset cursor with asynchronous fetch returns with
//    the first 50 rows read, beside reading the first 50 rows raw;
//  - time until FetchComplete, beside a raw scan of every row id (wall
//    clock, and the CPU time of the process beside the scan's thread; the
//    median of three opens beside that of five scans, two of them between
//    the opens);
//  - the longest gap of a 1 ms timer while the cursor opens and fills,
//    against a frame (16 ms) and an idle loop's for as long afterwards;
//  - the bytes of keys held per row, the peak resident memory during the
//    fetch and its growth per row;
//  - time of MoveLast after a complete fetch.
//
// Environment: BENCH_ADO_FILE=<path>: the table's file, made there when
// missing or of another shape and used again by later runs (large tables
// take minutes to make).
#include "platform/ado/recordset.h"

#include "bench/benchtable.h"
#include <QCoreApplication>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

using bench::msSince;
using bench::statusKb;

constexpr double GoalRatio = 1.2;
constexpr double GoalBytesPerRow = 1.5;
constexpr double GoalPeakMb = 150;

// The baselines: the engine alone, on its own connection.
struct Raw {
    double first50 = 0;
    std::vector<double> scans, scanCpus; // of each scan
    double scan = 0;                     // the medians, with the later scans
    double scanCpu = 0;
    long count = 0;
};

Raw measureRaw(const QString &path) {
    Raw r;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &s, nullptr);
    for (int i = 0; i < 50 && sqlite3_step(s) == SQLITE_ROW; ++i)
        for (int c = 0; c < 6; ++c)
            sqlite3_column_text(s, c);
    sqlite3_finalize(s);
    r.first50 = msSince(t);
    // The engine's scan varies from run to run by a third on some machines:
    // the median of three stands for it.
    std::vector<double> scans, cpus;
    for (int i = 0; i < 3; ++i) {
        const double cpu = bench::threadCpuMs();
        scans.push_back(bench::scanKeys(db, "SELECT rowid FROM t ORDER BY rowid", r.count));
        cpus.push_back(bench::threadCpuMs() - cpu);
    }
    r.scans = scans;
    r.scanCpus = cpus;
    sqlite3_close(db);
    return r;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const bench::TableOptions options = bench::tableOptions(argc, argv, 1000000);
    QTemporaryDir dir;
    const QString kept = qEnvironmentVariable("BENCH_ADO_FILE");
    const QString path = kept.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : kept;
    bench::keepTable(path, options.rows, options.gaps);

    const bench::Load load(options.load);
    std::printf("ids 1..%ld, %g of the rows deleted; %d spinning processes beside the run, "
                "load average %.1f on %ld cores\n",
                options.rows, options.gaps, load.processes(), bench::loadAverage(),
                sysconf(_SC_NPROCESSORS_ONLN));

    // Warm the file cache so that both sides read from memory.
    Raw raw;
    bench::onThread([&] {
        measureRaw(path);
        raw = measureRaw(path);
    });

    auto c = std::make_shared<ado::Connection>();
    c->Open(QStringLiteral("Provider=SQLite;Data Source=%1").arg(path));
    bench::settle();
    const long beforeKb = statusKb("VmRSS");
    bench::resetPeak();

    QElapsedTimer t;
    auto rs = ado::Recordset::create();
    bool complete = false;
    double completeAt = 0;
    double cpuAtStart = 0;
    double completeCpu = 0;
    double firstRows = 0;
    rs->FetchComplete.connect([&](ado::ErrorPtr &, ado::EventStatusEnum &, ado::RecordsetPtr &) {
        complete = true;
        completeAt = msSince(t);
        completeCpu = bench::processCpuMs() - cpuAtStart;
    });
    double stallEnd = 0;
    double ownStall = 0;
    double fillStall = 0;
    const double stall = bench::longestGap(
        [&] {
            cpuAtStart = bench::processCpuMs();
            t.start();
            rs->Open(QStringLiteral("t"), c, ado::adOpenKeyset, ado::adLockOptimistic,
                     ado::adCmdTable | ado::adAsyncFetch);
            for (int i = 0; i < 50 && !rs->EOF_(); ++i) {
                for (int f = 0; f < 6; ++f)
                    rs->Fields()->Item(f)->Value();
                rs->MoveNext();
            }
            firstRows = msSince(t);
        },
        [&] { return complete; }, &stallEnd, &ownStall, &fillStall);
    const long peakKb = statusKb("VmHWM");
    const double idleGap = bench::idleGap(completeAt);
    const long count = rs->RecordCount();

    t.restart();
    rs->MoveLast();
    rs->Fields()->Item(0)->Value();
    const double last = msSince(t);
    const double keyBytes = double(rs->store()->keyBytes()) / double(count);
    rs->Close();

    // Two more opens, timed alone, each after one more scan of the engine:
    // the machine's speed drifts over seconds, so both medians are taken
    // over the same stretch of time.
    const double firstComplete = completeAt;
    const double firstCpu = completeCpu;
    std::vector<double> completes{completeAt}, cpus{completeCpu};
    std::vector<double> scans(raw.scans), scanCpus(raw.scanCpus);
    for (int i = 0; i < 2; ++i) {
        bench::onThread([&] {
            long count = 0;
            const double cpu = bench::threadCpuMs();
            scans.push_back(bench::scanFileKeys(path, "SELECT rowid FROM t ORDER BY rowid", count));
            scanCpus.push_back(bench::threadCpuMs() - cpu);
        });
        bench::settle();
        auto again = ado::Recordset::create();
        QEventLoop loop;
        double at = 0;
        double cpu = 0;
        again->FetchComplete.connect(
            [&](ado::ErrorPtr &, ado::EventStatusEnum &, ado::RecordsetPtr &) {
                at = msSince(t);
                cpu = bench::processCpuMs() - cpuAtStart;
                loop.quit();
            });
        cpuAtStart = bench::processCpuMs();
        t.restart();
        again->Open(QStringLiteral("t"), c, ado::adOpenKeyset, ado::adLockOptimistic,
                    ado::adCmdTable | ado::adAsyncFetch);
        if (at == 0)
            loop.exec();
        completes.push_back(at);
        cpus.push_back(cpu);
    }
    completeAt = bench::median(completes);
    completeCpu = bench::median(cpus);
    raw.scan = bench::median(scans);
    raw.scanCpu = bench::median(scanCpus);

    std::printf("\n%-40s %10s %10s %8s\n", "figure", "ado", "raw", "ratio");
    std::printf("%-40s %8.2fms %8.2fms %8.2f   (target: within 20 ms)\n",
                "open + first 50 rows read", firstRows, raw.first50, firstRows / raw.first50);
    std::printf("%-40s %8.2fms %8.2fms %8.2f   (goal: at most %.1f) %s\n",
                "complete keyset / row id scan", completeAt, raw.scan, completeAt / raw.scan,
                GoalRatio, completeAt / raw.scan <= GoalRatio ? "met" : "NOT MET");
    std::printf("%-40s %8.2fms %8.2fms %8.2f   (the process's CPU beside the scan's)\n", "  cpu",
                completeCpu, raw.scanCpu, completeCpu / raw.scanCpu);
    std::printf("%-40s %8.2fms %8.2fms %8.2f   (the first open alone; cpu %.2f ms, %.2f)\n",
                "  first", firstComplete, raw.scan, firstComplete / raw.scan, firstCpu,
                firstCpu / raw.scanCpu);
    bench::printStalls({.longest = stall,
                        .endedAt = stallEnd,
                        .idle = idleGap,
                        .own = ownStall,
                        .fill = fillStall});
    std::printf("%-40s %8.2f B %10s %8s   (goal: at most %.1f) %s\n", "keys held per row", keyBytes,
                "", "", GoalBytesPerRow, keyBytes <= GoalBytesPerRow ? "met" : "NOT MET");
    std::printf("%-40s %8.1fMB %8.1fMB %8s   (goal at 100M rows: at most %.0f MB) %s\n",
                "peak RSS during the fetch / before", peakKb / 1024.0, beforeKb / 1024.0, "",
                GoalPeakMb, peakKb / 1024.0 <= GoalPeakMb ? "met" : "NOT MET");
    std::printf("%-40s %8.2f B\n", "peak RSS growth per row",
                double(peakKb - beforeKb) * 1024.0 / double(std::max(1L, count)));
    std::printf("%-40s %8.2fms %8.2fms %8.2f\n", "MoveLast / row id scan", last, raw.scan,
                last / raw.scan);
    std::printf("rows: %ld (raw scan saw %ld); load average at the end %.1f\n", count, raw.count,
                bench::loadAverage());
    return count == raw.count ? 0 : 1;
}
