// A folder of text files opened as a database, beside reading the same
// files' bytes, in one run:
//
//   bench_text_folder [megabytes] [--line-only]        (1024 by default)
//
// - a folder holding a CSV of one line of that size (a field no cell takes):
//   the time until the folder is open and the peak memory, beside reading
//   as much of the file as the longest field a cell takes into one text
//   (what any reader holds of the field before it can refuse it); goal: at
//   most 3 times that, whatever the file's size;
// - a folder holding a CSV of that size in rows: the time until the folder
//   is open (its rows wait until a command needs them), beside reading its
//   first megabyte, and then the time of the first count of its rows,
//   beside the SQLite shell's import of the same file into memory;
// - a row saved after another program appended 1,000 rows to that file
//   (only those are read), beside the first count of its rows;
// - a commit of 100,000 new rows into that file (written beside it and
//   renamed), beside copying the file.
// The files are made in a temporary folder (or BENCH_TEXT_FOLDER) and
// removed after.
#include "bench/benchtable.h"

#include "platform/ado/batchinsert.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/textsession.h"
#include "platform/vb/conversions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using bench::msSince;
using bench::statusKb;

constexpr double GoalOpenRatio = 3.0;

// Reads bytes of the file into one text, as the baseline.
double readIntoTextMs(const QString &path, qint64 limit) {
    QElapsedTimer t;
    t.start();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    QString text;
    text.reserve(limit);
    while (text.size() < limit) {
        const QByteArray piece = f.read(1 << 20);
        if (piece.isEmpty())
            break;
        text += QString::fromUtf8(piece);
    }
    return msSince(t);
}

// The SQLite shell's import of the CSV into an in-memory database.
double shellImportMs(const QString &csv) {
    QElapsedTimer t;
    t.start();
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral(":memory:"), QStringLiteral(".mode csv"),
                                            QStringLiteral(".import ") + csv + QStringLiteral(" t"),
                                            QStringLiteral("SELECT count(*) FROM t")});
    shell.waitForFinished(-1);
    if (shell.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", shell.readAllStandardError().constData());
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
    const qint64 fieldChars = ado::text::TextSession::limits().maxFieldChars;
    const double readField = readIntoTextMs(line, fieldChars);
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
        readField, open / readField, GoalOpenRatio,
        open / readField <= GoalOpenRatio ? "met" : "NOT MET");
    std::printf("%-52s %10.1f MB (before %.1f MB)\n", "  peak memory", peakKb / 1024.0,
                beforeKb / 1024.0);
    std::printf("  %s\n", qPrintable(skipped.left(160)));
    QFile::remove(line);
    if (argc > 2 && QByteArray(argv[2]) == "--line-only")
        return 0;

    // Rows: read when first needed.
    const QString rows = many + QStringLiteral("/rows.csv");
    const qint64 count = writeRows(rows, megabytes);
    const double readFirst = readIntoTextMs(rows, qint64(1) << 20);
    const double imported = shellImportMs(rows);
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
        openRows, readFirst, openRows / readFirst);
    std::printf("%-52s %10.1f %10.1f %8.2f  (%lld rows; baseline: sqlite3 .import)\n",
                "  first count of its rows", first, imported, first / imported,
                static_cast<long long>(counted));

    // Another program appends rows, then a row is saved: the appended lines
    // are read alone, beside the first count's read of the whole file.
    {
        QFile log(rows);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
            return 1;
        QByteArray theirs;
        for (int i = 0; i < 1000; ++i)
            theirs +=
                QByteArray::number(count + i + 1) + ",Theirs " + QByteArray::number(i) + ",0.5\n";
        log.write(theirs);
        log.close();
        t.restart();
        c->Execute(QStringLiteral("INSERT INTO [rows#csv] VALUES (-1, 'Mine', 1.25)"));
        const double saved = msSince(t);
        std::printf("%-52s %10.1f %10.1f %8.2f  (beside the first count)\n",
                    "  a row saved after 1,000 rows appended by another", saved, first,
                    saved / first);
    }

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
