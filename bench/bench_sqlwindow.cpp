// Running SELECT * FROM a large table from the SQL command window, against
// opening the same table from its tree node, both in the program's main
// window in one process.
//
//   bench_sqlwindow [rows] [rounds]      (1000000 rows, 5 rounds by default)
//   bench_sqlwindow --huge [rows] [chars] (100000 rows of 21000 characters)
//
// Each round, as a user does it:
//  - the baseline: a double click on the table's node in the tree; the table
//    window opens and fills; it is closed;
//  - the command: Table > Open Command/SQL, "SELECT * FROM t" typed into the
//    command window's editor and run with its key (F5); the result's table
//    window opens and fills; it is closed.
// With --huge, a result far larger than memory instead: a table of rows
// joined with one row of a long text (100000 x 21000 characters: 2 GB of
// text, 4 GB as the program's strings), run from the command window, its
// rows fetched, Ctrl+End in its grid until the last row shows, the window
// closed. Prints the resident size before, at most (the kernel's peak) and
// after closing, each beside the size before as the baseline, and the growth
// beside the result's size.
//
// Otherwise prints, as medians of the rounds, beside each other with their ratios:
//  - the time and the thread CPU time from the request (the double click,
//    the key) to the end of the first paint of the grid that shows a page
//    (ten) of records, and to the first paint that shows a record at all;
//  - the longest gap of a 5 ms timer from the request until every row is
//    fetched;
//  - the peak resident memory until then (reset before each request).
#include "bench/benchprogram.h"
#include "bench/benchtable.h"
#include "bench/programwindows.h"

#include "platform/forms/flexgrid.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::msSince;
using bench::ProgramWindows;
using bench::recordsetOf;
using bench::resetPeak;
using bench::statusKb;
using bench::threadCpuMs;

struct Figures {
    double firstRecord = 0;    // ms from the request to the end of the first paint of a record
    double firstRecordCpu = 0; // thread CPU ms over the same stretch
    double firstPage = 0;      // the same to the first paint of a page of records
    double firstPageCpu = 0;
    double longestGap = 0; // ms, longest gap of the 5 ms timer until fully fetched
    long peakKb = 0;
    long rowsShown = 0; // the rows the table window's recordset holds once fetched
};

// A page of records: what a table window shows at once.
constexpr int PageRows = 10;

// Watches the paints of the application: after each paint of a table
// window's grid, tells how many records it showed.
class GridPaints : public QObject {
public:
    using Seen = std::function<void(int records)>;
    GridPaints() { qApp->installEventFilter(this); }
    ~GridPaints() override { qApp->removeEventFilter(this); }

    void arm(const Seen &seen) {
        m_seen = seen;
        m_tab = nullptr;
    }
    void disarm() { m_seen = nullptr; }
    tessary::frmTab *tab() const { return m_tab; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (m_inside || !m_seen || event->type() != QEvent::Paint)
            return false;
        auto *grid = qobject_cast<forms::FlexGrid *>(watched->parent());
        if (!grid || watched != grid->viewport())
            return false;
        tessary::frmTab *tab = bench::tableWindowOf(grid);
        if (!tab)
            return false;
        // The paint itself belongs to the stretch: it is delivered here, and
        // the clock read once it is done.
        m_tab = tab;
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        const Seen seen = m_seen;
        seen(recordsShown(*grid));
        return true;
    }

private:
    static int recordsShown(forms::FlexGrid &grid) {
        int shown = 0;
        for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
            if (grid.Cols() > grid.FixedCols() && !grid.TextMatrix(r, grid.FixedCols()).isEmpty())
                ++shown;
        return shown;
    }

    Seen m_seen;
    QPointer<tessary::frmTab> m_tab;
    bool m_inside = false;
};

// A user's request, which starts the clocks given at the user's input.
using Request = std::function<void(const std::function<void()> &startClocks)>;

// One request under a 5 ms timer, until its rows are painted and fetched;
// the table window it opened is closed after.
Figures measure(GridPaints &paints, const Request &request) {
    Figures f;
    QElapsedTimer wall;
    double cpuStart = 0;
    bench::StallWatch stalls;
    bool paged = false;
    paints.arm([&](int records) {
        if (records > 0 && f.firstRecord == 0) {
            f.firstRecord = msSince(wall);
            f.firstRecordCpu = threadCpuMs() - cpuStart;
        }
        if (records >= PageRows) {
            f.firstPage = msSince(wall);
            f.firstPageCpu = threadCpuMs() - cpuStart;
            paged = true;
            paints.disarm();
        }
    });
    resetPeak();
    stalls.start();
    request([&] {
        stalls.restart();
        wall.start();
        cpuStart = threadCpuMs();
    });
    auto fetched = [&] {
        if (!paged || !paints.tab())
            return false;
        const ado::RecordsetPtr rs = recordsetOf(paints.tab());
        return rs && !(rs->State() & ado::adStateFetching);
    };
    QElapsedTimer limit;
    limit.start();
    while (!fetched() && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    f.longestGap = stalls.finish();
    f.peakKb = statusKb("VmHWM");
    tessary::frmTab *tab = paints.tab();
    if (const ado::RecordsetPtr rs = tab ? recordsetOf(tab) : nullptr)
        f.rowsShown = rs->RecordCount();
    ProgramWindows::close(tab);
    return f;
}

// The rows of a query that are not held: resident sizes before, at most and
// after closing, beside the size before.
int hugeResult(const QStringList &args) {
    const long rows = args.size() > 2 ? args.at(2).toLong() : 100000;
    const long chars = args.size() > 3 ? args.at(3).toLong() : 21000;
    QTemporaryDir dir;
    bench::useOwnFolders(dir);
    const QString file = dir.filePath(QStringLiteral("huge.sqlite"));
    {
        sqlite3 *db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        const QByteArray make =
            QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, n INT);"
                           "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                           "WHERE i < %1) INSERT INTO big SELECT i, i * 7 FROM k;"
                           "CREATE TABLE bigtext (t TEXT);"
                           "INSERT INTO bigtext VALUES (printf('%.*c', %2, 'x'));")
                .arg(rows)
                .arg(chars)
                .toUtf8();
        sqlite3_exec(db, make.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ProgramWindows program;
    if (!program.open(file)) {
        std::fprintf(stderr, "the file did not open\n");
        return 1;
    }
    GridPaints paints;
    // The command window opens on the connection of the node selected: the
    // table's, opened once and closed as the other rounds do.
    const QString table = program.objectKey(QStringLiteral("Tables"), QStringLiteral("big"));
    if (table.isEmpty()) {
        std::fprintf(stderr, "the table's node was not found\n");
        return 1;
    }
    measure(paints,
            [&](const std::function<void()> &start) { program.openFromTree(table, start); });
    QApplication::processEvents();
    const long before = statusKb("VmRSS");
    resetPeak();
    QElapsedTimer wall;
    wall.start();
    paints.arm([](int) {});
    program.runFromCommandWindow(
        QStringLiteral("SELECT b.id, b.n, t.t FROM big b CROSS JOIN bigtext t"), [] {});
    auto rowsOf = [&]() -> ado::RecordsetPtr {
        return paints.tab() ? recordsetOf(paints.tab()) : nullptr;
    };
    QElapsedTimer limit;
    limit.start();
    auto waitFor = [&](const std::function<bool()> &done) {
        while (!done() && limit.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return done();
    };
    const bool fetched = waitFor([&] {
        const ado::RecordsetPtr rs = rowsOf();
        return rs && !(rs->State() & ado::adStateFetching);
    });
    const double fetchedMs = msSince(wall);
    tessary::frmTab *tab = paints.tab();
    auto *grid = tab ? tab->findChild<forms::FlexGrid *>() : nullptr;
    if (!fetched || !grid) {
        std::fprintf(stderr, "the result was not fetched\n");
        return 1;
    }
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    const QString lastId = QString::number(rows);
    const bool atEnd = waitFor([&] {
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            if (grid->TextMatrix(r, grid->FixedCols()) == lastId)
                return true;
        return false;
    });
    const double endMs = msSince(wall);
    const long peak = statusKb("VmHWM");
    ProgramWindows::close(tab);
    QApplication::processEvents();
    const long after = statusKb("VmRSS");
    if (!atEnd) {
        std::fprintf(stderr, "the last row did not show\n");
        return 1;
    }
    const double result = double(rows) * double(chars) / (1024.0 * 1024.0);
    std::printf("result of %ld rows of %ld characters: %.0f MB of text; fetched in %.1f s, "
                "last row shown after %.1f s\n",
                rows, chars, result, fetchedMs / 1000, endMs / 1000);
    std::printf("%-44s %10s %10s %8s\n", "figure", "resident", "baseline", "ratio");
    auto line = [&](const char *figure, long kb) {
        std::printf("%-44s %8.1fMB %8.1fMB %8.2f\n", figure, kb / 1024.0, before / 1024.0,
                    double(kb) / double(before));
    };
    line("before the command (baseline)", before);
    line("at most, until the last row showed", peak);
    line("after closing the result's window", after);
    std::printf("%-44s %8.1fMB %8.0fMB %8.4f   (goal: under 200 MB for 20 GB)\n",
                "growth at most beside the result", (peak - before) / 1024.0, result,
                (peak - before) / 1024.0 / result);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1) == QLatin1String("--huge"))
        return hugeResult(args);
    const long rows = args.size() > 1 ? args.at(1).toLong() : 1000000;
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;

    QTemporaryDir dir;
    bench::useOwnFolders(dir);
    const QString file = dir.filePath(QStringLiteral("bench.sqlite"));
    bench::makeTable(file, rows);

    ProgramWindows program;
    const QString table = program.open(file)
                              ? program.objectKey(QStringLiteral("Tables"), QStringLiteral("t"))
                              : QString();
    if (table.isEmpty()) {
        std::fprintf(stderr, "the table's node was not found\n");
        return 1;
    }
    GridPaints paints;
    std::vector<Figures> tree, command;
    // The file in the system's cache before the first round.
    {
        sqlite3 *db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        long count = 0;
        bench::scanKeys(db, "SELECT * FROM t", count);
        sqlite3_close(db);
    }
    for (int i = 0; i < rounds; ++i) {
        tree.push_back(measure(paints, [&](const std::function<void()> &start) {
            program.openFromTree(table, start);
        }));
        command.push_back(measure(paints, [&](const std::function<void()> &start) {
            program.runFromCommandWindow(QStringLiteral("SELECT * FROM t"), start);
        }));
        std::fprintf(stderr,
                     "round %d, first page: tree %.1f ms (cpu %.1f), command %.1f ms (cpu %.1f)\n",
                     i + 1, tree.back().firstPage, tree.back().firstPageCpu,
                     command.back().firstPage, command.back().firstPageCpu);
        // Each table window reached every row: a figure of a window that
        // showed nothing, or stopped early, would mean nothing.
        if (tree.back().rowsShown != rows || command.back().rowsShown != rows) {
            std::fprintf(stderr, "rows fetched: tree %ld, command %ld, of %ld\n",
                         tree.back().rowsShown, command.back().rowsShown, rows);
            return 1;
        }
    }

    auto line = [&](const char *figure, double Figures::*member, const char *unit,
                    const char *goal) {
        const double c = bench::median(command, std::mem_fn(member));
        const double t = bench::median(tree, std::mem_fn(member));
        std::printf("%-44s %8.2f%s %8.2f%s %8.2f%s\n", figure, c, unit, t, unit, c / t, goal);
    };
    std::printf("table of %ld rows, medians of %d rounds in one process\n", rows, rounds);
    std::printf("%-44s %10s %10s %8s\n", "figure", "command", "tree", "ratio");
    line("request to first painted page of records", &Figures::firstPage, "ms",
         "   (goal: at most 1.5)");
    line("  thread CPU time of it", &Figures::firstPageCpu, "ms", "");
    line("request to first painted record", &Figures::firstRecord, "ms", "");
    line("  thread CPU time of it", &Figures::firstRecordCpu, "ms", "");
    line("longest gap of a 5 ms timer until fetched", &Figures::longestGap, "ms", "");
    std::printf("%-44s %8.1fMB %8.1fMB %8.2f\n", "peak RSS until fetched",
                bench::median(command, std::mem_fn(&Figures::peakKb)) / 1024,
                bench::median(tree, std::mem_fn(&Figures::peakKb)) / 1024,
                bench::median(command, std::mem_fn(&Figures::peakKb)) /
                    bench::median(tree, std::mem_fn(&Figures::peakKb)));
    return 0;
}
