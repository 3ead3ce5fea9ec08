// Keyset cursor against a raw row id scan of the same table, in one run.
//
//   bench_ado_keyset [rows]        (1000000 by default)
//
// Prints, for a table of <rows> rows and 6 columns made in a temporary file:
//  - time until Open of a keyset cursor with asynchronous fetch returns with
//    the first 50 rows read, beside reading the first 50 rows raw;
//  - time until FetchComplete, beside a raw scan of every row id;
//  - time of MoveLast after a complete fetch, and the bytes held per row.
#include "platform/ado/recordset.h"

#include "bench/benchtable.h"
#include <QCoreApplication>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>

namespace {

using bench::makeTable;
using bench::msSince;

long residentKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The baselines: the engine alone, on its own connection.
struct Raw {
    double first50 = 0;
    double scan = 0;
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
    r.scan = bench::scanKeys(db, "SELECT rowid FROM t ORDER BY rowid", r.count);
    sqlite3_close(db);
    return r;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    std::printf("making a table of %ld rows, 6 columns...\n", rows);
    makeTable(path, rows);

    // Warm the file cache so that both sides read from memory.
    measureRaw(path);
    const Raw raw = measureRaw(path);

    auto c = std::make_shared<ado::Connection>();
    c->Open(QStringLiteral("Provider=SQLite;Data Source=%1").arg(path));
    const long before = residentKb();

    QElapsedTimer t;
    t.start();
    auto rs = ado::Recordset::create();
    bool complete = false;
    double completeAt = 0;
    rs->FetchComplete.connect([&](ado::ErrorPtr &, ado::EventStatusEnum &, ado::RecordsetPtr &) {
        complete = true;
        completeAt = msSince(t);
    });
    rs->Open(QStringLiteral("t"), c, ado::adOpenKeyset, ado::adLockOptimistic,
             ado::adCmdTable | ado::adAsyncFetch);
    for (int i = 0; i < 50 && !rs->EOF_(); ++i) {
        for (int f = 0; f < 6; ++f)
            rs->Fields()->Item(f)->Value();
        rs->MoveNext();
    }
    const double firstRows = msSince(t);
    while (!complete)
        QCoreApplication::processEvents();
    const long keysetKb = residentKb() - before;
    const long count = rs->RecordCount();

    t.restart();
    rs->MoveLast();
    rs->Fields()->Item(0)->Value();
    const double last = msSince(t);
    const double keyBytes = double(rs->store()->keyBytes()) / double(count);

    std::printf("\n%-38s %10s %10s %8s\n", "figure", "ado", "raw", "ratio");
    std::printf("%-38s %8.2fms %8.2fms %8.2f   (target: within 20 ms)\n",
                "open + first 50 rows read", firstRows, raw.first50, firstRows / raw.first50);
    std::printf("%-38s %8.2fms %8.2fms %8.2f   (target: at most 2)\n",
                "complete keyset vs row id scan", completeAt, raw.scan, completeAt / raw.scan);
    std::printf("%-38s %8.2fms %8.2fms %8.2f\n", "MoveLast vs row id scan", last, raw.scan,
                last / raw.scan);
    std::printf("%-38s %8.2f B %10s %8s   (target: at most 16)\n", "keys held per row", keyBytes,
                "", "");
    std::printf("%-38s %8.2f B %10s %8s\n", "resident growth per row",
                double(keysetKb) * 1024.0 / double(count), "", "");
    std::printf("rows: %ld (raw scan saw %ld)\n", count, raw.count);
    return count == raw.count ? 0 : 1;
}
