/*
 * Turns a command line into one of four runs: uninstall, install, handing a database file to
 * another application, or the main window. The entry points bring their input into the same three
 * forms and meet in startWith, which returns the window, or null with an exit code. QuitAnswered
 * starts a time limit that Finish reads when it decides how long to wait for engine threads, so it
 * has an effect only when called before Finish.
 */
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
#include <QStringDecoder>

#include <cstdint>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tessary::Start {

namespace {

// Hands a database file to the desktop's application for it, once the data
// layer has opened it as a database.
void forward(const QString &file) {
    // An error raised in this function ends in startWith, which shows its description and sets
    // exit code 1.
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
    // The connection used for the check is closed before the other application is asked to open
    // the file.
    connection->Close();
    if (!sys::ShellExecute(QFileInfo(file).absoluteFilePath()))
        vb::raiseError(5, QStringLiteral("No application is set up to open ") + file);
}

// Bytes as text: each run of UTF-8 as its characters, each byte that is
// none as \xNN.
QString readableBytes(const QByteArray &bytes) {
    QString text;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto lead = std::uint8_t(bytes[i]);
        // The lead byte gives the length of its sequence: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives
        // 3, 0xF0 gives 4. Continuation bytes (0x80 to 0xBF), 0xC0, 0xC1 and 0xF5 upwards cannot
        // start a sequence and give 0.
        const int length = lead < 0x80                    ? 1
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
        if (length > 0 && i + length <= bytes.size()) {
            // The length is only a guess from the lead byte; the decoder judges the bytes that
            // follow. For C3 28 it reports an error, so C3 alone is escaped and 28 is read next as
            // "(".
            QStringDecoder one(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = one.decode(bytes.mid(i, length));
            if (!one.hasError()) {
                text += decoded;
                i += length;
                continue;
            }
        }
        // Escapes a single byte and goes on right after it: the bytes 61 E9 62 give a\xE9b, as E9
        // asks for three bytes and only two are left.
        text += QStringLiteral("\\x") +
                QString::number(lead, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        ++i;
    }
    return text;
}

// The start from the command line read three ways: its text, its words (the
// switch is the first, the file after "-a" the second) and its files.
std::unique_ptr<MDIForm1> startWith(const QString &commandLine, const QStringList &words,
                                    const QList<Global::CommandLineFile> &files, int &exitCode) {
    exitCode = 0;
    {
        // A failure of Initialize does not stop the start, and the earlier error state is put back
        // so that later code does not take it for its own.
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([] { Global::TextFormatter().Initialize(); });
        vb::Err().set(before);
    }
    // value(0) gives an empty string when there are no words, so a start without arguments matches
    // no switch and goes on to the window.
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
        // Empty when nothing follows -a; forward reports that as an error.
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
    // When Load answers false, leaving the function destroys the window, which has not been shown
    // by this code.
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
    // Only the command line text is rebuilt here. Words and files come from the list itself, so an
    // argument holding a blank is not split again.
    return startWith(commandLineOf(arguments), arguments, Global::CommandLineFiles(arguments),
                     exitCode);
}

QStringList ArgumentsOf(int argc, const char *const *argv, QStringList *refused) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        // A new decoder for each argument, so that the error of one does not count against the
        // next.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError()) {
            arguments << text;
            continue;
        }
        if (refused)
            *refused << readableBytes(bytes);
    }
    return arguments;
}

std::unique_ptr<MDIForm1> MainFromSystem(int argc, const char *const *argv, int &exitCode) {
    QStringList refused;
    const QStringList arguments = ArgumentsOf(argc, argv, &refused);
    for (const QString &name : refused)
        forms::MsgBox(QStringLiteral("The name '%1' is not UTF-8 text, as the names of files "
                                     "must be here, and is left out. Rename the file to open "
                                     "it.")
                          .arg(name),
                      forms::vbExclamation);
    // A refused argument leaves no gap in the list. When -a is followed only by a refused name,
    // the list ends at -a, and after the message about the name forward reports that no file was
    // named.
    return MainFromArguments(arguments, exitCode);
}

namespace {
// Quit's answer: the end of the ten seconds the program takes at most.
QDeadlineTimer &quitDeadline() {
    // Forever means that Quit has not been answered; QuitAnswered and Finish both test for it.
    static QDeadlineTimer deadline(QDeadlineTimer::Forever);
    return deadline;
}
constexpr int QuitLimit = 10000;
// Without a Quit (the window closed otherwise): what the engines get.
constexpr int EndingLimit = 2000;
} // namespace

void QuitAnswered() {
    // Only the first call sets the limit, so a repeated call does not extend it.
    if (quitDeadline().isForever())
        quitDeadline().setRemainingTime(QuitLimit);
}

int Finish(int exitCode) {
    // A thread that has not ended a moment after everything closed waits
    // inside a server that does not answer: not worth Quit's whole time.
    const qint64 left = quitDeadline().isForever()
                            ? EndingLimit
                            : std::clamp<qint64>(quitDeadline().remainingTime(), 0, EndingLimit);
    // The wait is 0 to 2000 ms: with 9500 ms of Quit's time remaining it is 2000, with 700 it is
    // 700, and after the deadline it is 0.
    if (ado::waitForEngineThreads(std::chrono::milliseconds(left)))
        return exitCode;
    // _Exit need not flush the C streams, so buffered output could be lost without these two
    // calls.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}

// The arguments -a and my file.db give the text -a "my file.db".
QString commandLineOf(const QStringList &arguments) {
    QStringList words;
    for (const QString &argument : arguments)
        words << (argument.contains(u' ') ? u'"' + argument + u'"' : argument);
    return words.join(u' ');
}

} // namespace tessary::Start
