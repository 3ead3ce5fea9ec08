/*
 * Asks whether to remake a lost connection and, on a yes, starts the reconnect as a job. The job's
 * callback either passes on success or shows the error and calls ConnectAgainThen anew, so the
 * rounds go on until the connection is usable, the user declines, the file proves deleted or a job
 * cannot be started. Connection, title, context and `then` travel in the callback from round to
 * round.
 */
#include "tessary/model/connection/connectagain.h"

#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/mainwindowhost.h"

#include <QFileInfo>

namespace tessary {

QString ConnectAgainQuestion(const ado::ConnectionPtr &connection) {
    const QString file = connection->LostFile();
    return file.isEmpty()
               ? QStringLiteral("The connection to the database server was lost.\n\nDo you want "
                                "to connect again?")
               : QStringLiteral("The database file \"%1\" was moved or replaced since it was "
                                "opened: what is shown of it is the file as it was, and nothing "
                                "can be saved to it.\n\nDo you want to open the file that is "
                                "there now?")
                     .arg(file);
}

namespace {
// A file deleted has none to open in its place: said, and nothing asked.
bool saidFileDeleted(const ado::ConnectionPtr &connection, const QString &title) {
    const QString file = connection->LostFile();
    // An empty name means that no file was lost, so the server's question applies; a file present
    // at the path again can be offered for opening.
    if (file.isEmpty() || QFileInfo::exists(file))
        return false;
    forms::MsgBox(QStringLiteral("The database file \"%1\" was deleted since it was opened: what "
                                 "is shown of it is the file as it was, and nothing can be saved "
                                 "to it.")
                      .arg(file),
                  forms::vbOKOnly | forms::vbExclamation, title);
    return true;
}
} // namespace

void ConnectAgainThen(const ado::ConnectionPtr &connection, const QString &title,
                      const QObject *context, std::function<void(bool usable)> then) {
    // A null or closed connection also gives true, as there is nothing to reconnect. `then` runs
    // inside this call here, before the caller gets control back.
    if (!connection || connection->State() != ado::adStateOpen || !connection->IsLost()) {
        if (then)
            then(true);
        return;
    }
    // The deleted file must be tested first: its message box then replaces the question, and both
    // that and a No end in false.
    if (saidFileDeleted(connection, title) ||
        forms::MsgBox(ConnectAgainQuestion(connection), forms::vbYesNo | forms::vbExclamation,
                      title) != forms::vbYes) {
        if (then)
            then(false);
        return;
    }
    if (MainWindowHost *host = gMainWindow())
        host->setStatusText(QStringLiteral("Connecting again..."));
    // Catches only what is raised while the job is being started; a failure of the connecting
    // itself arrives later as the callback's `error`.
    const bool started = vb::resumeNext([&] {
        connection->ReconnectJob(
            [connection, title, context, then](std::exception_ptr error) {
                if (MainWindowHost *host = gMainWindow())
                    host->setStatusText(QString());
                if (!error) {
                    if (then)
                        then(true);
                    return;
                }
                // Still away: said as it is, and asked again.
                try {
                    // Rethrowing is the way to reach the type behind an exception_ptr. A VbError's
                    // details go into Err before ShowErrorMessage is called.
                    std::rethrow_exception(error);
                } catch (const vb::VbError &e) {
                    vb::Err().set(e.info());
                } catch (...) {
                }
                Global::ShowErrorMessage(title);
                vb::Err().Clear();
                // Starts from the state checks again, so a connection restored meanwhile ends the
                // rounds with true.
                ConnectAgainThen(connection, title, context, then);
            },
            context);
    });
    // Without a job no callback will come, so the status text is cleared and `then` answered here.
    if (!started) {
        if (MainWindowHost *host = gMainWindow())
            host->setStatusText(QString());
        Global::ShowErrorMessage(title);
        vb::Err().Clear();
        if (then)
            then(false);
    }
}

} // namespace tessary
