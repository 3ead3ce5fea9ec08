#pragma once

#include "interfaces/rokdll2/rokdll2.h"
#include "platform/ado/connection.h"
#include "platform/vb/err.h"
#include "platform/vb/variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The library's one way of reporting errors to the user.
//
// Every error handler of the library follows one convention. A procedure with
// a handler reports with button code 2 and goes on by the answer: 4 runs the
// failed statement again, 5 continues after it, anything else leaves the
// procedure. A procedure that ignores errors step by step checks for a
// pending error where it matters and reports it with button code 0, then
// carries on with its own recovery. After any report the pending error is
// clear, and so are the provider errors of the connection given. Handlers pass
// the connection whenever the failing step touched the data, so that its
// provider errors reach the host and the dialog.
namespace basZebGrid {

// Button codes a report offers.
enum ReportButtons : std::int32_t {
    ButtonsOK = 0,
    ButtonsAbortRetry = 1,
    ButtonsAbortRetryIgnore = 2
};

// Answers of a report.
enum ReportAnswer : std::int32_t {
    AnswerNotShown = 0, // another report was on screen
    AnswerLeave = 3,    // Abort, OK, the close box
    AnswerRetry = 4,    // Retry
    AnswerGoOn = 5,     // Ignore; nothing to report; the host took the report
};

// What a report is about, in the words the user knows: the window they work
// in, what they did there, and the table and fields of the record it touched.
struct ReportSubject {
    QString window; // the title of the window the user works in
    QString action; // what the user did ("Save record")
    QString table;  // the table whose record the step wrote
    // The fields of that record as the table names them; a field a message
    // names counts only when it is one of these.
    QStringList fields;
    // The fields the user changed; of a key of several columns, the one
    // changed is the one named.
    QStringList changed;
    // The fields a refusal may be about when the engine's message names none:
    // the changed ones that refer to another table, and the empty ones that
    // need a value.
    QStringList lookups;
    QStringList required;
    // The step deleted the record: a foreign key it broke is one that other
    // records hold.
    bool deleting = false;
};

// Reports the pending run-time error and the provider errors of `conn` (may
// be null). With a connection that has anything to report, the report is
// first offered to the host through the connection's broker, whose Error
// handler may rewrite it or take it (no dialog, answer 5). Then the error
// dialog shows it, captioned with the window and the action (ReportCaption);
// with a table in the subject, the dialog says in a sentence which table and
// field the refusal is about, and keeps the engine's own words in its details.
// Returns the answer; 5 when there was nothing to report. The pending error
// and the connection's errors are clear afterwards.
//
// Raises 429 to the caller, reporting nothing and clearing nothing, when the
// broker library cannot be created.
std::int32_t ShowErrorAbout(const ado::ConnectionPtr &conn, std::int32_t buttons,
                            const ReportSubject &subject);
// The same for a step of no known table: the title is the action, in the
// window that is active now.
std::int32_t ShowError(const ado::ConnectionPtr &conn, std::int32_t buttons, const QString &title);

// The caption of an error box: "window - action", either alone when the
// other is empty, and the active window's title, or "Error", when both are.
QString ReportCaption(const QString &window, const QString &action);

// The sentence that says what a refused change of the subject's table was
// about, read from the engine's messages; empty without a table.
QString RefusalText(const ReportSubject &subject, const QStringList &messages);

// A report without connection, with all three buttons, titled with what the
// user did (popup windows and window hooks).
std::int32_t ReportError(const vb::Variant &title);

// The report of a data table: ShowError with its connection and all three
// buttons; 4 and 5 stand, any other answer (3, or 0 when another report was
// on screen) becomes 3.
std::int32_t ReportDataError(const ado::ConnectionPtr &conn, const ReportSubject &subject);

// What the pending run-time error and the provider errors of `conn` (may be
// null) say, in that order.
QStringList PendingMessages(const ado::ConnectionPtr &conn);

// True when a run-time error is pending, or when `conn` is set and has
// provider errors.
bool ErrorPending(const ado::ConnectionPtr &conn);

// Whether an error number is a failure the engine gave (a file it cannot
// read, a server that went away): the provider's codes, not the data
// layer's own ("no current record") nor a cancel the user asked for.
bool IsEngineFailure(std::int32_t number);

// An error handler for vb::runStep that reports with ShowError (button code
// 2) and answers by the convention: Retry, GoOn, or Leave for anything else.
std::function<vb::ErrorAnswer()> ReportingHandler(ado::ConnectionPtr conn, QString title);

// The library's product name from its version information; never a title
// of what the user sees.
QString ProductName();

// The application object of the broker library, created on first use and
// kept; shared by the reporter and the foreign lookups. Raises 429 when the
// broker library cannot be created.
CorvaneVmDll2::RokAppUtlPtr RokAppUtl();

} // namespace basZebGrid
