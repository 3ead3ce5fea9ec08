/*
 * Brings the notices that a parent window receives back to the picker that sent them. HookDtp
 * enters the picker in a per-thread registry and hooks its parent if no earlier picker has done
 * so. From then on DtpParentWindowProc finds the sender by the handle in each notice, until
 * UnhookDtp ends the last picker of that parent.
 */
#include "rok2/foundation/basdtp.h"

#include "rok2/foundation/dtp.h"
#include "rok2/foundation/windowhook.h"
#include "rok2/foundation/windowmessages.h"

#include <QHash>
#include <QPointer>

namespace rok2::basDtp {

namespace {

QHash<Hwnd, QPointer<dtp>> &pickers() {
    thread_local QHash<Hwnd, QPointer<dtp>> registry;
    return registry;
}

QHash<Hwnd, QPointer<WindowHook>> &parents() {
    thread_local QHash<Hwnd, QPointer<WindowHook>> registry;
    return registry;
}

} // namespace

void HookDtp(dtp &picker) {
    const Hwnd hwnd = picker.hwnd();
    if (!pickers().contains(hwnd))
        pickers().insert(hwnd, &picker);
    const Hwnd parent = picker.hWndParent();
    if (parents().contains(parent))
        return;
    WindowHook *hook = WindowHook::install(widgetFromHwnd(parent), [parent](QEvent *event) {
        return DtpParentWindowProc(parent, event);
    });
    if (hook)
        parents().insert(parent, hook);
}

void UnhookDtp(dtp &picker) {
    const Hwnd parent = picker.hWndParent();
    pickers().remove(picker.hwnd());
    // The hook is shared, so it stays while another live picker has the same parent: with two
    // pickers on one form, the first unhooking returns here and the second removes the hook.
    for (const QPointer<dtp> &other : std::as_const(pickers())) {
        if (other && other != &picker && other->hWndParent() == parent)
            return;
    }
    if (auto it = parents().find(parent); it != parents().end()) {
        WindowHook::remove(it->data());
        parents().erase(it);
    }
}

dtp *DtpFromHwnd(Hwnd hwnd) {
    return pickers().value(hwnd);
}

bool IsParentHooked(Hwnd parent) {
    return parents().contains(parent);
}

bool DtpParentWindowProc(Hwnd parent, QEvent *event) {
    Q_UNUSED(parent);
    if (event->type() == NotifyEvent::eventType()) {
        const auto *notify = static_cast<NotifyEvent *>(event);
        QPointer<dtp> sender = DtpFromHwnd(notify->hwndFrom);
        if (sender)
            sender->OnNotify(notify->code);
    }
    // The notice is only observed; false lets the parent handle the event as well.
    return false;
}

} // namespace rok2::basDtp
