/*
 * Delivers the events of hooked windows to their Window objects as messages and acts on what the
 * handler leaves. HookWindow registers the object and installs the hook; WindowProc translates
 * each event, calls OnMessage, and then swallows the event, lets it through, or replaces a key
 * whose code was changed.
 */
#include "rok2/foundation/baswindow.h"

#include "rok2/foundation/window.h"
#include "rok2/foundation/windowmessages.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>

namespace rok2::basWindow {

namespace {

QHash<Hwnd, QPointer<Window>> &windows() {
    thread_local QHash<Hwnd, QPointer<Window>> registry;
    return registry;
}

// A key handed on with a changed code is sent anew; the hook lets it pass.
thread_local bool passingOn = false;

} // namespace

void HookWindow(Window &window) {
    const Hwnd hwnd = window.hwnd();
    if (!windows().contains(hwnd))
        windows().insert(hwnd, &window);
    window.setOldWndProc(WindowHook::install(
        window.widget(), [hwnd](QEvent *event) { return WindowProc(hwnd, event); }));
}

void UnhookWindow(Window &window) {
    if (window.OldWndProc()) {
        WindowHook::remove(window.OldWndProc());
        window.setOldWndProc(nullptr);
    }
    windows().remove(window.hwnd());
}

Window *WindowFromHwnd(Hwnd hwnd) {
    return windows().value(hwnd);
}

bool WindowProc(Hwnd hwnd, QEvent *event) {
    if (passingOn)
        return false;
    QPointer<Window> owner = WindowFromHwnd(hwnd);
    if (!owner)
        return true;
    const WindowMessage message = messageFromEvent(widgetFromHwnd(hwnd), event);
    std::int32_t result = 0;
    std::int32_t wParam = message.wParam;
    std::int32_t lParam = message.lParam;
    // OnMessage can cause further events for the same window, so calls may nest. The outer event
    // is put back afterwards, provided the handler has not destroyed the owner.
    QEvent *outer = owner->currentEvent();
    owner->setCurrentEvent(event);
    owner->OnMessage(result, message.message, wParam, lParam);
    if (owner)
        owner->setCurrentEvent(outer);
    if (result != 0)
        return true;
    const bool keyMessage = message.message == msg::WM_KEYDOWN || message.message == msg::WM_KEYUP;
    if (keyMessage && wParam != message.wParam) {
        // The window gets the key the handler left.
        const auto *key = static_cast<QKeyEvent *>(event);
        QWidget *widget = widgetFromHwnd(hwnd);
        if (!widget)
            return true;
        const int qtKey = qtKeyFromKeyCode(wParam);
        // For codes 32 to 126 a one-character text is replaced by the new key's character in lower
        // case; otherwise the new event carries no text.
        const QString text = wParam >= 32 && wParam < 127 && key->text().size() == 1
                                 ? QString(QChar(qtKey)).toLower()
                                 : QString();
        QKeyEvent changed(event->type(), wParam == 0 ? 0 : qtKey, key->modifiers(), text);
        // sendEvent returns only after delivery, so the flag covers just this key. Without it the
        // hook would hand the changed key to OnMessage again.
        passingOn = true;
        QCoreApplication::sendEvent(widget, &changed);
        passingOn = false;
        // The original key is swallowed, so the widget sees only the changed one.
        return true;
    }
    return false;
}

} // namespace rok2::basWindow
