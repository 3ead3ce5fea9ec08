#include "tessary/model/connection/connectagain.h"

#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"
#include "tessary/model/general/errorboxes.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace tessary {

bool ConnectAgain(const ado::ConnectionPtr &connection, const QString &title) {
    if (!connection || connection->State() != ado::adStateOpen || !connection->IsLost())
        return true;
    for (;;) {
        const QString file = connection->LostFile();
        // A file deleted has none to open in its place.
        if (!file.isEmpty() && !QFileInfo::exists(file)) {
            forms::MsgBox(QStringLiteral("The database file \"%1\" was deleted since it was "
                                         "opened: what is shown of it is the file as it was, and "
                                         "nothing can be saved to it.")
                              .arg(file),
                          forms::vbOKOnly | forms::vbExclamation, title);
            return false;
        }
        const QString question =
            file.isEmpty()
                ? QStringLiteral("The connection to the database server was lost.\n\nDo you want "
                                 "to connect again?")
                : QStringLiteral("The database file \"%1\" was moved or replaced since it was "
                                 "opened: what is shown of it is the file as it was, and nothing "
                                 "can be saved to it.\n\nDo you want to open the file that is "
                                 "there now?")
                      .arg(file);
        if (forms::MsgBox(question, forms::vbYesNo | forms::vbExclamation, title) != forms::vbYes)
            return false;
        bool connected = false;
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const auto waited = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            connected = vb::resumeNext([&] { connection->Reconnect(); });
        }
        if (connected)
            return true;
        // Still away: said as it is, and asked again.
        Global::ShowErrorMessage(title);
        vb::Err().Clear();
    }
}

} // namespace tessary
