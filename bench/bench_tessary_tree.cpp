// Expanding a connection's first level in the program's tree against the
// engine's own catalog query for the same names, in one run.
//
//   bench_tessary_tree [tables]        (10000 by default)
//
// SQLite: a file with <tables> tables; the baseline reads their names from
// sqlite_master through the same connection, the measured step registers
// the connection in a shown tree view, fills its first level (the folder
// "Tables" with one node per table) and paints the view. PostgreSQL, when
// CORVANE_TEST_PG_DSN names a server (scripts/servers.sh): a database with
// <tables> tables; the baseline reads their names from pg_class, the
// measured step opens the schema "public" in the tree. MariaDB likewise
// with CORVANE_TEST_MARIADB_DSN, against information_schema.tables. Each
// figure is the best of a few runs, in wall-clock and thread CPU time; each
// line prints both times and their ratio. A first connection on a small
// file loads what the program loads once (the event broker's library)
// before anything is measured, as it is loaded when the user connects.
//
// Environment (SQLite line):
//  - BENCH_PERF_CTL=<fifo> (and BENCH_PERF_ACK): "enable" before each
//    measured fill of the tree and "disable" after its paint, for
//    `perf record --control=fifo:<fifo> -D -1` (see bench::perfControl).
//  - BENCH_TREE_RUNS=<n>: run every step n times (5 by default), for steadier
//    figures on a loaded machine or a profile with more samples.
#include "platform/ado/recordset.h"
#include "platform/ado/sqliteprovider.h"
#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/model/general/viewmodes.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include "bench/benchtable.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

using bench::msSince;
using bench::perfControl;
using bench::threadCpuMs;

// The runs of each step: 5, or BENCH_TREE_RUNS.
int runs() {
    static const int n = std::max(5, qEnvironmentVariableIntValue("BENCH_TREE_RUNS"));
    return n;
}

// Milliseconds of a step: the best of some runs, by wall clock and by the
// thread's CPU time.
struct Time {
    double wall = 1e300;
    double cpu = 1e300;
    void keep(Time run) {
        wall = std::min(wall, run.wall);
        cpu = std::min(cpu, run.cpu);
    }
};

// One run of a step.
template <class Step> Time once(Step step) {
    QElapsedTimer wall;
    const double cpu = threadCpuMs();
    wall.start();
    step();
    return {msSince(wall), threadCpuMs() - cpu};
}

template <class Step> Time best(Step step) {
    Time t;
    for (int i = 0; i < runs(); ++i)
        t.keep(once(step));
    return t;
}

int readNames(const ado::ConnectionPtr &con, const QString &sql) {
    int n = 0;
    for (ado::RecordsetPtr rs = con->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
        const QString name = vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value());
        n += name.isEmpty() ? 0 : 1;
    }
    return n;
}

// A fresh tree view with the program's tree object, for one measurement.
struct Tree {
    Tree() {
        tessary::gConnections().clear();
        tessary::gCOConnections().clear();
        tv = new forms::TreeView;
        tv->resize(400, 600);
        tv->show();
        tessary::setGTree(std::make_unique<tessary::CTree>(tv));
        tessary::AddRootNode();
        QApplication::processEvents();
    }
    // What the user waits for after the reading: the view laid out and painted.
    void paint() const {
        QApplication::processEvents();
        tv->viewport()->repaint();
    }
    ~Tree() {
        tessary::setGTree(nullptr);
        delete tv;
    }
    int children(const QString &key) const {
        forms::NodePtr n = tv->Nodes().find(key);
        return n ? n->Children() : -1;
    }
    forms::TreeView *tv;
};

void report(const char *engine, int tables, Time baseline, Time measured, int shown) {
    std::printf("%-10s %6d tables: catalog query %7.1f ms, first level in the tree %7.1f ms "
                "(%d nodes), ratio %.2f (goal <= 2)\n"
                "           thread CPU: catalog query %7.1f ms, first level in the tree %7.1f "
                "ms, ratio %.2f\n",
                engine, tables, baseline.wall, measured.wall, shown, measured.wall / baseline.wall,
                baseline.cpu, measured.cpu, measured.cpu / baseline.cpu);
}

void makeSqliteFile(const QString &path, int tables) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr,
                 nullptr);
    for (int i = 0; i < tables; ++i) {
        const QByteArray sql = QStringLiteral("CREATE TABLE \"table %1\" (id INTEGER)")
                                   .arg(i, 5, 10, QLatin1Char('0'))
                                   .toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

ado::ConnectionPtr openSqlite(const QString &path) {
    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
    return con;
}

// One connection on a small file, not measured: what the process loads on
// its first connection.
void warmUp(const QTemporaryDir &dir) {
    const QString path = dir.filePath(QStringLiteral("small.db"));
    makeSqliteFile(path, 1);
    const ado::ConnectionPtr con = openSqlite(path);
    Tree tree;
    tessary::MakeTree(QString(), QString(), QStringLiteral("small.db"), con);
    tree.paint();
    con->Close();
}

void sqliteLine(int tables) {
    QTemporaryDir dir;
    warmUp(dir);
    const QString path = dir.filePath(QStringLiteral("many.db"));
    makeSqliteFile(path, tables);
    const ado::ConnectionPtr con = openSqlite(path);
    const QString catalogQuery =
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'");
    int names = 0;
    // Where the time may go, each measured apart from the fill: the
    // provider's tables rowset alone, and as many bare nodes added to a
    // sorted parent of a tree view.
    int n = 0;
    const Time rowset = best([&] {
        n = 0;
        ado::RecordsetPtr rs = con->OpenSchema(ado::adSchemaTables);
        const ado::FieldPtr name = rs->Fields()->Item(std::int32_t(2));
        for (; !rs->EOF_(); rs->MoveNext())
            n += vb::CStr(name->Value()).isEmpty() ? 0 : 1;
    });
    const Time bareNodes = best([&] {
        forms::TreeView tv;
        forms::NodePtr root = tv.Nodes().Add(vb::Variant::missing(), forms::tvwLast,
                                             QStringLiteral("r"), QStringLiteral("r"));
        root->setSorted(true);
        for (int i = 0; i < n; ++i)
            tv.Nodes().Add(QStringLiteral("r"), forms::tvwChild, QStringLiteral("k%1").arg(i),
                           QStringLiteral("table %1").arg(i, 5, 10, QLatin1Char('0')));
    });
    // The baseline and the measured step take turns, so that a spell of
    // load on the machine falls on both alike.
    int shown = 0;
    Time baseline;
    Time measured;
    for (int i = 0; i < runs(); ++i) {
        baseline.keep(once([&] { names = readNames(con, catalogQuery); }));
        Tree tree;
        perfControl("enable");
        measured.keep(once([&] {
            tessary::MakeTree(QString(), QString(), QStringLiteral("many.db"), con);
            tree.paint();
        }));
        perfControl("disable");
        shown =
            tree.children(QStringLiteral("Z1") + tessary::KeySeparator + QStringLiteral("Tables"));
    }
    report("SQLite", names, baseline, measured, shown);
    // Not parts of the fill timed above: each step alone, in runs of its own.
    std::printf("           measured apart, best of %d runs: the tables rowset alone %7.1f ms "
                "(ratio %.2f), as many bare nodes added to a sorted tree %7.1f ms (ratio %.2f)\n",
                runs(), rowset.wall, rowset.wall / baseline.wall, bareNodes.wall,
                bareNodes.wall / baseline.wall);
    con->Close();
}

// A server engine through ODBC: a fresh database of <tables> tables, its
// names by the engine's catalog query against a refresh of the node that
// holds its "Tables" folder.
struct ServerEngine {
    const char *name;
    const char *dsnVariable;
    QString makeTables;   // %1: the number of tables
    QString catalogQuery; // %1: the database
    bool schemas;         // the folder lies in the schema "public", else in the catalog
};

void serverLine(const ServerEngine &engine, int tables) {
    const QString dsn = qEnvironmentVariable(engine.dsnVariable);
    if (dsn.isEmpty()) {
        std::printf("%s skipped: no %s (run under scripts/servers.sh)\n", engine.name,
                    engine.dsnVariable);
        return;
    }
    const QString database =
        QStringLiteral("corvane_bench_%1").arg(QCoreApplication::applicationPid());
    auto admin = std::make_shared<ado::Connection>();
    admin->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn);
    admin->Execute(QStringLiteral("CREATE DATABASE ") + database);
    {
        auto con = std::make_shared<ado::Connection>();
        con->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn + QStringLiteral(";Database=") +
                  database);
        con->Execute(engine.makeTables.arg(tables - 1));
        const QString catalogQuery =
            QString(engine.catalogQuery).replace(QStringLiteral("%1"), database);
        int names = 0;
        // Where the time may go, measured apart from the refresh: the
        // provider's tables rowset of the schema alone.
        const vb::Variant schemaName =
            engine.schemas ? vb::Variant(QStringLiteral("public")) : vb::Variant();
        int n = 0;
        const Time rowset = best([&] {
            n = 0;
            for (ado::RecordsetPtr rs = con->OpenSchema(
                     ado::adSchemaTables,
                     vb::Variant::array({vb::Variant(database), schemaName, vb::Variant(),
                                         vb::Variant(QStringLiteral("TABLE"))}));
                 !rs->EOF_(); rs->MoveNext())
                n += vb::CStr(rs->Fields()->Item(std::int32_t(2))->Value()).isEmpty() ? 0 : 1;
        });
        int shown = 0;
        Tree tree;
        tessary::MakeTree(QString(), QString(), QStringLiteral("bench"), con);
        const QString catalog = QStringLiteral("Z1") + tessary::KeySeparator + database;
        const QString holder =
            engine.schemas ? catalog + tessary::KeySeparator + QStringLiteral("public") : catalog;
        tessary::DataBases::RefreshNode(tessary::CNode(tree.tv->Nodes().find(catalog)));
        // The baseline and the measured step take turns, as on the SQLite line.
        Time baseline;
        Time measured;
        for (int i = 0; i < runs(); ++i) {
            baseline.keep(once([&] { names = readNames(con, catalogQuery); }));
            measured.keep(once([&] {
                tessary::DataBases::RefreshNode(tessary::CNode(tree.tv->Nodes().find(holder)));
                tree.paint();
            }));
        }
        shown = tree.children(holder + tessary::KeySeparator + QStringLiteral("Tables"));
        report(engine.name, names, baseline, measured, shown);
        std::printf("           measured apart, best of %d runs: the tables rowset alone (%d rows) "
                    "%7.1f ms (ratio %.2f), thread CPU %7.1f ms (ratio %.2f)\n",
                    runs(), n, rowset.wall, rowset.wall / baseline.wall, rowset.cpu,
                    rowset.cpu / baseline.cpu);
        con->Close();
    }
    admin->Execute(QStringLiteral("DROP DATABASE ") + database);
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    const int tables = argc > 1 ? std::atoi(argv[1]) : 10000;
    // The first level only: the dialect's objects come with professional mode.
    tessary::Global::SetProfessionalMode(false);
    sqliteLine(tables);
    serverLine({"PostgreSQL", "CORVANE_TEST_PG_DSN",
                QStringLiteral("DO $$ BEGIN FOR i IN 0..%1 LOOP EXECUTE format('CREATE TABLE %I "
                               "(id integer)', 'table ' || lpad(i::text, 5, '0')); END LOOP; "
                               "END $$"),
                QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN "
                               "pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "
                               "n.nspname = 'public' AND c.relkind = 'r'"),
                true},
               tables);
    serverLine({"MariaDB", "CORVANE_TEST_MARIADB_DSN",
                QStringLiteral("BEGIN NOT ATOMIC DECLARE i INT DEFAULT 0; WHILE i <= %1 DO "
                               "EXECUTE IMMEDIATE CONCAT('CREATE TABLE `table ', LPAD(i, 5, '0'), "
                               "'` (id INT) ENGINE=MEMORY'); SET i = i + 1; END WHILE; END"),
                QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                               "table_schema = '%1' AND table_type = 'BASE TABLE'"),
                false},
               tables);
    return 0;
}
