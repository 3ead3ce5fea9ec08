// The data table's refresh against the data layer's own open, in one run.
//
//   bench_dvw_refresh [rows] [--gaps <share>] [--load [processes]] [--sort-filter[=runs]]
//
// rows: 1000000 by default; --gaps 0.001: one row in 1000 deleted (ids with
// gaps), --gaps 0.1 one in 10; --load: as many spinning processes as cores
// (or the number given) beside the whole run, as another program's load;
// --sort-filter: also the table sorted and filtered by the data table: its
// first painted rows beside the engine's own ORDER BY or WHERE reading a
// first screen of rows (LIMIT), Refresh pressed again beside that open, the
// complete keyset beside the engine stepping every key, and the longest
// stall of the event loop during each beside one frame (16 ms); with
// =<runs>, the medians of that many runs.
//
// For a table of <rows> ids made in a temporary file, prints:
//  - time until AfterRequery of dvw.Refresh, beside Open of a keyset cursor
//    with asynchronous fetch on the same table (the data layer alone), the
//    first on its connection (and, for the first rows, a second one);
//  - time until the grid shows its first rows (Refresh plus the first paint);
//    and the same for later tables of the run beside later opens (medians);
//  - time until the fetch completes, beside a keys-only scan of the data
//    table's source by the engine alone, and beside the data layer's fetch;
//  - the longest gap of a 1 ms timer while the data table opens and fills,
//    beside its longest gap while the event loop idles as long afterwards,
//    and against a frame;
//  - the peak resident memory during the refresh against the resident memory
//    once the fetch has settled, against 150 MB, and the keys held per row.
// Beside each time of the main thread, its CPU time (which the load of other
// processes disturbs less than the wall clock), and the ratio of those.
//
// Environment:
//  - BENCH_DVW_FILE=<path>: the table's file; made there when missing (or of
//    another shape), kept and used again by later runs.
//  - BENCH_PERF_CTL=<fifo>: writes "enable" before the refresh and "disable"
//    once its fetch completes, for `perf record --control=fifo:<fifo> -D -1`,
//    so that a profile holds the refresh alone; with BENCH_PERF_ACK=<fifo>
//    (`--control=fifo:<fifo>,<ack fifo>`) it waits for perf's answer.
//  - BENCH_PERF_UNTIL_MS=<ms>: "disable" that long after the refresh began
//    instead, to profile its first turns alone.
//  - BENCH_DVW_PNG=<path>: the window as shown once the fetch completed, as
//    a PNG, to compare the drawing of two builds pixel by pixel.
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/usercontrol.h"
#include "rok2/datatable/data/dvw.h"

#include "bench/benchprogram.h"
#include "bench/benchtable.h"
#include <QApplication>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using bench::longestGap;
using bench::median;
using bench::msSince;
using bench::perfControl;
using bench::processCpuMs;
using bench::resetPeak;
using bench::statusKb;
using bench::threadCpuMs;

constexpr double GoalPeakMb = 150;
constexpr double FrameMs = 16;
// A sorted open's CPU time (every thread) beside the engine's own whole
// sort: a second pass over every key puts it well above this.
constexpr double GoalOneSort = 1.2;
constexpr double GoalBytesPerRow = 1.5;

void waitForFetch(const ado::RecordsetPtr &rs) {
    while (rs && (rs->State() & ado::adStateFetching))
        QCoreApplication::processEvents();
}

// The engine alone reading the keys of the data table's source.
double keysOnlyScan(const QString &path, long &count) {
    return bench::scanFileKeys(path, "SELECT id FROM t ORDER BY id", count);
}

// A data table of 780x560 on a shown form of 800x600, in its grid view,
// showing all fields of table t.
struct HostedTable {
    explicit HostedTable(const ado::ConnectionPtr &con)
        // The window has its size before the form is made on it.
        : form((window.resize(800, 600), std::make_shared<forms::Form>(&window))),
          table(forms::makeControl<CorvaneVm2::dvw>()) {
        form->Controls().Site(table, QStringLiteral("dvw1"));
        table->resize(780, 560);
        window.show();
        QCoreApplication::processEvents();
        table->setDisplayAll(true);
        table->setConnection(con);
        table->setSqlFrom(QStringLiteral("t"));
    }

    QWidget window;
    std::shared_ptr<forms::Form> form;
    std::shared_ptr<CorvaneVm2::dvw> table;
};

// The engine alone on its own connection: the time to the first row of a
// statement, and to its last, stepping every row.
struct EngineRun {
    double first = 0;
    double all = 0;
    long count = 0;
};

EngineRun engineRun(const QString &path, const QByteArray &sql) {
    EngineRun r;
    r.all = bench::scanFileKeys(path, sql.constData(), r.count, &r.first);
    return r;
}

// The rows of a data table's first screen: what a user of the engine alone
// reads to see them, every column of a window of rows (LIMIT).
constexpr int ScreenRows = 50;

// The engine alone reading a first screen of rows of a statement, every
// column as the text it would show, on a read-only connection of its own.
double engineScreen(const QString &path, const QByteArray &sql) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            sqlite3_column_text(s, c);
    sqlite3_finalize(s);
    const double ms = msSince(t);
    sqlite3_close(db);
    return ms;
}

// What Refresh of a data table gives: the time to its first painted rows
// and to its complete keyset, its longest stall meanwhile, and what its
// first cell shows.
struct Refreshed {
    double firstRows = 0;
    double complete = 0;
    double stall = 0;
    // The process's CPU time (every thread) until the keyset was complete:
    // near the engine's own whole sort when the keys are sorted once.
    double busy = 0;
    QString firstCell;
};

// Refresh of the data table until it paints its first rows and its fetch
// completes.
Refreshed refreshRun(CorvaneVm2::dvw &table) {
    Refreshed r;
    QElapsedTimer t;
    bool finished = false;
    double cpu = 0;
    r.stall = longestGap(
        [&] {
            cpu = processCpuMs();
            t.start();
            table.Refresh();
        },
        [&] {
            // A sorted or filtered table opens in the background: its first
            // rows are there once the open's end has reached the window's
            // thread, which paints them in a turn of its own, as it does
            // when the user pressed F5.
            if (r.firstRows == 0 && !table.Refreshing()) {
                table.repaint();
                r.firstRows = msSince(t);
                r.firstCell = table.GridControl().TextMatrix(1, 2);
            }
            const auto live = table.Recordset();
            if (!finished && r.firstRows > 0 &&
                (!live || !(live->State() & ado::adStateFetching))) {
                r.complete = msSince(t);
                r.busy = processCpuMs() - cpu;
                finished = true;
            }
            return finished;
        });
    return r;
}

// One run of a data table sorted or filtered by the user (OrderBy, Filter
// and Refresh), then Refresh pressed again once its fetch completed.
struct TableRun {
    Refreshed open;
    Refreshed again;
    long fetched = 0;
    // Resident memory before the open, and its peak until the keyset was
    // complete.
    long beforeKb = 0;
    long peakKb = 0;
};

TableRun tableRun(const ado::ConnectionPtr &con, const QString &orderBy, const QString &filter) {
    TableRun r;
    HostedTable hosted(con);
    CorvaneVm2::dvw &table = *hosted.table;
    bench::settle();
    table.setOrderBy(orderBy);
    table.setFilter(filter);
    r.beforeKb = statusKb("VmRSS");
    resetPeak();
    r.open = refreshRun(table);
    r.peakKb = statusKb("VmHWM");
    r.fetched = table.Recordset() ? table.Recordset()->RecordCount() : 0;
    bench::settle();
    r.again = refreshRun(table);
    if (r.again.firstCell != r.open.firstCell)
        std::printf("  (Refresh shows %s first, the open %s)\n", qPrintable(r.again.firstCell),
                    qPrintable(r.open.firstCell));
    return r;
}

// The data table sorted or filtered by the user beside the engine's own
// ORDER BY or WHERE on the same table, each the median of `runs` turns.
void sortAndFilter(const ado::ConnectionPtr &con, const QString &file, int runs) {
    const struct {
        const char *what;
        QString orderBy;
        QString filter;
        QByteArray engine; // the rows in the order the data table shows them
    } cases[] = {
        {"sorted by name", QStringLiteral("name"), QString(), "SELECT * FROM t ORDER BY name"},
        {"sorted by amount, descending", QStringLiteral("amount DESC"), QString(),
         "SELECT * FROM t ORDER BY amount DESC"},
        {"filtered: city = 'city 7' (1%)", QString(), QStringLiteral("city = 'city 7'"),
         "SELECT * FROM t WHERE city = 'city 7'"},
        {"filtered: flag = 1 (50%)", QString(), QStringLiteral("flag = 1"),
         "SELECT * FROM t WHERE flag = 1"},
    };
    std::printf("\n%-30s %9s %9s %6s %9s %9s %6s %9s %9s %6s %9s %6s %8s %8s %8s\n",
                "sort / filter (medians)", "1st rows", "engine", "ratio", "eng. 1st", "Refresh",
                "ratio", "complete", "eng. all", "ratio", "busy", "ratio", "stall", "refr. st",
                "worst");
    for (const auto &c : cases) {
        const QByteArray screen = c.engine + " LIMIT " + QByteArray::number(ScreenRows);
        const QByteArray keys = QByteArray(c.engine).replace("SELECT *", "SELECT id");
        std::vector<double> engineScreens, engineFirsts, engineAlls;
        std::vector<TableRun> tables;
        long engineCount = 0;
        // The engine and the data table take turns, so that a spell of the
        // machine's load falls on both.
        for (int i = 0; i < runs; ++i) {
            bench::onThread([&] {
                engineScreens.push_back(engineScreen(file, screen));
                const EngineRun all = engineRun(file, keys);
                engineFirsts.push_back(all.first);
                engineAlls.push_back(all.all);
                engineCount = all.count;
            });
            tables.push_back(tableRun(con, c.orderBy, c.filter));
        }
        const double first = median(tables, [](const TableRun &r) { return r.open.firstRows; });
        const double engine = median(engineScreens);
        const double again = median(tables, [](const TableRun &r) { return r.again.firstRows; });
        const double complete = median(tables, [](const TableRun &r) { return r.open.complete; });
        const double all = median(engineAlls);
        const double engineFirst = median(engineFirsts);
        const double busy = median(tables, [](const TableRun &r) { return r.open.busy; });
        double worst = 0;
        for (const TableRun &r : tables)
            worst = std::max({worst, r.open.stall, r.again.stall});
        const bool sameCount = std::all_of(tables.begin(), tables.end(), [&](const TableRun &r) {
            return r.fetched == engineCount;
        });
        // The goals are the sorts': a filter's first screen takes the
        // engine a millisecond, and the ratio says nothing then. Met only
        // when the first rows come early, the keys are sorted once, and the
        // window's thread never stood still longer than a frame meanwhile;
        // what missed is named.
        QByteArray missed;
        if (first / engine > 1.2)
            missed += " first rows,";
        if (again / first > 2.0)
            missed += " Refresh,";
        if (busy / all > GoalOneSort)
            missed += " one sort,";
        if (worst > FrameMs)
            missed += " stall,";
        missed.chop(1);
        const QByteArray goal = c.orderBy.isEmpty() ? QByteArray()
                                : missed.isEmpty()  ? QByteArray("  met")
                                                    : "  NOT MET (" + missed.mid(1) + ")";
        std::printf(
            "%-30s %7.0fms %7.0fms %6.2f %7.0fms %7.0fms %6.2f %7.0fms %7.0fms %6.2f %7.0fms "
            "%6.2f %6.1fms %6.1fms %6.1fms%s%s\n",
            c.what, first, engine, first / engine, engineFirst, again, again / first, complete, all,
            complete / all, busy, busy / all,
            median(tables, [](const TableRun &r) { return r.open.stall; }),
            median(tables, [](const TableRun &r) { return r.again.stall; }), worst,
            goal.constData(), sameCount ? "" : "  (row counts differ)");
        std::printf("%-30s peak RSS %.1f MB during the open, %.1f MB before it (medians)\n", "",
                    median(tables, [](const TableRun &r) { return double(r.peakKb); }) / 1024.0,
                    median(tables, [](const TableRun &r) { return double(r.beforeKb); }) / 1024.0);
    }
    std::printf(
        "(%d run%s of each. 1st rows: Refresh of a new data table to its first painted rows, "
        "beside the engine reading a first screen of %d rows, every column (LIMIT): goal for "
        "the sorts at most 1.2; eng. 1st: the engine's whole sort of the keys to its first key "
        "(the first rows of a sort that is done once and shows its first part); Refresh: Refresh "
        "pressed again once the fetch completed, to the "
        "first painted rows, beside the first rows: goal for the sorts at most 2, and the worst "
        "stall "
        "within a frame; complete: the "
        "whole keyset beside the engine stepping every key; busy: the CPU time of every thread of "
        "the process until then, beside the engine stepping every key (near 1 when the keys are "
        "sorted once: goal for the sorts at most %.1f, \"one sort\"); stall, refr. st: the longest "
        "gap of "
        "a 1 ms timer during the open and during the Refresh, the statements running meanwhile "
        "on threads of their own, worst: the longest of every run: goal at most one frame, %.0f "
        "ms; a sort's verdict is \"met\" only when its first rows, Refresh, one sort and worst "
        "stall all meet their goals, else it names what missed; below each line, the peak "
        "resident memory during the open beside the resident memory before it)\n",
        runs, runs == 1 ? "" : "s", ScreenRows, GoalOneSort, FrameMs);
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    const bench::TableOptions options = bench::tableOptions(argc, argv, 1000000);
    const long rows = options.rows;
    QTemporaryDir dir;
    const QString kept = qEnvironmentVariable("BENCH_DVW_FILE");
    const QString file = kept.isEmpty() ? dir.filePath(QStringLiteral("bench.sqlite")) : kept;
    bench::keepTable(file, rows, options.gaps);
    const QString connect = QStringLiteral("Provider=SQLite;Data Source=") + file;
    const bench::Load load(options.load);
    std::printf("ids 1..%ld, %g of the rows deleted; %d spinning processes beside the run, "
                "load average %.1f on %ld cores\n",
                rows, options.gaps, load.processes(), bench::loadAverage(),
                sysconf(_SC_NPROCESSORS_ONLN));

    // Baselines: the engine alone (warm), the data layer's open, an idle loop.
    long rawCount = 0;
    double rawKeys = 0;
    double rawKeysCpu = 0;
    bench::onThread([&] {
        keysOnlyScan(file, rawCount);
        // The median of three: the engine's scan varies from run to run.
        std::vector<double> scans, cpus;
        for (int i = 0; i < 3; ++i) {
            const double start = threadCpuMs();
            scans.push_back(keysOnlyScan(file, rawCount));
            cpus.push_back(threadCpuMs() - start);
        }
        rawKeys = bench::median(scans);
        rawKeysCpu = bench::median(cpus);
    });
    double cpu = 0;

    auto con = std::make_shared<ado::Connection>();
    con->Open(connect);
    QElapsedTimer t;
    ado::RecordsetPtr rs;
    double opens[2] = {0, 0}; // the first on the connection, and a second one
    double openCpu[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        double &open = opens[i];
        cpu = threadCpuMs();
        t.start();
        rs = ado::Recordset::create();
        rs->Open(QStringLiteral("SELECT * FROM t"), vb::Variant(con), ado::adOpenKeyset,
                 ado::adLockOptimistic, ado::adAsyncFetch);
        open = msSince(t);
        openCpu[i] = threadCpuMs() - cpu;
        rs->Cancel();
        rs->Close();
        rs.reset();
    }
    const double rawOpen = opens[0];

    // The data table on a shown form, in its grid view.
    HostedTable hosted(con);
    const std::shared_ptr<CorvaneVm2::dvw> &table = hosted.table;
    bench::settle();

    double afterRequery = 0;
    double firstRows = 0;
    double complete = 0;
    double cpuStart = 0;
    double processCpuStart = 0;
    double firstRowsCpu = 0;
    double refreshCpu = 0; // of firstRowsCpu, the part before the first paint
    double completeCpu = 0;
    QString firstCell;
    table->AfterRequery.connect([&](bool &) {
        if (afterRequery == 0)
            afterRequery = msSince(t);
    });
    const long beforeKb = statusKb("VmRSS");
    resetPeak();
    bool finished = false;
    double stallEnd = 0;
    double ownStall = 0;
    double fillStall = 0;
    const double stall = longestGap(
        [&] {
            perfControl("enable");
            if (const int until = qEnvironmentVariableIntValue("BENCH_PERF_UNTIL_MS"))
                QTimer::singleShot(until, [] { perfControl("disable"); });
            cpuStart = threadCpuMs();
            processCpuStart = processCpuMs();
            t.restart();
            table->Refresh();
            refreshCpu = threadCpuMs() - cpuStart;
            // The window paints in a turn of its own after the one that
            // refreshed, as it does when the user pressed F5.
            QTimer::singleShot(0, [&] {
                const double paintStart = threadCpuMs();
                table->repaint();
                firstRows = msSince(t);
                firstRowsCpu = refreshCpu + threadCpuMs() - paintStart;
                firstCell = table->GridControl().TextMatrix(1, 2);
            });
        },
        [&] {
            const auto live = table->Recordset();
            if (!finished && firstRows > 0 && (!live || !(live->State() & ado::adStateFetching))) {
                complete = msSince(t);
                completeCpu = processCpuMs() - processCpuStart;
                if (!qEnvironmentVariableIsSet("BENCH_PERF_UNTIL_MS"))
                    perfControl("disable");
                finished = true;
            }
            return finished;
        },
        &stallEnd, &ownStall, &fillStall);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    if (const QString png = qEnvironmentVariable("BENCH_DVW_PNG"); !png.isEmpty())
        hosted.window.grab().save(png);
    const long settledKb = statusKb("VmRSS");
    const long peakKb = statusKb("VmHWM");
    const double idleGap = bench::idleGap(complete);
    const long fetched = table->Recordset() ? table->Recordset()->RecordCount() : 0;
    const double keyBytes =
        table->Recordset() && table->Recordset()->store()
            ? double(table->Recordset()->store()->keyBytes()) / double(std::max(1L, fetched))
            : 0;

    // The data layer's own complete fetch, last, so that its memory does not
    // weigh on the figures above.
    t.restart();
    rs = ado::Recordset::create();
    rs->Open(QStringLiteral("SELECT * FROM t"), vb::Variant(con), ado::adOpenKeyset,
             ado::adLockOptimistic, ado::adAsyncFetch);
    waitForFetch(rs);
    const double rawComplete = msSince(t);
    rs->Close();

    // Later tables of the same run: fresh data tables on fresh forms against
    // fresh opens, each side's median. What the first figure pays once a
    // process (glyphs drawn for the first time, the first statements) shows
    // in the difference.
    constexpr int Later = 7;
    std::vector<double> laterTables, laterOpens;
    for (int i = 0; i < Later; ++i) {
        cpu = threadCpuMs();
        auto fresh = ado::Recordset::create();
        fresh->Open(QStringLiteral("SELECT * FROM t"), vb::Variant(con), ado::adOpenKeyset,
                    ado::adLockOptimistic, ado::adAsyncFetch);
        laterOpens.push_back(threadCpuMs() - cpu);
        fresh->Cancel();
        fresh->Close();

        HostedTable hostedLater(con);
        const std::shared_ptr<CorvaneVm2::dvw> &later = hostedLater.table;
        cpu = threadCpuMs();
        later->Refresh();
        later->repaint();
        laterTables.push_back(threadCpuMs() - cpu);
        if (const auto live = later->Recordset())
            live->Cancel();
        QCoreApplication::processEvents();
    }

    std::printf("rows: %ld (fetched %ld, engine saw %ld)\n", rows, fetched, rawCount);
    std::printf("%-40s %10s %10s %8s %10s %10s %8s\n", "figure", "dvw", "baseline", "ratio",
                "dvw cpu", "base cpu", "cpu ratio");
    const auto line = [](const char *figure, double ms, double baseMs, double cpuMs,
                         double baseCpuMs, const char *goal) {
        std::printf("%-40s %8.2fms %8.2fms %8.2f", figure, ms, baseMs, ms / baseMs);
        if (cpuMs > 0)
            std::printf(" %8.2fms %8.2fms %8.2f", cpuMs, baseCpuMs, cpuMs / baseCpuMs);
        else
            std::printf(" %10s %10s %8s", "", "", "");
        std::printf("%s\n", goal);
    };
    line("Refresh to AfterRequery / data layer open", afterRequery, rawOpen, 0, 0, "");
    line("Refresh to first painted rows / open", firstRows, rawOpen, firstRowsCpu, openCpu[0],
         "   (goal: at most 2)");
    std::printf("%-40s %8.2fms Refresh, %.2fms its first paint\n", "  of which, cpu", refreshCpu,
                firstRowsCpu - refreshCpu);
    line("first painted rows / a second open", firstRows, opens[1], firstRowsCpu, openCpu[1], "");
    std::printf("%-40s %8.2fms %8.2fms %8.2f   (cpu, medians of %d)\n",
                "later tables' first rows / later opens", median(laterTables), median(laterOpens),
                median(laterTables) / median(laterOpens), Later);
    line("complete keyset / engine keys-only scan", complete, rawKeys, completeCpu, rawKeysCpu,
         complete / rawKeys <= 1.2 ? "   (goal: at most 1.2) met"
                                   : "   (goal: at most 1.2) NOT MET");
    std::printf("%-40s %s\n", "", "(cpu: every thread of the process beside the scan's thread)");
    line("complete keyset / data layer fetch", complete, rawComplete, 0, 0, "");
    bench::printStalls({.longest = stall,
                        .endedAt = stallEnd,
                        .idle = idleGap,
                        .own = ownStall,
                        .fill = fillStall});
    std::printf("%-40s %8.1fMB %8.1fMB %8.2f   (goal: at most 1.15)\n",
                "peak RSS / settled RSS after the fetch", peakKb / 1024.0, settledKb / 1024.0,
                double(peakKb) / double(settledKb));
    std::printf("%-40s %8.1fMB %8.1fMB %8s   (goal at 100M rows: at most %.0f MB) %s\n",
                "peak RSS / RSS before the refresh", peakKb / 1024.0, beforeKb / 1024.0, "",
                GoalPeakMb, peakKb / 1024.0 <= GoalPeakMb ? "met" : "NOT MET");
    std::printf("%-40s %8.2f B %10s %8s   (goal: at most %.1f) %s\n", "keys held per row", keyBytes,
                "", "", GoalBytesPerRow, keyBytes <= GoalBytesPerRow ? "met" : "NOT MET");
    // --sort-filter, or --sort-filter=<runs> for the medians of that many.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--sort-filter", 13) == 0)
            sortAndFilter(con, file, argv[i][13] == '=' ? std::max(1, std::atoi(argv[i] + 14)) : 1);
    std::printf("load average at the end %.1f\n", bench::loadAverage());
    std::printf("row 1: %s\n", qPrintable(firstCell));
    return fetched == rawCount ? 0 : 1;
}
