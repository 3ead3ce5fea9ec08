/*
 * Shows the pending run-time error in a message box, reading it from vb::Err() without clearing it
 * here. The two error boxes replace their text with the busy sentence when a statement still runs
 * on the connection, and share one helper that turns OK into Abort; the plain box does neither.
 */
#include "tessary/model/general/errorboxes.h"

#include "platform/ado/adoconstants.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"

namespace tessary::Global {

namespace {

// A component or a class that is not registered: the installation is broken.
constexpr std::int32_t errComponentNotRegistered = 339;
constexpr std::int32_t errClassNotRegistered = 713;

std::int32_t errorBox(const QString &title, const QString &message, const QString &details) {
    const vb::ErrInfo err = vb::Err().info();
    int style = forms::vbCritical | forms::vbOKOnly;
    if (!err.helpFile.isEmpty())
        style |= forms::vbMsgBoxHelpButton;
    const int answer = forms::MsgBox(message, style, title, err.helpFile, err.helpContext, details);
    return answer == forms::vbOK ? forms::vbAbort : answer;
}

QString busyText() {
    return CConnection::BusyText(QString());
}

} // namespace

std::int32_t ShowErrorBox(const QString &title) {
    const vb::ErrInfo err = vb::Err().info();
    // The busy case goes through the other overload, which keeps the error's own description and
    // number as details.
    if (err.number == ado::adErrStillExecuting)
        return ShowErrorBox(title, busyText());
    QString message = err.description;
    if (err.number == errClassNotRegistered || err.number == errComponentNotRegistered)
        message += QStringLiteral("\n\nPlease try to run the setup again.");
    return errorBox(title, message, {});
}

std::int32_t ShowErrorBox(const QString &title, const QString &message) {
    const vb::ErrInfo err = vb::Err().info();
    // Whatever failed, it was refused because a statement runs on its
    // connection: that is what the user needs to know.
    if (err.number == ado::adErrStillExecuting && message != busyText())
        return ShowErrorBox(title, busyText());
    // The unsigned cast gives the usual hexadecimal form of a negative number: -2147467259 shows
    // as 0x80004005.
    const QString details =
        err.description + QStringLiteral("\n\nError %1 (0x%2)")
                              .arg(err.number)
                              .arg(QString::number(std::uint32_t(err.number), 16).toUpper());
    return errorBox(title, message, details);
}

std::int32_t ShowErrorMessage(const QString &title) {
    const vb::ErrInfo err = vb::Err().info();
    return forms::MsgBox(err.description,
                         forms::vbOKOnly | forms::vbCritical | forms::vbMsgBoxHelpButton, title,
                         err.helpFile, err.helpContext);
}

} // namespace tessary::Global
