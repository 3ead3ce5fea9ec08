#include "tessary/shell/start.h"

#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/outsidehelpers.h"
#include "tessary/shell/commandline.h"
#include "tessary/shell/desktopintegration.h"
#include "tessary/shell/filetypes.h"
#include "tessary/shell/mdiform1.h"

#include "platform/ado/connection.h"
#include "platform/ado/connectionstring.h"
#include "platform/ado/job.h"
#include "platform/forms/promptservice.h"
#include "platform/sys/process.h"
#include "platform/vb/err.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tessary::Start {

namespace {

// Hands a database file to the desktop's application for it, once the data
// layer has opened it as a database.
void forward(const QString &file) {
    if (file.isEmpty())
        vb::raiseError(53, QStringLiteral("No database file was named after -a."));
    if (!QFileInfo(file).isFile())
        vb::raiseError(53, QStringLiteral("File not found: ") + file);
    ado::ConnectionString text;
    text.set(QStringLiteral("Provider"), QStringLiteral("SQLite"));
    text.set(QStringLiteral("Data Source"), QFileInfo(file).absoluteFilePath());
    text.set(QStringLiteral("Mode"), QStringLiteral("Read"));
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(text.toString());
    // The engine reads a file lazily: reading its catalog proves it is a database.
    connection->Execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    connection->Close();
    if (!sys::ShellExecute(QFileInfo(file).absoluteFilePath()))
        vb::raiseError(5, QStringLiteral("No application is set up to open ") + file);
}

// The start from the command line read three ways: its text, its words (the
// switch is the first, the file after "-a" the second) and its files.
std::unique_ptr<MDIForm1> startWith(const QString &commandLine, const QStringList &words,
                                    const QList<Global::CommandLineFile> &files, int &exitCode) {
    exitCode = 0;
    {
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([] { Global::TextFormatter().Initialize(); });
        vb::Err().set(before);
    }
    const QString first = words.value(0);
    if (first.compare(QStringLiteral("-uninstall"), Qt::CaseInsensitive) == 0) {
        FileTypes();
        if (!vb::resumeNext([] { DesktopIntegration::uninstall(); })) {
            Global::ShowErrorBox(QStringLiteral("File types"));
            exitCode = 1;
        }
        return nullptr;
    }
    if (first.compare(QStringLiteral("-install"), Qt::CaseInsensitive) == 0) {
        if (!vb::resumeNext([] {
                DesktopIntegration::install(QCoreApplication::applicationFilePath(), FileTypes());
            })) {
            Global::ShowErrorBox(QStringLiteral("File types"));
            exitCode = 1;
        }
        return nullptr;
    }
    if (first.compare(QStringLiteral("-a"), Qt::CaseInsensitive) == 0) {
        const QString file = words.value(1);
        if (!vb::resumeNext([&] { forward(file); })) {
            forms::MsgBox(vb::Err().Description(), forms::vbCritical);
            vb::Err().Clear();
            exitCode = 1;
        }
        return nullptr;
    }
    FileTypes();
    auto window = std::make_unique<MDIForm1>(commandLine, files);
    if (!window->Load()) {
        exitCode = 1;
        return nullptr;
    }
    window->show();
    return window;
}

} // namespace

std::unique_ptr<MDIForm1> Main(const QString &commandLine, int &exitCode) {
    return startWith(commandLine, SplitCommandLine(commandLine),
                     Global::CommandLineFiles(commandLine), exitCode);
}

std::unique_ptr<MDIForm1> MainFromArguments(const QStringList &arguments, int &exitCode) {
    return startWith(commandLineOf(arguments), arguments, Global::CommandLineFiles(arguments),
                     exitCode);
}

namespace {
// Quit's answer: the end of the ten seconds the program takes at most.
QDeadlineTimer &quitDeadline() {
    static QDeadlineTimer deadline(QDeadlineTimer::Forever);
    return deadline;
}
constexpr int QuitLimit = 10000;
// Without a Quit (the window closed otherwise): what the engines get.
constexpr int EndingLimit = 2000;
} // namespace

void QuitAnswered() {
    if (quitDeadline().isForever())
        quitDeadline().setRemainingTime(QuitLimit);
}

int Finish(int exitCode) {
    // A thread that has not ended a moment after everything closed waits
    // inside a server that does not answer: not worth Quit's whole time.
    const qint64 left = quitDeadline().isForever()
                            ? EndingLimit
                            : std::clamp<qint64>(quitDeadline().remainingTime(), 0, EndingLimit);
    if (ado::waitForEngineThreads(std::chrono::milliseconds(left)))
        return exitCode;
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}

QString commandLineOf(const QStringList &arguments) {
    QStringList words;
    for (const QString &argument : arguments)
        words << (argument.contains(u' ') ? u'"' + argument + u'"' : argument);
    return words.join(u' ');
}

} // namespace tessary::Start
