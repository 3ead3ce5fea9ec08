// File > Refresh of a connection with many tables against the first fill of
// the same folder, in the program's main window.
//
//   bench_tessary_refresh [tables] [runs]      (10000 tables, 3 runs by default)
//
// Each run opens the file in the main window and opens its "Tables" folder
// (the first fill: the connection's reading, the folder's rows placed and
// the view painted), opens a table far down in a table window, selects the
// folder and chooses File > Refresh (the measured step: the reading again,
// the folders the user had opened opened again, the window tied to its
// node again, the view painted), then closes the connection. Prints the
// best of the runs of each step, by wall clock and by the main thread's
// CPU, and the refresh's ratio to the first fill (goal <= 2).
#include "bench/benchprogram.h"
#include "bench/benchtable.h"
#include "bench/programwindows.h"

#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/start.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

using bench::msSince;
using bench::threadCpuMs;

QString tableName(int i) {
    return QStringLiteral("table %1").arg(i, 5, 10, QLatin1Char('0'));
}

void makeFile(const QString &path, int tables) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr,
                 nullptr);
    for (int i = 0; i < tables; ++i) {
        const QByteArray sql =
            QStringLiteral("CREATE TABLE \"%1\" (id INTEGER)").arg(tableName(i)).toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct Time {
    double wall = 1e300;
    double cpu = 1e300;
    void keep(double w, double c) {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};

// Runs a step and what it left for the event loop, then paints the tree.
template <class Step> void timed(Time &time, forms::TreeView *tree, Step step) {
    QElapsedTimer wall;
    const double cpu = threadCpuMs();
    wall.start();
    step();
    QApplication::processEvents();
    tree->viewport()->repaint();
    time.keep(msSince(wall), threadCpuMs() - cpu);
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    const int tables = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir dir;
    bench::useOwnFolders(dir);
    const QString file = dir.filePath(QStringLiteral("many.db"));
    makeFile(file, tables);

    int exitCode = 0;
    auto window = tessary::Start::Main(QString(), exitCode);
    if (!window || !QTest::qWaitForWindowExposed(window.get()))
        return 1;
    window->resize(1024, 700);
    forms::TreeView *tv = window->treeView();
    tessary::CTree *tree = tessary::gTree();

    Time fill, refresh;
    int shown = 0;
    bool tied = true;
    for (int run = 0; run < runs; ++run) {
        QString connection, folder;
        timed(fill, tv, [&] {
            window->OpenJet(file, 0, false);
            const forms::NodePtr root = tree->Nodes().find(tessary::RootKey);
            connection = root->Child()->LastSibling()->Key();
            folder = connection + tessary::KeySeparator + QStringLiteral("Tables");
            tree->Nodes().find(folder)->setExpanded(true);
        });
        const QString table = folder + tessary::KeySeparator + tableName(tables * 4 / 5);
        tree->OpenTbl(tessary::CTable(tree->Nodes().find(table)));
        QApplication::processEvents();
        tessary::frmTab *tab = tessary::FindTabForm(tree->Nodes().find(table));
        // The table opens in the background; File > Refresh comes once it has.
        while (bench::refreshingOf(tab))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        tree->SelectNode(vb::Variant(folder));
        timed(refresh, tv, [&] { window->menuItem(QStringLiteral("mnuFRefresh"))->trigger(); });
        const forms::NodePtr again = tree->Nodes().find(folder);
        shown = again ? again->Children() : 0;
        tied = tied && tab && tessary::FindTabForm(tree->Nodes().find(table)) == tab &&
               tv->isExpanded(again->index());
        tree->SelectNode(vb::Variant(connection));
        window->CloseConNode(tree->Nodes().find(connection));
        QApplication::processEvents();
    }
    std::printf("%d tables, best of %d runs:\n"
                "  first fill of the folder  %8.1f ms (thread CPU %8.1f ms)\n"
                "  File > Refresh            %8.1f ms (thread CPU %8.1f ms), ratio %.2f "
                "(CPU %.2f) (goal <= 2)\n"
                "  %d rows shown again; the folder open and the table window tied to its "
                "node: %s\n",
                tables, runs, fill.wall, fill.cpu, refresh.wall, refresh.cpu,
                refresh.wall / fill.wall, refresh.cpu / fill.cpu, shown, tied ? "yes" : "NO");
    window->close();
    return shown == tables && tied ? 0 : 1;
}
