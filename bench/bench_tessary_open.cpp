// Opening a large table in a table window from its tree node, against the
// data table's own open of the same table, each in a process of its own.
//
//   bench_tessary_open [rows] [runs]      (1000000 rows, 3 runs by default)
//
// Prints, as medians of the runs:
//  - the time from the request to the first painted rows: CTree.OpenTbl on
//    the table's node in the program's main window, beside a data table
//    made on a new bare form that opens the same table (made, shown,
//    Refresh, then a paint);
//  - the peak resident memory of the program's process with the table open
//    and fully fetched;
//  - the longest gap of a 5 ms timer while the window opens and fills.
#include "bench/benchprogram.h"
#include "bench/benchtable.h"

#include "platform/ado/recordset.h"
#include "platform/com/classfactory.h"
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "platform/sys/settings.h"
#include "platform/vb/conversions.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/start.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using bench::median;
using bench::msSince;
using bench::statusKb;

// The table still opens (in the background, as a table opened from the
// tree does) or fetches its keys.
bool fetching(const com::ObjectPtr &dvw) {
    ado::RecordsetPtr rs;
    try {
        if (vb::CBool(com::callByName(dvw, u"Refreshing", com::InvokePropertyGet)))
            return true;
        rs = com::callByName(dvw, u"Recordset", com::InvokePropertyGet).objectAs<ado::Recordset>();
    } catch (...) {
        return false;
    }
    return rs && (rs->State() & ado::adStateFetching);
}

struct Figures {
    double firstRows = 0;
    double longestGap = 0;
    long peakKb = 0;
};

// Runs open() from the event loop under a 5 ms timer until done() holds; the
// time open() took and the longest gap between two ticks.
Figures measure(const std::function<void()> &open, const std::function<bool()> &done) {
    Figures f;
    bench::StallWatch stalls;
    stalls.start();
    bool started = false;
    QTimer::singleShot(10, [&] {
        QElapsedTimer t;
        t.start();
        open();
        f.firstRows = msSince(t);
        started = true;
    });
    while (!started || !done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    f.longestGap = stalls.finish();
    f.peakKb = statusKb("VmHWM");
    return f;
}

void report(const Figures &f) {
    std::printf("%.3f %.3f %ld\n", f.firstRows, f.longestGap, f.peakKb);
}

// The data table on a bare form, opening the table itself.
int dataTableChild(const QString &file) {
    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
    // Both sides start from nothing on the screen: the form and its data
    // table are made and shown inside the measured step, as a table window is.
    std::unique_ptr<QWidget> window;
    forms::FormPtr form;
    com::ObjectPtr dvw;
    const Figures f = measure(
        [&] {
            window = std::make_unique<QWidget>();
            window->resize(1000, 640);
            form = std::make_shared<forms::Form>(window.get());
            const forms::ExtenderPtr site =
                form->Controls().Add(QStringLiteral("CorvaneVm2.dvw"), QStringLiteral("dvw1"));
            dvw = site->object();
            site->Move(0, 0, form->ScaleWidth(), form->ScaleHeight());
            site->setVisible(true);
            window->show();
            com::callByName(dvw, u"DisplayAll", com::InvokePropertyPut, {vb::Variant(true)});
            com::callByName(dvw, u"Connection", com::InvokePropertyPutRef,
                            {vb::Variant(std::static_pointer_cast<com::Object>(con))});
            com::callByName(dvw, u"SqlFrom", com::InvokePropertyPut,
                            {vb::Variant(QStringLiteral("t"))});
            com::callByName(dvw, u"SqlSelect", com::InvokePropertyPut,
                            {vb::Variant(QStringLiteral("*"))});
            com::callByName(dvw, u"Refresh", com::InvokeMethod, {vb::Variant(std::int32_t(1))});
            window->repaint();
        },
        [&] { return dvw && !fetching(dvw); });
    report(f);
    return 0;
}

// The program's main window on the file; the table opened from its node.
int programChild(const QString &file) {
    int exitCode = 0;
    auto window = tessary::Start::Main(QString(), exitCode);
    if (!window || !QTest::qWaitForWindowExposed(window.get()))
        return 1;
    window->resize(1024, 700);
    window->OpenJet(file, 0, false);
    tessary::CTree *tree = tessary::gTree();
    const forms::NodePtr root = tree->Nodes().find(tessary::RootKey);
    const QString connection = root->Child()->LastSibling()->Key();
    tree->SelectNode(vb::Variant(connection + tessary::KeySeparator + QStringLiteral("Tables")));
    const forms::NodePtr node =
        tree->Nodes().find(connection + tessary::KeySeparator + QStringLiteral("Tables") +
                           tessary::KeySeparator + QStringLiteral("t"));
    if (!node)
        return 1;
    tessary::frmTab *tab = nullptr;
    const Figures f = measure(
        [&] {
            tree->OpenTbl(tessary::CTable(node));
            tab = tessary::FindTabForm(node);
            if (tab)
                tab->frame()->repaint();
        },
        [&] { return !tab || !fetching(tab->dvw1()); });
    if (!tab)
        return 1;
    report(f);
    return 0;
}

Figures runChild(const QString &mode, const QString &file) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {mode, file});
    process.waitForFinished(600000);
    const QList<QByteArray> parts = process.readAllStandardOutput().trimmed().split(' ');
    if (process.exitCode() != 0 || parts.size() != 3) {
        std::fprintf(stderr, "%s failed\n", qPrintable(mode));
        std::exit(1);
    }
    return {parts[0].toDouble(), parts[1].toDouble(), parts[2].toLong()};
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args.at(1) == QLatin1String("--datatable"))
        return dataTableChild(args.at(2));
    if (args.size() > 2 && args.at(1) == QLatin1String("--program"))
        return programChild(args.at(2));

    const long rows = args.size() > 1 ? args.at(1).toLong() : 1000000;
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3;
    QTemporaryDir dir;
    bench::useOwnFolders(dir);
    const QString file = dir.filePath(QStringLiteral("bench.sqlite"));
    bench::makeTable(file, rows);

    std::vector<Figures> table, program;
    runChild(QStringLiteral("--datatable"), file); // the file in the system's cache
    for (int i = 0; i < runs; ++i) {
        table.push_back(runChild(QStringLiteral("--datatable"), file));
        program.push_back(runChild(QStringLiteral("--program"), file));
    }
    const double tableFirst = median(table, [](const Figures &f) { return f.firstRows; });
    const double programFirst = median(program, [](const Figures &f) { return f.firstRows; });
    const double programGap = median(program, [](const Figures &f) { return f.longestGap; });
    const double tableGap = median(table, [](const Figures &f) { return f.longestGap; });
    const double programPeak = median(program, [](const Figures &f) { return f.peakKb; }) / 1024;
    const double tablePeak = median(table, [](const Figures &f) { return f.peakKb; }) / 1024;

    std::printf("table of %ld rows, medians of %d runs\n", rows, runs);
    std::printf("%-44s %10s %10s %8s\n", "figure", "tessary", "data table", "ratio");
    std::printf("%-44s %8.2fms %8.2fms %8.2f   (goal: at most 1.5)\n",
                "tree node to first painted rows", programFirst, tableFirst,
                programFirst / tableFirst);
    std::printf("%-44s %8.1fMB %8.1fMB %8.2f   (goal: at most 80 MB)\n",
                "peak RSS, table open and fully fetched", programPeak, tablePeak,
                programPeak / tablePeak);
    std::printf("%-44s %8.2fms %8.2fms %8.2f   (goal: at most 50 ms)\n",
                "longest gap of a 5 ms timer while it fills", programGap, tableGap,
                programGap / tableGap);
    return 0;
}
