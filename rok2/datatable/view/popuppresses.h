#pragma once

#include <QPointer>

#include <functional>

class QAbstractScrollArea;
class QMouseEvent;
class QObject;
class QWidget;

namespace CorvaneVm2 {

class dvw;

// What the grid's small popup windows (the list popup, the zoom editor) share
// in showing, and in closing when the user turns elsewhere.
namespace popupPresses {

// Starts or stops showing every event of the application to `filter`;
// `watching` holds whether it is shown them now.
void watch(QObject *filter, bool &watching, bool on);

// Shows `popup` as the active window with the focus in `focus` and starts
// watching presses; a failure on the way leaves the error state as it was.
void showActive(QWidget *popup, QWidget *focus, bool &watching);

// Whether a press on `widget` closes `popup`: a press on its content `area`
// outside the popup's own bounds, or, while `watching`, a press in another
// window that is not itself a popup.
bool closes(const QWidget *popup, const QAbstractScrollArea *area, bool watching, QWidget *widget,
            const QMouseEvent *press);

// The popup lost the focus: the owner skips the focus coming back to it and
// is let go, and `done` closes the popup once the owner has handled the press
// that took the focus, unless the popup is gone by then.
void closeAfterFocusLoss(QWidget *popup, QPointer<dvw> &owner, const std::function<void()> &done);

} // namespace popupPresses

} // namespace CorvaneVm2
