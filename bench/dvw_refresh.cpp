// The data table's refresh against the data layer's own open, in one run.
//
//   bench_dvw_refresh [rows]        (1000000 by default)
//
// For a table of <rows> rows made in a temporary file, prints:
//  - time until AfterRequery of dvw.Refresh, beside Open of a keyset cursor
//    with asynchronous fetch on the same table (the data layer alone);
//  - time until the grid shows its first rows (Refresh plus the first paint);
//  - time until the fetch completes, beside the data layer's fetch.
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/usercontrol.h"
#include "rok2/datatable/data/dvw.h"

#include "bench/benchtable.h"
#include <QApplication>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

using bench::makeTable;
using bench::msSince;

void waitForFetch(const ado::RecordsetPtr &rs) {
    while (rs && (rs->State() & ado::adStateFetching))
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.sqlite"));
    makeTable(file, rows);
    const QString connect = QStringLiteral("Provider=SQLite;Data Source=") + file;

    // Baseline: the data layer alone.
    auto con = std::make_shared<ado::Connection>();
    con->Open(connect);
    QElapsedTimer t;
    t.start();
    auto rs = ado::Recordset::create();
    rs->Open(QStringLiteral("SELECT * FROM t"), vb::Variant(con), ado::adOpenKeyset,
             ado::adLockOptimistic, ado::adAsyncFetch);
    const double rawOpen = msSince(t);
    waitForFetch(rs);
    const double rawComplete = msSince(t);
    rs->Close();

    // The data table on a shown form.
    QWidget window;
    window.resize(800, 600);
    auto form = std::make_shared<forms::Form>(&window);
    auto table = forms::makeControl<CorvaneVm2::dvw>();
    form->Controls().Site(table, QStringLiteral("dvw1"));
    table->resize(780, 560);
    window.show();
    QCoreApplication::processEvents();
    table->setDisplayAll(true);
    table->setConnection(con);
    table->setSqlFrom(QStringLiteral("t"));

    double afterRequery = 0;
    table->AfterRequery.connect([&](bool &) { afterRequery = msSince(t); });
    t.restart();
    table->Refresh();
    table->repaint();
    const double firstRows = msSince(t);
    const QString firstCell = table->GridControl().TextMatrix(1, 2);
    waitForFetch(table->Recordset());
    const double complete = msSince(t);

    std::printf("rows: %ld\n", rows);
    std::printf("data layer open (first rows):      %8.2f ms\n", rawOpen);
    std::printf("dvw Refresh to AfterRequery:       %8.2f ms  ratio %.2f\n", afterRequery,
                afterRequery / rawOpen);
    std::printf("dvw Refresh to first painted rows: %8.2f ms  ratio %.2f  (row 1: %s)\n", firstRows,
                firstRows / rawOpen, qPrintable(firstCell));
    std::printf("data layer complete keyset:        %8.2f ms\n", rawComplete);
    std::printf("dvw complete keyset:               %8.2f ms  ratio %.2f\n", complete,
                complete / rawComplete);
    return 0;
}
