// The program's start against a bare Qt window start, in one run.
//
//   bench_tessary_start [runs]        (10 by default)
//
// Starts processes and times each from its launch until it exits, which it
// does as soon as its main window is shown and exposed: the program itself
// (the start routine with one SQLite file on its command line, the file's
// branch in the tree), beside a bare Qt program that shows an empty
// QMainWindow of the same size. Prints the medians and their ratio; the goal
// is a ratio under 3.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#ifndef BARE_WINDOW
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/start.h"

#include "platform/sys/settings.h"

#include "bench/benchprogram.h"
#include "bench/benchtable.h"
#endif

#ifdef BARE_WINDOW

// The baseline program: a bare main window, shown, then the process ends.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 700);
    window.show();
    return QTest::qWaitForWindowExposed(&window) ? 0 : 1;
}

#else

namespace {

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double elapsed(const std::function<void()> &run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

// A child run: the program's start routine; the process ends once the main
// window is exposed.
int child(const QString &commandLine) {
    int exitCode = 0;
    auto window = tessary::Start::Main(commandLine, exitCode);
    return window && QTest::qWaitForWindowExposed(window.get()) ? 0 : 1;
}

double runProcess(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double ms = elapsed([&] {
        process.start(program, arguments);
        process.waitForFinished(60000);
    });
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not show its window\n", qPrintable(program));
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args.at(1) == QStringLiteral("--child"))
        return child(args.at(2));

    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 10;
    QTemporaryDir dir;
    bench::useOwnFolders(dir);
    const QString file = dir.filePath(QStringLiteral("shop.sqlite"));
    bench::makeTable(file, 1000);
    const QString commandLine = u'"' + file + u'"';

    const QString self = QCoreApplication::applicationFilePath();
    const QString bare =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_qt_window");
    std::vector<double> bareTimes, programTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(runProcess(bare, {}));
        programTimes.push_back(runProcess(self, {QStringLiteral("--child"), commandLine}));
    }

    std::printf("start to a shown main window, median of %d (ms)\n", runs);
    std::printf("                          bare Qt window   tessary, one SQLite file   ratio\n");
    std::printf("  process start           %14.2f   %24.2f   %5.2f  (goal under 3)\n",
                median(bareTimes), median(programTimes), median(programTimes) / median(bareTimes));
    return 0;
}

#endif
