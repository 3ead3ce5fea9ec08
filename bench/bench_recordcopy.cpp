// The record copy of a large table, through the program's windows, against
// the engines' own bulk copies of the same rows in the same run.
//
//   bench_recordcopy [rows] [--no-server]   (1000000 rows by default)
//   BENCH_PERF_CTL=<fifo> (and BENCH_PERF_ACK): perf samples the copies alone
//
// Prints, each with the CPU time of this process beside the wall time:
//  - SQLite to SQLite: Table > Export from the source's table window into an
//    existing table of a second file (Start, the designer's OK, Commit),
//    beside sqlite3's INSERT INTO ... SELECT over ATTACH of the same files;
//  - SQLite to PostgreSQL (when CORVANE_TEST_PG_DSN is set, as under
//    scripts/servers.sh): the same copy into a PostgreSQL table, beside
//    psql's \copy FROM of the same rows as CSV.
#include "bench/benchprogram.h"
#include "bench/benchtable.h"

#include "platform/ado/connection.h"
#include "platform/ado/connectionstring.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/nodes.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/start.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>

namespace {

using bench::msSince;
using bench::processCpuMs;

struct Figure {
    double wallMs = 0;
    double cpuMs = 0;
};

template <class F> Figure measure(F &&work) {
    QElapsedTimer t;
    t.start();
    // Every thread's: the copy to a server reads and sends on two.
    const double cpu = processCpuMs();
    work();
    return {msSince(t), processCpuMs() - cpu};
}

const char *tableSql = "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, city TEXT, amount "
                       "REAL, born DATE, flag BOOLEAN)";

void exec(sqlite3 *db, const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3: %s\n", error);
        std::exit(1);
    }
}

void makeEmptyTable(const QString &file) {
    QFile::remove(file);
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    exec(db, tableSql);
    sqlite3_close(db);
}

// sqlite3's own copy: the destination file with the source attached.
Figure sqliteBaseline(const QString &source, const QString &destination) {
    makeEmptyTable(destination);
    sqlite3 *db = nullptr;
    sqlite3_open(destination.toUtf8().constData(), &db);
    const QByteArray attach = "ATTACH '" + source.toUtf8() + "' AS s";
    exec(db, attach.constData());
    const Figure f = measure([&] {
        exec(db, "BEGIN");
        exec(db, "INSERT INTO t SELECT * FROM s.t");
        exec(db, "COMMIT");
    });
    sqlite3_close(db);
    return f;
}

long sqliteCount(const QString &file) {
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &s, nullptr);
    sqlite3_step(s);
    const long n = long(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// Rows of the destination that differ from the source's, either way, each
// value compared with its storage kind (sqlite3 over ATTACH).
long sqliteDifferences(const QString &source, const QString &destination) {
    sqlite3 *db = nullptr;
    sqlite3_open(destination.toUtf8().constData(), &db);
    exec(db, ("ATTACH '" + source.toUtf8() + "' AS s").constData());
    const char *columns = "id, typeof(name), name, typeof(city), city, typeof(amount), amount, "
                          "typeof(born), born, typeof(flag), flag";
    const QByteArray sql = QByteArray("SELECT count(*) FROM (SELECT ") + columns +
                           " FROM t EXCEPT SELECT " + columns +
                           " FROM s.t) UNION ALL SELECT "
                           "count(*) FROM (SELECT " +
                           columns + " FROM s.t EXCEPT SELECT " + columns + " FROM t)";
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
    long n = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        n += long(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// The program's main window on the source file, its table window open.
class Program {
public:
    explicit Program(const QString &source) {
        window = tessary::Start::Main(QString(), exitCode);
        if (!window || !QTest::qWaitForWindowExposed(window.get()))
            std::exit(1);
        window->resize(1024, 700);
        answers.setFailureHandler([](const QString &why) {
            std::fprintf(stderr, "unexpected question: %s\n", qPrintable(why));
            std::exit(1);
        });
        window->OpenJet(source, 0, false);
        tree = tessary::gTree();
        const QString connection = lastConnection();
        const QString tables = connection + tessary::KeySeparator + QStringLiteral("Tables");
        tree->SelectNode(vb::Variant(tables));
        sourceNode = tree->Nodes().find(tables + tessary::KeySeparator + QStringLiteral("t"));
        if (!sourceNode)
            std::exit(1);
        tree->SelectNode(vb::Variant(sourceNode));
        tree->OpenTbl(tessary::CTable(sourceNode));
        tab = tessary::FindTabForm(sourceNode);
        if (!tab)
            std::exit(1);
        // The user starts the copy once the window has its records.
        while (fetching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QString lastConnection() const {
        const forms::NodePtr root = tree->Nodes().find(tessary::RootKey);
        return root->Child()->LastSibling()->Key();
    }
    bool fetching() const {
        ado::RecordsetPtr rs = tab->Recordset();
        return rs && (rs->State() & ado::adStateFetching);
    }

    // Table > Export with the source window active, the destination table
    // selected in the tree, Start, the designer's OK; measured from Start to
    // the end of Commit.
    Figure copyInto(const QString &destinationKey) {
        tree->SelectNode(vb::Variant(sourceNode));
        tab->showInFront();
        QCoreApplication::processEvents();
        window->menuItem(QStringLiteral("mnuTExport"))->trigger();
        tessary::frmExport *copy = tessary::frmExport::instance(false);
        if (!copy)
            std::exit(1);
        tree->SelectNode(vb::Variant(destinationKey));
        auto *start = copy->findChild<QPushButton *>(QStringLiteral("optStart"));
        bench::perfControl("enable");
        const Figure f = measure([&] {
            start->click();
            tessary::frmStruct *designer = nullptr;
            for (QWidget *w : window->findChildren<QWidget *>())
                if (auto *d = dynamic_cast<tessary::frmStruct *>(w); d && d->isVisible())
                    designer = d;
            if (!designer)
                std::exit(1);
            designer->findChild<QPushButton *>(QStringLiteral("cmdCreateTable"))->click();
            while (copy->state() != tessary::frmExport::Transferred) {
                if (copy->state() == tessary::frmExport::DefiningDestination ||
                    copy->state() == tessary::frmExport::PausedOnBadRecord) {
                    const auto *bar = copy->findChild<QStatusBar *>();
                    std::fprintf(stderr, "the copy stopped (%d): %s\n", copy->state(),
                                 bar ? qPrintable(bar->currentMessage()) : "");
                    std::exit(1);
                }
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
            answers.answerMessage(forms::vbYes);
            start->click(); // Commit
        });
        bench::perfControl("disable");
        QCoreApplication::processEvents();
        return f;
    }

    int exitCode = 0;
    std::unique_ptr<tessary::MDIForm1> window;
    forms::ScriptedAnswerer answers;
    tessary::CTree *tree = nullptr;
    forms::NodePtr sourceNode;
    tessary::frmTab *tab = nullptr;
};

void print(const char *what, const Figure &ours, const Figure &theirs, const char *baseline) {
    // A baseline run by another process (psql) has no CPU time of its own
    // here: its ratio would mean nothing.
    const QByteArray cpuRatio = theirs.cpuMs >= 1
                                    ? QByteArray::number(ours.cpuMs / theirs.cpuMs, 'f', 2)
                                    : QByteArrayLiteral("-");
    std::printf("%-34s %10.0fms %10.0fms %7.2f   cpu %8.0fms / %8.0fms %7s   (%s; goal: at "
                "most 3)\n",
                what, ours.wallMs, theirs.wallMs, ours.wallMs / theirs.wallMs, ours.cpuMs,
                theirs.cpuMs, cpuRatio.constData(), baseline);
}

// psql's connection to the server of the tests: the parts of the driver
// connection string scripts/servers.sh sets beside the data source name.
QStringList psqlArguments() {
    const ado::ConnectionString parts(qEnvironmentVariable("CORVANE_TEST_PG_DRIVER"));
    const QString conninfo =
        QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
            .arg(parts.value(QStringLiteral("Server")), parts.value(QStringLiteral("Port")),
                 parts.value(QStringLiteral("Database")), parts.value(QStringLiteral("Uid")));
    return {QStringLiteral("-X"), QStringLiteral("-q"),
            QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-d"), conninfo};
}

void serverPart(Program &program, const QString &source, long rows) {
    const QString odbc = qEnvironmentVariable("CORVANE_TEST_PG_DSN");
    if (odbc.isEmpty()) {
        std::printf(
            "SQLite to PostgreSQL: no CORVANE_TEST_PG_DSN (run under scripts/servers.sh)\n");
        return;
    }
    auto pg = std::make_shared<ado::Connection>();
    pg->Open(QStringLiteral("Provider=MSDASQL.1;") + odbc);
    pg->Execute(QStringLiteral("DROP TABLE IF EXISTS bench_t"));
    pg->Execute(QStringLiteral("CREATE TABLE bench_t (id INTEGER PRIMARY KEY, name TEXT, city "
                               "TEXT, amount DOUBLE PRECISION, born DATE, flag BOOLEAN)"));

    // The same rows as CSV for psql.
    const QString csv = QFileInfo(source).dir().filePath(QStringLiteral("rows.csv"));
    {
        sqlite3 *db = nullptr;
        sqlite3_open(source.toUtf8().constData(), &db);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT id, name, city, amount, born, CASE flag WHEN 0 THEN 'f' ELSE "
                           "'t' END FROM t WHERE id <= ?1",
                           -1, &s, nullptr);
        sqlite3_bind_int64(s, 1, rows);
        QFile out(csv);
        out.open(QIODevice::WriteOnly);
        while (sqlite3_step(s) == SQLITE_ROW) {
            QByteArray line;
            for (int c = 0; c < 6; ++c)
                line += (c ? "," : "") +
                        QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, c)));
            out.write(line + '\n');
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    QStringList args = psqlArguments();
    args << QStringLiteral("-c")
         << QStringLiteral("\\copy bench_t FROM '%1' WITH (FORMAT csv)").arg(csv);
    QProcess psql;
    psql.setProcessChannelMode(QProcess::ForwardedChannels);
    const Figure copy = measure([&] {
        psql.start(QStringLiteral("psql"), args);
        psql.waitForFinished(-1);
    });
    if (psql.exitCode() != 0) {
        std::printf("psql failed; no server figures\n");
        return;
    }
    pg->Execute(QStringLiteral("TRUNCATE bench_t"));

    tessary::MakeTree(QString(), QString(), QStringLiteral("pg"), pg);
    const QString connection = program.lastConnection();
    const QString database = pg->DefaultDatabase();
    const QString tables = connection + tessary::KeySeparator + database + tessary::KeySeparator +
                           QStringLiteral("public") + tessary::KeySeparator +
                           QStringLiteral("Tables");
    program.tree->SelectNode(
        vb::Variant(tables + tessary::KeySeparator + QStringLiteral("bench_t")));
    const Figure ours =
        program.copyInto(tables + tessary::KeySeparator + QStringLiteral("bench_t"));
    ado::RecordsetPtr rs = pg->Execute(QStringLiteral("SELECT count(*) FROM bench_t"));
    const long copied = long(vb::CLng(rs->Fields()->Item(std::int32_t(0))->Value()));
    std::printf("rows in the PostgreSQL table: %ld\n", copied);
    print("SQLite to PostgreSQL", ours, copy, "psql \\copy FROM, its process's wall time");
    pg->Execute(QStringLiteral("DROP TABLE IF EXISTS bench_t"));
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first argument that is a number; --no-server alone keeps the default.
    long rows = 1000000;
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool number = false;
        const long given = args.at(i).toLong(&number);
        if (number) {
            rows = given;
            break;
        }
    }
    QTemporaryDir dir;
    bench::useOwnFolders(dir);
    const QString source = dir.filePath(QStringLiteral("source.sqlite"));
    const QString baselineFile = dir.filePath(QStringLiteral("baseline.sqlite"));
    const QString destination = dir.filePath(QStringLiteral("destination.sqlite"));
    bench::makeTable(source, rows);

    sqliteBaseline(source, baselineFile); // the source in the system's cache
    const Figure theirs = sqliteBaseline(source, baselineFile);
    makeEmptyTable(destination);

    Program program(source);
    program.window->OpenJet(destination, 0, false);
    const QString tables =
        program.lastConnection() + tessary::KeySeparator + QStringLiteral("Tables");
    program.tree->SelectNode(vb::Variant(tables));
    const Figure ours = program.copyInto(tables + tessary::KeySeparator + QStringLiteral("t"));
    std::printf("table of %ld rows, 6 columns\n", rows);
    std::printf("rows in the destination: %ld, differing from the source: %ld\n",
                sqliteCount(destination), sqliteDifferences(source, destination));
    std::printf("%-34s %12s %12s %7s\n", "figure", "record copy", "baseline", "ratio");
    print("SQLite to SQLite", ours, theirs, "sqlite3 INSERT ... SELECT over ATTACH");

    if (!args.contains(QStringLiteral("--no-server")))
        serverPart(program, source, rows);
    return 0;
}
