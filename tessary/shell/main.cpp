// The program Tessary.
#include "tessary/shell/commandline.h"
#include "tessary/shell/frmabout.h"
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/start.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    tessary::applyVersionInformation();
    int exitCode = 0;
    const auto window = tessary::Start::MainFromArguments(app.arguments().mid(1), exitCode);
    if (!window)
        return exitCode;
    // What a server that does not answer still holds keeps the process no
    // longer than Quit promises.
    return tessary::Start::Finish(QApplication::exec());
}
