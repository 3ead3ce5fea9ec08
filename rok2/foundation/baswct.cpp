/*
 * Passes the events of a hosting widget to its wct as window messages. HookWct registers the host
 * by handle and installs the hook; WctWindowProc then translates each event and calls
 * OnParentMessage, with the event itself available as the host's current event for the length of
 * that call.
 */
#include "rok2/foundation/baswct.h"

#include "rok2/foundation/wct.h"
#include "rok2/foundation/windowmessages.h"

#include <QHash>
#include <QPointer>

namespace rok2::basWct {

namespace {

QHash<Hwnd, QPointer<wct>> &hosts() {
    thread_local QHash<Hwnd, QPointer<wct>> registry;
    return registry;
}

} // namespace

void HookWct(wct &host) {
    const Hwnd hwnd = host.hwnd();
    if (!hosts().contains(hwnd))
        hosts().insert(hwnd, &host);
    host.setOldWndProc(
        WindowHook::install(&host, [hwnd](QEvent *event) { return WctWindowProc(hwnd, event); }));
}

void UnhookWct(wct &host) {
    if (host.OldWndProc()) {
        WindowHook::remove(host.OldWndProc());
        host.setOldWndProc(nullptr);
    }
    hosts().remove(host.hwnd());
}

wct *WctFromHwnd(Hwnd hwnd) {
    return hosts().value(hwnd);
}

bool WctWindowProc(Hwnd hwnd, QEvent *event) {
    QPointer<wct> host = WctFromHwnd(hwnd);
    if (!host)
        return true;
    const WindowMessage message = messageFromEvent(host, event);
    std::int32_t result = 0;
    host->setCurrentEvent(event);
    host->OnParentMessage(result, message.message, message.wParam, message.lParam);
    // The handler may have destroyed the host, which the QPointer shows.
    if (host)
        host->setCurrentEvent(nullptr);
    // A nonzero result means the host dealt with the message, and the event stops here.
    return result != 0;
}

} // namespace rok2::basWct
