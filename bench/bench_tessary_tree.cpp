// Expanding a connection's first level in the program's tree against the
// engine's own catalog query for the same names, in one run.
//
//   bench_tessary_tree [tables]        (10000 by default)
//
// SQLite: a file with <tables> tables; the baseline reads their names from
// sqlite_master through the same connection, the measured step registers
// the connection in a tree view and fills its first level (the folder
// "Tables" with one node per table). PostgreSQL, when CORVANE_TEST_PG_DSN
// names a server (scripts/servers.sh): a database with <tables> tables; the
// baseline reads their names from pg_class, the measured step opens the
// schema "public" in the tree. Each line prints both times and their ratio.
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

double readNames(const ado::ConnectionPtr &con, const QString &sql, int *count) {
    QElapsedTimer t;
    t.start();
    int n = 0;
    for (ado::RecordsetPtr rs = con->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
        const QString name = vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value());
        n += name.isEmpty() ? 0 : 1;
    }
    *count = n;
    return msSince(t);
}

// A fresh tree view with the program's tree object, for one measurement.
struct Tree {
    Tree() {
        tessary::gConnections().clear();
        tessary::gCOConnections().clear();
        tv = new forms::TreeView;
        tv->resize(400, 600);
        tessary::setGTree(std::make_unique<tessary::CTree>(tv));
        tessary::AddRootNode();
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

void report(const char *engine, int tables, double baseline, double measured, int shown) {
    std::printf("%-10s %6d tables: catalog query %8.1f ms, first level in the tree %8.1f ms "
                "(%d nodes), ratio %.2f (goal <= 2)\n",
                engine, tables, baseline, measured, shown, measured / baseline);
}

void sqliteLine(int tables) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.db"));
    {
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr,
                     nullptr, nullptr);
        for (int i = 0; i < tables; ++i) {
            const QByteArray sql = QStringLiteral("CREATE TABLE \"table %1\" (id INTEGER)")
                                       .arg(i, 5, 10, QLatin1Char('0'))
                                       .toUtf8();
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
    int names = 0;
    readNames(con, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), &names);
    const double baseline = readNames(
        con, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), &names);
    // Where the time goes: the provider's tables rowset alone, and as many
    // bare nodes added to a sorted parent of a tree view.
    double rowset = 0, bareNodes = 0;
    {
        QElapsedTimer s;
        s.start();
        int n = 0;
        for (ado::RecordsetPtr rs = con->OpenSchema(ado::adSchemaTables); !rs->EOF_();
             rs->MoveNext())
            n += vb::CStr(rs->Fields()->Item(std::int32_t(2))->Value()).isEmpty() ? 0 : 1;
        rowset = msSince(s);
        forms::TreeView tv;
        s.restart();
        forms::NodePtr root = tv.Nodes().Add(vb::Variant::missing(), forms::tvwLast,
                                             QStringLiteral("r"), QStringLiteral("r"));
        root->setSorted(true);
        for (int i = 0; i < n; ++i)
            tv.Nodes().Add(QStringLiteral("r"), forms::tvwChild, QStringLiteral("k%1").arg(i),
                           QStringLiteral("table %1").arg(i, 5, 10, QLatin1Char('0')));
        bareNodes = msSince(s);
    }
    Tree tree;
    QElapsedTimer t;
    t.start();
    tessary::MakeTree(QString(), QString(), QStringLiteral("many.db"), con);
    const double measured = msSince(t);
    report("SQLite", names, baseline, measured,
           tree.children(QStringLiteral("Z1") + tessary::KeySeparator + QStringLiteral("Tables")));
    std::printf(
        "           of which at least: tables rowset %8.1f ms (ratio %.2f), bare tree nodes "
        "%8.1f ms (ratio %.2f)\n",
        rowset, rowset / baseline, bareNodes, bareNodes / baseline);
    con->Close();
}

void postgresLine(int tables) {
    const QString dsn = qEnvironmentVariable("CORVANE_TEST_PG_DSN");
    if (dsn.isEmpty()) {
        std::printf("PostgreSQL skipped: no CORVANE_TEST_PG_DSN (run under scripts/servers.sh)\n");
        return;
    }
    const QString database =
        QStringLiteral("corvane_bench_%1").arg(QCoreApplication::applicationPid());
    auto admin = std::make_shared<ado::Connection>();
    admin->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn);
    admin->Execute(QStringLiteral("CREATE DATABASE ") + database);
    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn + QStringLiteral(";Database=") +
              database);
    con->Execute(QStringLiteral("DO $$ BEGIN FOR i IN 0..%1 LOOP EXECUTE format('CREATE TABLE "
                                "%I (id integer)', 'table ' || lpad(i::text, 5, '0')); END LOOP; "
                                "END $$")
                     .arg(tables - 1));
    const QString catalogQuery = QStringLiteral(
        "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
        "c.relnamespace WHERE n.nspname = 'public' AND c.relkind = 'r'");
    int names = 0;
    readNames(con, catalogQuery, &names);
    const double baseline = readNames(con, catalogQuery, &names);
    double measured = 0;
    int shown = 0;
    {
        Tree tree;
        tessary::MakeTree(QString(), QString(), QStringLiteral("bench"), con);
        const QString schema = QStringLiteral("Z1") + tessary::KeySeparator + database +
                               tessary::KeySeparator + QStringLiteral("public");
        tessary::DataBases::RefreshNode(tessary::CNode(
            tree.tv->Nodes().find(QStringLiteral("Z1") + tessary::KeySeparator + database)));
        QElapsedTimer t;
        t.start();
        tessary::DataBases::RefreshNode(tessary::CNode(tree.tv->Nodes().find(schema)));
        measured = msSince(t);
        shown = tree.children(schema + tessary::KeySeparator + QStringLiteral("Tables"));
    }
    report("PostgreSQL", names, baseline, measured, shown);
    con->Close();
    admin->Execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database));
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int tables = argc > 1 ? std::atoi(argv[1]) : 10000;
    // The first level only: the dialect's objects come with professional mode.
    tessary::Global::SetProfessionalMode(false);
    sqliteLine(tables);
    postgresLine(tables);
    return 0;
}
