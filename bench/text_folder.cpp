// A folder of text files opened as a database, beside reading the same
// files' bytes, in one run:
//
//   bench_text_folder [megabytes]        (1024 by default)
//
// - a folder holding a CSV of one line of that size (a field no cell takes):
//   the time until the folder is open and the peak memory, beside reading
//   the file's first 64 MB (the most the reader looks at before it refuses
//   the field); goal: at most 3 times that, and a bounded memory;
// - a folder holding a CSV of that size in rows: the time until the folder
//   is open (its rows wait until a command needs them) and then the time of
//   the first count of its rows, beside reading all of its bytes;
// - a commit of 100,000 new rows into that file (written beside it and
//   renamed), beside copying the file.
// The files are made in a temporary folder (or BENCH_TEXT_FOLDER) and
// removed after.
#include "bench/benchtable.h"

#include "platform/ado/batchinsert.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using bench::msSince;
using bench::statusKb;

constexpr double GoalOpenRatio = 3.0;

// Reads bytes of the file (all of them when limit < 0), as the baseline.
double readMs(const QString &path, qint64 limit) {
    QElapsedTimer t;
    t.start();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    qint64 read = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buffer.data(), buffer.size());
        if (n <= 0)
            break;
        read += n;
        if (limit >= 0 && read >= limit)
            break;
    }
    return msSince(t);
}

ado::ConnectionPtr openFolder(const QString &folder) {
    auto c = std::make_shared<ado::Connection>();
    c->Open(
        QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text").arg(folder));
    return c;
}

void writeLine(const QString &path, qint64 megabytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::exit(1);
    const QByteArray chunk(1 << 20, '7');
    for (qint64 i = 0; i < megabytes; ++i)
        f.write(chunk);
}

qint64 writeRows(const QString &path, qint64 megabytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::exit(1);
    f.write("Id,Name,Price\n");
    qint64 rows = 0;
    QByteArray block;
    while (f.size() < megabytes << 20) {
        block.clear();
        for (int i = 0; i < 10000; ++i, ++rows)
            block += QByteArray::number(rows + 1) + ",Name " + QByteArray::number(rows) + "," +
                     QByteArray::number(double(rows) / 8) + "\n";
        f.write(block);
    }
    return rows;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
    QTemporaryDir temporary(qEnvironmentVariableIsEmpty("BENCH_TEXT_FOLDER")
                                ? QDir::tempPath() + QStringLiteral("/bench-text-XXXXXX")
                                : qEnvironmentVariable("BENCH_TEXT_FOLDER") +
                                      QStringLiteral("/bench-text-XXXXXX"));
    const QString one = temporary.filePath(QStringLiteral("one"));
    const QString many = temporary.filePath(QStringLiteral("many"));
    QDir().mkpath(one);
    QDir().mkpath(many);

    // One line of a field no cell takes.
    const QString line = one + QStringLiteral("/line.csv");
    writeLine(line, megabytes);
    const double read64 = readMs(line, qint64(64) << 20);
    const long beforeKb = statusKb("VmRSS");
    bench::resetPeak();
    QElapsedTimer t;
    t.start();
    ado::ConnectionPtr c = openFolder(one);
    const double open = msSince(t);
    const long peakKb = statusKb("VmHWM");
    const QString skipped = vb::CStr(c->Properties()->Item("Skipped Files")->Value());
    c->Close();
    std::printf("%-52s %10s %10s %8s\n", "", "ms", "baseline", "ratio");
    std::printf(
        "%-52s %10.1f %10.1f %8.2f  goal <= %.1f: %s\n",
        qPrintable(QStringLiteral("open a folder with a %1 MB one-line CSV").arg(megabytes)), open,
        read64, open / read64, GoalOpenRatio, open / read64 <= GoalOpenRatio ? "met" : "NOT MET");
    std::printf("%-52s %10.1f MB (before %.1f MB)\n", "  peak memory", peakKb / 1024.0,
                beforeKb / 1024.0);
    std::printf("  %s\n", qPrintable(skipped.left(160)));
    QFile::remove(line);

    // Rows: read when first needed.
    const QString rows = many + QStringLiteral("/rows.csv");
    const qint64 count = writeRows(rows, megabytes);
    const double readAll = readMs(rows, -1);
    t.restart();
    c = openFolder(many);
    const double openRows = msSince(t);
    t.restart();
    ado::RecordsetPtr rs = c->Execute(QStringLiteral("SELECT count(*) FROM [rows#csv]"));
    const double first = msSince(t);
    const qint64 counted = qint64(vb::CDbl(rs->Fields()->Item(0)->Value()));
    std::printf(
        "%-52s %10.1f %10.1f %8.2f\n",
        qPrintable(
            QStringLiteral("open a folder with a %1 MB CSV of %2 rows").arg(megabytes).arg(count)),
        openRows, readAll, openRows / readAll);
    std::printf("%-52s %10.1f %10.1f %8.2f  (%lld rows)\n", "  first count of its rows", first,
                readAll, first / readAll, static_cast<long long>(counted));

    // A commit of many rows: the file written beside and renamed.
    {
        ado::BatchInsert insert(
            c, QStringLiteral("[rows#csv]"),
            {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Price")});
        std::vector<ado::Row> added;
        for (int i = 0; i < 100000; ++i)
            added.push_back({std::int32_t(-i), QStringLiteral("New %1").arg(i), double(i) / 4});
        c->BeginTrans();
        std::size_t done = 0;
        t.restart();
        insert.insert(added, done);
        const double inserted = msSince(t);
        t.restart();
        c->CommitTrans();
        const double commit = msSince(t);
        QElapsedTimer copy;
        copy.start();
        QFile::copy(rows, rows + QStringLiteral(".copy"));
        const double copied = msSince(copy);
        std::printf("%-52s %10.1f\n", "  100,000 rows added in a transaction", inserted);
        std::printf("%-52s %10.1f %10.1f %8.2f\n", "  their commit (file written beside, renamed)",
                    commit, copied, commit / copied);
    }
    c->Close();
    return 0;
}
