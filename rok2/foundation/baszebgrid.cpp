#include "rok2/foundation/baszebgrid.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/refusal.h"
#include "platform/com/classfactory.h"
#include "platform/forms/screen.h"
#include "platform/vb/conversions.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/frmerror.h"

#include <QApplication>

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

// The field of `fields` with that name, as the table spells it; empty when
// there is none.
QString fieldNamed(const QStringList &fields, const QString &name) {
    for (const QString &field : fields)
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return {};
}

// The one candidate there is, or nothing when there are none or several.
QString onlyOne(const QStringList &candidates) {
    return candidates.size() == 1 ? candidates.front() : QString();
}

// The window a report belongs to: a dialog on screen, else the inner window
// that has the focus (a table window in the main window's area), else the
// active window.
QString activeWindowTitle() {
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal->windowTitle();
    for (QWidget *w = QApplication::focusWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (!w->windowTitle().isEmpty())
            return w->windowTitle();
    QWidget *window = QApplication::activeWindow();
    return window ? window->windowTitle() : QString();
}

// What the report says in the control's own words: that the connection is
// busy with a statement running in the background (whatever was asked of
// it), or what a refused change broke.
QString explanation(const ado::ConnectionPtr &conn, const ReportSubject *subject) {
    if (vb::Err().Number() == ado::adErrStillExecuting)
        return basLocale::LoadLocalString(2746);
    return subject ? RefusalText(*subject, PendingMessages(conn)) : QString();
}

std::int32_t report(const ado::ConnectionPtr &conn, std::int32_t buttons, const QString &caption,
                    const ReportSubject *subject) {
    forms::Screen().setMousePointer(forms::vbDefault);
    std::int32_t answer = AnswerGoOn;
    vb::ErrObject &err = vb::Err();
    if (!conn) {
        if (err.Number() != 0)
            answer =
                rok2::frmError::Pop(buttons, caption, &err, nullptr, explanation(nullptr, subject));
    } else {
        const ado::ErrorsPtr errors = errorsOf(conn);
        if (err.Number() != 0 || (errors && errors->Count() != 0)) {
            if (offerToHost(conn))
                answer =
                    rok2::frmError::Pop(buttons, caption, &err, errors, explanation(conn, subject));
            if (errors)
                errors->Clear();
        }
    }
    err.Clear();
    return answer;
}

} // namespace

QString ReportCaption(const QString &window, const QString &action) {
    if (!window.isEmpty() && !action.isEmpty() && window != action)
        return window + QStringLiteral(" - ") + action;
    if (!window.isEmpty() || !action.isEmpty())
        return window.isEmpty() ? action : window;
    const QString active = activeWindowTitle();
    return active.isEmpty() ? basLocale::LoadLocalString(2737) : active;
}

QString RefusalText(const ReportSubject &subject, const QStringList &messages) {
    if (subject.table.isEmpty() || messages.isEmpty())
        return {};
    ado::Refusal refusal = ado::readRefusal(messages);
    if (subject.deleting && refusal.kind == ado::Refusal::ForeignKey)
        refusal.kind = ado::Refusal::StillUsed;
    const QString &table = subject.table;
    // A message names an index or a table's column by a name that may not
    // be a field of this record: only a field of the record is named.
    QString field;
    for (const QStringList *among : {&subject.changed, &subject.fields})
        for (const QString &column : refusal.columns)
            if (field.isEmpty())
                field = fieldNamed(*among, column);
    switch (refusal.kind) {
    case ado::Refusal::ForeignKey:
        if (field.isEmpty())
            field = onlyOne(subject.lookups);
        if (field.isEmpty())
            return basLocale::LoadLocalString(2727, {table});
        if (refusal.other.isEmpty())
            return basLocale::LoadLocalString(2726, {table, field});
        return basLocale::LoadLocalString(2725, {table, field, refusal.other});
    case ado::Refusal::StillUsed:
        if (refusal.other.isEmpty() || refusal.other.compare(table, Qt::CaseInsensitive) == 0)
            return basLocale::LoadLocalString(2729, {table});
        return basLocale::LoadLocalString(2728, {table, refusal.other});
    case ado::Refusal::NotNull:
        if (field.isEmpty())
            field = onlyOne(subject.required);
        return field.isEmpty() ? basLocale::LoadLocalString(2731, {table})
                               : basLocale::LoadLocalString(2730, {table, field});
    case ado::Refusal::Unique:
        return field.isEmpty() ? basLocale::LoadLocalString(2733, {table})
                               : basLocale::LoadLocalString(2732, {table, field});
    case ado::Refusal::Locked:
        return basLocale::LoadLocalString(2734, {table});
    case ado::Refusal::Other:
        break;
    }
    // A refusal of another kind: the engine's first line is all there is to say.
    return basLocale::LoadLocalString(
        2735, {table, messages.front().section(QLatin1Char('\n'), 0, 0).trimmed()});
}

QString ProductName() {
    const com::ServerInfo *info = CorvaneServerInfo();
    return QString::fromUtf8(info->version.productName);
}

CorvaneVmDll2::RokAppUtlPtr RokAppUtl() {
    return CorvaneVmDll2::createdRokAppUtl();
}

std::int32_t ShowErrorAbout(const ado::ConnectionPtr &conn, std::int32_t buttons,
                            const ReportSubject &subject) {
    return report(conn, buttons, ReportCaption(subject.window, subject.action), &subject);
}

std::int32_t ShowError(const ado::ConnectionPtr &conn, std::int32_t buttons, const QString &title) {
    return report(conn, buttons, ReportCaption(activeWindowTitle(), title), nullptr);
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

std::int32_t ReportDataError(const ado::ConnectionPtr &conn, const ReportSubject &subject) {
    const std::int32_t answer = ShowErrorAbout(conn, ButtonsAbortRetryIgnore, subject);
    return answer == AnswerRetry || answer == AnswerGoOn ? answer : std::int32_t(AnswerLeave);
}

QStringList PendingMessages(const ado::ConnectionPtr &conn) {
    QStringList messages;
    if (vb::Err().Number() != 0)
        messages << vb::Err().Description();
    if (const ado::ErrorsPtr errors = errorsOf(conn))
        for (const ado::ErrorPtr &e : *errors)
            if (e)
                messages << e->Description();
    return messages;
}

bool ErrorPending(const ado::ConnectionPtr &conn) {
    if (vb::Err().Number() != 0)
        return true;
    const ado::ErrorsPtr errors = errorsOf(conn);
    return errors && errors->Count() > 0;
}

bool IsEngineFailure(std::int32_t number) {
    // The engine's failures come as the provider's result codes, which have
    // their high bit set; the data layer's own errors are small numbers.
    return number < 0 && number != ado::hr::DB_E_CANCELED;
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
