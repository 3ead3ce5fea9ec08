// The program Tessary.
#include "platform/ado/job.h"
#include "tessary/shell/commandline.h"
#include "tessary/shell/frmabout.h"
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/start.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    tessary::applyVersionInformation();
    int exitCode = 0;
    auto window = tessary::Start::MainFromArguments(app.arguments().mid(1), exitCode);
    if (!window)
        return exitCode;
    exitCode = QApplication::exec();
    window.reset();
    // A statement left inside a server that does not answer keeps its thread
    // in the driver: the program ends without waiting for it, and without
    // the static objects' ends the driver's thread could still meet.
    if (!ado::waitForEngineThreads(std::chrono::seconds(2))) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
