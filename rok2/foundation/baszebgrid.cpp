#include "rok2/foundation/baszebgrid.h"

#include "platform/com/classfactory.h"
#include "platform/forms/screen.h"
#include "platform/vb/conversions.h"
#include "rok2/foundation/frmerror.h"

extern "C" const com::ServerInfo *CorvaneServerInfo();

namespace basZebGrid {

namespace {

ado::ErrorsPtr errorsOf(const ado::ConnectionPtr &conn) {
    return conn ? conn->Errors() : nullptr;
}

// Offers the pending error to the host through the connection's broker.
// Returns the display flag the host's Error handler left.
bool offerToHost(const ado::ConnectionPtr &conn) {
    bool fDisplay = true;
    const CorvaneVmDll2::RokConPtr broker = RokAppUtl()->GetRokCon(conn);
    if (!broker)
        return fDisplay; // no broker to offer it to: the dialog shows it
    vb::ErrObject &err = vb::Err();
    broker->setErrDescription(err.Description());
    broker->setErrHelpContext(err.HelpContext());
    broker->setErrHelpFile(err.HelpFile());
    broker->setErrNumber(err.Number());
    try {
        broker->RaiseErr(fDisplay);
    } catch (...) {
        // A failing handler does not stop the report.
    }
    if (fDisplay) {
        err.setDescription(broker->ErrDescription());
        err.setHelpContext(broker->ErrHelpContext());
        err.setHelpFile(broker->ErrHelpFile());
        err.setNumber(broker->ErrNumber());
    }
    return fDisplay;
}

} // namespace

QString ProductName() {
    const com::ServerInfo *info = CorvaneServerInfo();
    return QString::fromUtf8(info->version.productName);
}

CorvaneVmDll2::RokAppUtlPtr RokAppUtl() {
    return CorvaneVmDll2::createdRokAppUtl();
}

std::int32_t ShowError(const ado::ConnectionPtr &conn, std::int32_t buttons, const QString &title) {
    forms::Screen().setMousePointer(forms::vbDefault);
    QString caption = ProductName();
    if (!title.isEmpty())
        caption += QStringLiteral(": ") + title;

    std::int32_t answer = AnswerGoOn;
    vb::ErrObject &err = vb::Err();
    if (!conn) {
        if (err.Number() != 0)
            answer = rok2::frmError::Pop(buttons, caption, &err, nullptr);
    } else {
        const ado::ErrorsPtr errors = errorsOf(conn);
        if (err.Number() != 0 || (errors && errors->Count() != 0)) {
            if (offerToHost(conn))
                answer = rok2::frmError::Pop(buttons, caption, &err, errors);
            if (errors)
                errors->Clear();
        }
    }
    err.Clear();
    return answer;
}

std::int32_t ReportError(const vb::Variant &title) {
    QString text;
    if (!title.isNull() && !title.isEmpty()) {
        try {
            text = vb::CStr(title);
        } catch (const vb::VbError &) {
            // A title that is no text must not lose the report.
        }
    }
    return ShowError(nullptr, ButtonsAbortRetryIgnore, text);
}

std::int32_t ReportDataError(const ado::ConnectionPtr &conn, const QString &title) {
    const std::int32_t answer = ShowError(conn, ButtonsAbortRetryIgnore, title);
    return answer == AnswerRetry || answer == AnswerGoOn ? answer : std::int32_t(AnswerLeave);
}

bool ErrorPending(const ado::ConnectionPtr &conn) {
    if (vb::Err().Number() != 0)
        return true;
    const ado::ErrorsPtr errors = errorsOf(conn);
    return errors && errors->Count() > 0;
}

std::function<vb::ErrorAnswer()> ReportingHandler(ado::ConnectionPtr conn, QString title) {
    return [conn = std::move(conn), title = std::move(title)] {
        switch (ShowError(conn, ButtonsAbortRetryIgnore, title)) {
        case AnswerRetry:
            return vb::ErrorAnswer::Retry;
        case AnswerGoOn:
            return vb::ErrorAnswer::GoOn;
        default:
            return vb::ErrorAnswer::Leave;
        }
    };
}

} // namespace basZebGrid
