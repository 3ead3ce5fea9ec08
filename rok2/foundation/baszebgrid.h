#pragma once

#include "interfaces/rokdll2/rokdll2.h"
#include "platform/ado/connection.h"
#include "platform/vb/err.h"
#include "platform/vb/variant.h"

#include <QString>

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

// Reports the pending run-time error and the provider errors of `conn` (may
// be null). With a connection that has anything to report, the report is
// first offered to the host through the connection's broker, whose Error
// handler may rewrite it or take it (no dialog, answer 5). Then the error
// dialog shows it, captioned with the product name and ": " and the title when
// there is one. Returns the answer; 5 when there was nothing to report. The
// pending error and the connection's errors are clear afterwards.
//
// Raises 429 to the caller, reporting nothing and clearing nothing, when the
// broker library cannot be created.
std::int32_t ShowError(const ado::ConnectionPtr &conn, std::int32_t buttons, const QString &title);

// A report without connection, with all three buttons, titled with the name
// of the failing procedure (popup windows and window hooks).
std::int32_t ReportError(const vb::Variant &title);

// The report of a data table: ShowError with its connection and all three
// buttons; 4 and 5 stand, any other answer (3, or 0 when another report was
// on screen) becomes 3.
std::int32_t ReportDataError(const ado::ConnectionPtr &conn, const QString &title);

// True when a run-time error is pending, or when `conn` is set and has
// provider errors.
bool ErrorPending(const ado::ConnectionPtr &conn);

// An error handler for vb::runStep that reports with ShowError (button code
// 2) and answers by the convention: Retry, GoOn, or Leave for anything else.
std::function<vb::ErrorAnswer()> ReportingHandler(ado::ConnectionPtr conn, QString title);

// The library's product name from its version information.
QString ProductName();

// The application object of the broker library, created on first use and
// kept; shared by the reporter and the foreign lookups. Raises 429 when the
// broker library cannot be created.
CorvaneVmDll2::RokAppUtlPtr RokAppUtl();

} // namespace basZebGrid
