/*
 * Starts other programs and hands files or addresses to the desktop, by way of QProcess and
 * QDesktopServices. Shell starts a program and returns at once, while RunAndWait holds on to it
 * and polls; both report a failed start through cannotStart, as error 53. ShellExecute makes a URL
 * of its text and passes it to the function setShellOpener stored, or else to the desktop.
 */
#include "platform/sys/process.h"

#include "platform/vb/err.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace sys {

namespace {

// The static is made on first use and returned by reference, so setShellOpener assigns to the very
// object ShellExecute reads.
std::function<bool(const QUrl &)> &opener() {
    static std::function<bool(const QUrl &)> f;
    return f;
}

[[noreturn]] void cannotStart(const QString &program, const QString &why) {
    vb::raiseError(53, QStringLiteral("File not found: %1 (%2)").arg(program, why));
}

} // namespace

qint64 Shell(const QString &program, const QStringList &arguments, int windowStyle,
             const QString &workingFolder) {
    Q_UNUSED(windowStyle);
    if (program.isEmpty())
        vb::raiseError(5);
    // May go at the return: a program started detached does not end with its QProcess.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        cannotStart(program, process.errorString());
    return pid;
}

int RunAndWait(const QString &program, const QStringList &arguments,
               const std::function<bool()> &onWait, int pollMilliseconds,
               const QString &workingFolder) {
    // On the heap: a program left running when the caller stops waiting must
    // outlive this call (a QProcess ends its program when it is destroyed).
    auto process = std::make_unique<QProcess>();
    if (!workingFolder.isEmpty())
        process->setWorkingDirectory(workingFolder);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, arguments);
    if (!process->waitForStarted())
        cannotStart(program, process->errorString());
    // At least 1 ms, since Qt takes -1 as no time limit and onWait would then never be called.
    // False means a time-out or a program that has already ended; the state tells which.
    while (!process->waitForFinished(std::max(1, pollMilliseconds))) {
        if (process->state() == QProcess::NotRunning)
            break;
        if (onWait && !onWait()) {
            // From here the object owns itself and is deleted on its finished signal, which needs
            // the caller's thread to keep processing events.
            QProcess *running = process.release();
            QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
            return -1;
        }
    }
    if (process->exitStatus() != QProcess::NormalExit)
        return -1;
    return process->exitCode();
}

bool ShellExecute(const QString &fileOrUrl, const QString &verb) {
    if (!verb.isEmpty() && verb.compare(u"open", Qt::CaseInsensitive) != 0)
        return false;
    QUrl url(fileOrUrl);
    if (url.scheme().size() <= 1 || QFileInfo::exists(fileOrUrl)) // a path, not an address
        url = QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath());
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setShellOpener(std::function<bool(const QUrl &)> f) {
    opener() = std::move(f);
}

} // namespace sys
