#pragma once

// What the benchmarks share: a table of generated rows in a SQLite file
// (with a share of its rows deleted), elapsed milliseconds, medians, the
// process's memory, the longest stall of the event loop, and a load of other
// processes beside the run.

#include "bench/stalltrace.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The median of some figures.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of one figure of the runs.
template <class Run, class F> double median(const std::vector<Run> &runs, F figure) {
    std::vector<double> values;
    for (const Run &r : runs)
        values.push_back(double(figure(r)));
    return median(std::move(values));
}

// Whether the row of an id is one of the deleted share `gaps` of the rows:
// spread over the table as deletions are, the same in every run. The same
// test as SQL, for an id named `id`.
inline bool deletedRow(long long id, double gaps) {
    return double((id * 2654435761LL) % 1000003) < gaps * 1000003.0;
}
inline QByteArray deletedRowSql(double gaps) {
    return QByteArray("(id * 2654435761) % 1000003 < ") + QByteArray::number(gaps * 1000003.0, 'f');
}

// Table t: id, name, city, amount, born, flag; ids 1..rows, less the share
// `gaps` of them deleted (see deletedRow). A table bench_shape tells what a
// file holds, so that a file made once is used again (see keepTable).
inline void makeTable(const QString &path, long rows, double gaps = 0) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                 "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, city TEXT, amount REAL,"
                 " born DATE, flag BOOLEAN); BEGIN",
                 nullptr, nullptr, nullptr);
    const QByteArray insert = "WITH RECURSIVE k(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM k "
                              "WHERE id < " +
                              QByteArray::number(qlonglong(rows)) +
                              ") INSERT INTO t SELECT id, 'name ' || id, 'city ' || (id % 100),"
                              " id * 0.5, '2020-01-01', id % 2 FROM k" +
                              (gaps > 0 ? " WHERE NOT (" + deletedRowSql(gaps) + ")" : "");
    sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr);
    const QByteArray shape = "CREATE TABLE bench_shape (rows INTEGER, gaps REAL);"
                             "INSERT INTO bench_shape VALUES (" +
                             QByteArray::number(qlonglong(rows)) + ", " +
                             QByteArray::number(gaps, 'g', 17) + ")";
    sqlite3_exec(db, shape.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Makes table t in the file unless the file holds it with that shape
// already; a file of another shape is made anew.
inline void keepTable(const QString &path, long rows, double gaps) {
    bool same = false;
    if (QFile::exists(path)) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt *s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT rows, gaps FROM bench_shape", -1, &s, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                same = sqlite3_column_int64(s, 0) == rows && sqlite3_column_double(s, 1) == gaps;
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
    }
    if (same)
        return;
    QFile::remove(path);
    std::printf("making a table of %ld rows with %g of them deleted in %s...\n", rows, gaps,
                qPrintable(path));
    std::fflush(stdout);
    makeTable(path, rows, gaps);
}

// The options of the benchmarks of a table: the rows (the first plain
// argument), --gaps <share of rows deleted>, --load <processes> (0: none;
// "--load" alone: one a core).
struct TableOptions {
    long rows = 1000000;
    double gaps = 0;
    int load = 0;
};

inline TableOptions tableOptions(int argc, char **argv, long rows) {
    TableOptions o;
    o.rows = rows;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--gaps" && i + 1 < argc) {
            o.gaps = std::atof(argv[++i]);
        } else if (a == "--load") {
            o.load = i + 1 < argc && argv[i + 1][0] != '-' ? std::atoi(argv[++i])
                                                           : int(sysconf(_SC_NPROCESSORS_ONLN));
        } else if (!a.startsWith("--")) {
            o.rows = std::atol(argv[i]);
        }
    }
    return o;
}

// Other processes that keep the cores busy while it lives, as a stress test
// started from another terminal does: one process in a session of its own
// forks the others, and each spins until it is killed (and dies with the
// benchmark). The system shares the processor between sessions first, so
// the benchmark meets the load as it would meet such a test's.
class Load {
public:
    explicit Load(int processes) {
        if (processes <= 0)
            return;
        m_leader = fork();
        if (m_leader > 0)
            m_processes = processes;
        if (m_leader != 0)
            return;
        setsid();
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(0);
        for (int i = 1; i < processes; ++i) {
            const pid_t leader = getpid();
            if (fork() == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != leader)
                    _exit(0);
                break;
            }
        }
        volatile unsigned long spin = 0;
        for (;;)
            spin = spin + 1;
    }
    ~Load() {
        if (m_leader <= 0)
            return;
        // The others die with the one that forked them.
        kill(m_leader, SIGKILL);
        waitpid(m_leader, nullptr, 0);
    }
    Load(const Load &) = delete;
    Load &operator=(const Load &) = delete;
    int processes() const { return m_processes; }

private:
    pid_t m_leader = 0;
    int m_processes = 0;
};

// Runs f on a thread of its own and waits for it: a baseline that keeps a
// core busy for seconds is measured there, so that the thread of the event
// loop does not start the measured work owing the system that time (its
// share of the processor would be cut until the others caught up).
template <class F> void onThread(F f) {
    std::thread(std::move(f)).join();
}

// Lets the event loop idle for a second, as a program's does before the
// user opens something: after a baseline that kept a core busy, the system
// first gives the other processes their share back, and the measured work
// would wait for that instead of for itself.
inline void settle() {
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

// The machine's load average of the last minute.
inline double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long statusKb(const char *name) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Starts the peak of resident memory again from what is resident now.
inline void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A thread that does nothing but sleep a millisecond at a time, noting when
// it woke late. While it was held as well, the whole process was: the
// machine's other processes or its host ran instead, whatever the process
// itself did.
class PauseWatch {
public:
    PauseWatch() : m_thread([this] { run(); }) {}
    ~PauseWatch() {
        m_stop = true;
        m_thread.join();
    }
    // Of the span from..to (CLOCK_MONOTONIC ns), how long the watch was held.
    std::int64_t heldWithin(std::int64_t from, std::int64_t to) {
        std::lock_guard lock(m_mutex);
        std::int64_t held = 0;
        for (const auto &[start, end] : m_pauses)
            held += std::max<std::int64_t>(0, std::min(end, to) - std::max(start, from));
        return held;
    }

private:
    static constexpr std::int64_t Period = 1000000;
    void run() {
        std::int64_t before = StallTrace::now();
        while (!m_stop) {
            const timespec period{0, Period};
            nanosleep(&period, nullptr);
            const std::int64_t now = StallTrace::now();
            // Woken more than 2 ms late: held from when it was due.
            if (now - before > Period + 2000000) {
                std::lock_guard lock(m_mutex);
                m_pauses.emplace_back(before + Period, now);
            }
            before = now;
        }
    }
    std::mutex m_mutex;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_pauses;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The longest gap between two timeouts of a 1 ms timer while `work` runs
// from the event loop and until `done` is true: how long the event loop was
// kept from its events. endedAt: when the longest gap ended, in ms from the
// start. ownLongest: the longest gap less the time in it the whole process
// was held (PauseWatch), i.e. what the process kept its own event loop
// from. afterWork: the longest gap that began once the turn that ran `work`
// was over (the fill, without the open). With BENCH_STALL_TRACE set, prints
// where the thread was during the longest gap (StallTrace).
inline double longestGap(const std::function<void()> &work, const std::function<bool()> &done,
                         double *endedAt = nullptr, double *ownLongest = nullptr,
                         double *afterWork = nullptr) {
    PauseWatch pauses;
    std::vector<std::pair<std::int64_t, std::int64_t>> gaps; // over 2 ms, CLOCK_MONOTONIC
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    std::int64_t lastAt = StallTrace::now();
    qint64 longest = 0;
    qint64 longestEnd = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    StallTrace *const trace = StallTrace::instance();
    std::int64_t traceAt = 0; // the longest gap's end, CLOCK_MONOTONIC
    std::int64_t workEnd = 0;
    std::int64_t later = 0; // the longest gap after the turn that ran the work
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const std::int64_t nowAt = StallTrace::now();
        if (trace)
            trace->tick();
        if (now - last > longest) {
            if (trace)
                traceAt = nowAt;
            longest = now - last;
            longestEnd = now;
        }
        if (nowAt - lastAt > 2000000)
            gaps.emplace_back(lastAt, nowAt);
        if (workEnd && lastAt >= workEnd)
            later = std::max(later, nowAt - lastAt);
        last = now;
        lastAt = nowAt;
    });
    ticker.start();
    if (trace)
        trace->start();
    bool started = false;
    QTimer::singleShot(5, [&] {
        work();
        started = true;
        workEnd = StallTrace::now();
    });
    while (!started || !done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // One more tick sees the gap of the last slice.
    const qint64 endAt = clock.nsecsElapsed();
    while (last < endAt)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (trace) {
        trace->stop();
        trace->print(traceAt - longest, traceAt);
    }
    if (endedAt)
        *endedAt = double(longestEnd) / 1e6;
    if (afterWork)
        *afterWork = double(later) / 1e6;
    if (ownLongest) {
        std::int64_t own = 0;
        for (const auto &[from, to] : gaps)
            own = std::max(own, to - from - pauses.heldWithin(from, to));
        *ownLongest = double(own) / 1e6;
    }
    return double(longest) / 1e6;
}

// The stall figures of a run, against a frame of 16 ms.
struct Stalls {
    double longest = 0; // ms, longestGap
    double endedAt = 0;
    double idle = 0; // the idle loop's, as long (idleGap)
    double own = 0;  // less the machine's pauses
    double fill = 0; // after the open's own turn
};

inline void printStalls(const Stalls &s) {
    constexpr double Frame = 16.0;
    const auto met = [](double ms) { return ms <= Frame ? "met" : "NOT MET"; };
    std::printf("%-40s %8.2fms %8.2fms %8.2f   (goal: at most 1 frame; ended %.0f ms in) %s\n",
                "longest stall / one frame (16 ms)", s.longest, Frame, s.longest / Frame, s.endedAt,
                met(s.longest));
    std::printf("%-40s %8.2fms %8.2fms %8.2f\n", "longest stall / idle loop's, as long", s.longest,
                s.idle, s.longest / s.idle);
    std::printf("%-40s %8.2fms %8.2fms %8.2f   (goal: at most 1 frame) %s\n",
                "  less the machine's pauses / one frame", s.own, Frame, s.own / Frame, met(s.own));
    std::printf("%-40s %s\n", "",
                "(the time in it that a thread of the process that only sleeps was held too)");
    std::printf("%-40s %8.2fms %8.2fms %8.2f   (goal: at most 1 frame) %s\n",
                "  after the open's own turn / one frame", s.fill, Frame, s.fill / Frame,
                met(s.fill));
}

// The longest gap of the same timer while the event loop idles for `ms`
// (at least 200, at most 15000): what the machine's other processes alone
// make of it, measured after the work for as long as the work took.
inline double idleGap(double ms) {
    const qint64 length = qint64(std::clamp(ms, 200.0, 15000.0));
    QElapsedTimer idle;
    return longestGap([] {},
                      [&] {
                          if (!idle.isValid())
                              idle.start();
                          return idle.elapsed() >= length;
                      });
}

// Steps a statement that gives one key a row to its end; the milliseconds it
// took, the rows in count and, where asked, the milliseconds to the first row.
inline double scanKeys(sqlite3 *db, const char *sql, long &count, double *first = nullptr) {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    count = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (count++ == 0 && first)
            *first = msSince(t);
        sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    return msSince(t);
}

// The same by the engine alone, on a read-only connection of its own to the
// file.
inline double scanFileKeys(const QString &path, const char *sql, long &count,
                           double *first = nullptr) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const double ms = scanKeys(db, sql, count, first);
    sqlite3_close(db);
    return ms;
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
