#include "tessary/model/general/errorboxes.h"

#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"

namespace tessary::Global {

namespace {

// A component or a class that is not registered: the installation is broken.
constexpr std::int32_t errComponentNotRegistered = 339;
constexpr std::int32_t errClassNotRegistered = 713;

} // namespace

std::int32_t ShowErrorBox(const QString &title) {
    const vb::ErrInfo err = vb::Err().info();
    QString message = err.description;
    if (err.number == errClassNotRegistered || err.number == errComponentNotRegistered)
        message += QStringLiteral("\n\nPlease try to run the setup again.");
    int style = forms::vbCritical | forms::vbOKOnly;
    if (!err.helpFile.isEmpty())
        style |= forms::vbMsgBoxHelpButton;
    const int answer = forms::MsgBox(message, style, title, err.helpFile, err.helpContext);
    return answer == forms::vbOK ? forms::vbAbort : answer;
}

std::int32_t ShowErrorMessage(const QString &title) {
    const vb::ErrInfo err = vb::Err().info();
    return forms::MsgBox(err.description, forms::vbOKOnly | forms::vbMsgBoxHelpButton, title,
                         err.helpFile, err.helpContext);
}

} // namespace tessary::Global
