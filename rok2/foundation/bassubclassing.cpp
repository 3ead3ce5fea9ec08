/*
 * Turns the loss of focus of an edit window into a key press sent to that same window, and moves
 * windows between parents. Two per-thread slots hold the active hooks: one for the record-number
 * box, one shared by the list popup and the text zoom. The Hook functions free their slot before
 * they fill it, and the installed hooks call the window procedures here, which send the key and
 * let the focus event go on. SetParentWindow stands apart and uses no slot.
 */
#include "rok2/foundation/bassubclassing.h"

#include "platform/vb/err.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/nativewindow.h"
#include "rok2/foundation/windowhook.h"
#include "rok2/foundation/windowmessages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace rok2::basSubclassing {

namespace {

// One active hook with the window it sits on; hwnd 0 marks the slot as free.
struct Slot {
    Hwnd hwnd = 0;
    QPointer<WindowHook> hook;
    // The window that may take the focus without a key being sent, 0 for none. Unhooking leaves it
    // as it is; the next hookPopup sets it anew.
    Hwnd exempt = 0;
};

Slot &vscPosSlot() {
    thread_local Slot slot;
    return slot;
}

Slot &popupSlot() {
    thread_local Slot slot;
    return slot;
}

void unhook(Slot &slot) {
    if (slot.hwnd == 0)
        return;
    WindowHook::remove(slot.hook);
    slot.hook = nullptr;
    slot.hwnd = 0;
}

// Hands a key to the window in place of the focus loss it had. The loss
// goes on too, so that the widget's own focus handling stays right.
void sendKey(Hwnd hwnd, std::int32_t keyCode) {
    QWidget *widget = widgetFromHwnd(hwnd);
    if (!widget)
        return;
    QKeyEvent key(QEvent::KeyPress, qtKeyFromKeyCode(keyCode), Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &key);
}

// Sends key code 27, Escape, on each focus loss, wherever the focus goes.
bool vscPosWindowProc(Hwnd hwnd, QEvent *event) {
    if (event->type() == QEvent::FocusOut)
        sendKey(hwnd, 27);
    return false;
}

bool popupWindowProc(Hwnd hwnd, QEvent *event) {
    if (event->type() == QEvent::FocusOut) {
        // The widget that receives the focus, 0 when it went out of the
        // program's windows.
        const Hwnd receiver = messageFromEvent(widgetFromHwnd(hwnd), event).wParam;
        if (receiver != popupSlot().exempt)
            sendKey(hwnd, FocusLostKey);
    }
    return false;
}

// Finds a named child or raises error 438, also when the form is null, so a caller never gets a
// null widget.
QWidget *child(QWidget *form, const char *name) {
    QWidget *widget = form ? form->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    if (!widget)
        vb::raiseError(438);
    return widget;
}

// Runs the steps of a hook operation under the library's error convention:
// a failed step is reported; retry runs it again, ignore goes on with the
// next step, any other answer leaves.
template <class... Steps> void runSteps(const QString &title, Steps... steps) {
    // Once set, the remaining steps are skipped; the fold below still visits each of them in
    // order.
    bool leave = false;
    auto run = [&](auto &step) {
        if (leave)
            return;
        for (;;) {
            try {
                step();
                return;
            } catch (...) {
                vb::takeCurrentException();
                const int answer = basZebGrid::ReportError(title);
                // 4 is the retry answer and 5 is ignore. A retry repeats only the step that
                // failed, not those before it.
                if (answer == 4)
                    continue;
                if (answer != 5)
                    leave = true;
                return;
            }
        }
    };
    (run(steps), ...);
}

// Fills the shared slot in separate steps, so that each can fail, be reported and be retried
// alone. The order matters: the old hook must go while the slot still holds its handle, and the
// new handle must be in the slot before the last step reads it to install the hook.
void hookPopup(QWidget *form, const char *target, const char *exempt, const QString &title) {
    Slot &slot = popupSlot();
    runSteps(
        title, [] { UnhookLstPopup(); }, [&] { slot.hwnd = hwndOf(child(form, target)); },
        [&] { slot.exempt = exempt ? hwndOf(child(form, exempt)) : 0; },
        [&] {
            // Copied so that the hook keeps its own window's handle, whatever the slot holds
            // later.
            const Hwnd hwnd = slot.hwnd;
            slot.hook = WindowHook::install(widgetFromHwnd(hwnd), [hwnd](QEvent *event) {
                return popupWindowProc(hwnd, event);
            });
            if (!slot.hook)
                vb::raiseError(91);
        });
}

} // namespace

void HookVscPos(QWidget *form) {
    UnhookVscPos();
    // A form without the box leaves the slot free and raises nothing, unlike the popup hooks,
    // which report a missing child.
    QWidget *box = form ? form->findChild<QWidget *>(QStringLiteral("txtVscPos")) : nullptr;
    if (!box)
        return;
    Slot &slot = vscPosSlot();
    const Hwnd hwnd = hwndOf(box);
    slot.hwnd = hwnd;
    slot.hook =
        WindowHook::install(box, [hwnd](QEvent *event) { return vscPosWindowProc(hwnd, event); });
}

void UnhookVscPos() {
    unhook(vscPosSlot());
}

void HookLstPopup(QWidget *form) {
    hookPopup(form, "lst1", "vsc", QString());
}

void UnhookLstPopup() {
    unhook(popupSlot());
}

void HookTxtZoom(QWidget *form) {
    hookPopup(form, "txt1", nullptr, QString());
}

// The text zoom uses the list popup's slot, so this frees it whichever of the two holds it.
void UnhookTxtZoom() {
    UnhookLstPopup();
}

Hwnd VscPosHandle() {
    return vscPosSlot().hwnd;
}

Hwnd PopupHandle() {
    return popupSlot().hwnd;
}

Hwnd PopupExemptHandle() {
    return popupSlot().exempt;
}

void SetParentWindow(Hwnd window, Hwnd parent) {
    QWidget *widget = widgetFromHwnd(window);
    if (!widget)
        return;
    QWidget *parentWidget = widgetFromHwnd(parent);
    // Read before the move, because QWidget::setParent hides the widget. isHidden tells the
    // widget's own state, so a widget that is merely inside a hidden parent still counts as shown.
    const bool visible = !widget->isHidden();
    if (parent != 0) {
        // The mask clears the two top bits, WS_POPUP and WS_CHILD, before WS_CHILD is set:
        // 0x90000000 becomes 0x50000000.
        setWindowStyle(widget, std::int32_t((windowStyle(widget) & 0x3FFFFFFF) | WS_CHILD));
        widget->setParent(parentWidget, Qt::Widget);
    } else {
        // Without the Window flag added here the widget would not be marked as a window of its
        // own; its other flags are kept.
        widget->setParent(nullptr, widget->windowFlags() | Qt::Window);
    }
    widget->setVisible(visible);
}

} // namespace rok2::basSubclassing
