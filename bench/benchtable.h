#pragma once

// What the benchmarks share: a table of generated rows in a SQLite file,
// elapsed milliseconds, and medians.

#include <QByteArray>
#include <QElapsedTimer>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sqlite3.h>

namespace bench {

// Offscreen, unless the caller chose a platform: the figures are the same
// on a desktop, and the runs need none. Before the application is made.
inline void offscreenUnlessChosen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline double msSince(const QElapsedTimer &t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Milliseconds of CPU time the calling thread has used: the load of other
// processes disturbs it less than the wall clock.
inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The same for every thread of the process.
inline double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The median of one figure of the runs.
template <class Run, class F> double median(const std::vector<Run> &runs, F figure) {
    std::vector<double> values;
    for (const Run &r : runs)
        values.push_back(double(figure(r)));
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Table t: id, name, city, amount, born, flag; rows 1..rows.
inline void makeTable(const QString &path, long rows) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                 "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, city TEXT, amount REAL,"
                 " born DATE, flag BOOLEAN); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO t VALUES (?1, 'name ' || ?1, 'city ' || (?1 % 100),"
                       " ?1 * 0.5, '2020-01-01', ?1 % 2)",
                       -1, &s, nullptr);
    for (long i = 1; i <= rows; ++i) {
        sqlite3_bind_int64(s, 1, i);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Steps a statement that gives one key a row to its end; the milliseconds it
// took, and the rows in count.
inline double scanKeys(sqlite3 *db, const char *sql, long &count) {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    count = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        sqlite3_column_int64(s, 0);
        ++count;
    }
    sqlite3_finalize(s);
    return msSince(t);
}

// Tells a waiting `perf record --control=fifo:<BENCH_PERF_CTL>` to start
// ("enable") or stop ("disable") sampling, so that a profile holds the
// measured step alone; with BENCH_PERF_ACK=<fifo>
// (`--control=fifo:<ctl>,<ack>`) it waits for perf's answer. Nothing
// without BENCH_PERF_CTL.
inline void perfControl(const char *command) {
    const QByteArray fifo = qgetenv("BENCH_PERF_CTL");
    if (fifo.isEmpty())
        return;
    if (FILE *f = std::fopen(fifo.constData(), "w")) {
        std::fprintf(f, "%s\n", command);
        std::fclose(f);
    }
    const QByteArray ack = qgetenv("BENCH_PERF_ACK");
    if (!ack.isEmpty())
        if (FILE *f = std::fopen(ack.constData(), "r")) {
            char answer[16];
            (void)std::fgets(answer, sizeof answer, f);
            std::fclose(f);
        }
}

} // namespace bench
