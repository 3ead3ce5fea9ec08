/*
 * Ties the life of one widget to one handle: creation takes the widget from the factory, numbers
 * it and hooks it, and destruction unhooks and deletes it.
 */
#include "rok2/foundation/window.h"

#include "rok2/foundation/baswindow.h"
#include "rok2/foundation/nativewindow.h"

namespace rok2 {

Window::Window() = default;

Window::~Window() {
    Destroy();
}

Hwnd Window::Create(std::int32_t exStyle, const QString &className, const QString &windowText,
                    std::int32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, Hwnd parent) {
    Destroy();
    QWidget *parentWidget = widgetFromHwnd(parent);
    // A parent handle that is set but finds no widget ends here; 0 goes on and makes a window
    // without a parent.
    if (parent != 0 && !parentWidget)
        return 0;
    QWidget *widget = NativeWindowFactory::create(exStyle, className, windowText, style,
                                                  QRect(x, y, width, height), parentWidget);
    m_widget = widget;
    m_hwnd = hwndOf(widget);
    if (m_hwnd != 0)
        basWindow::HookWindow(*this);
    return m_hwnd;
}

void Window::Destroy() {
    if (m_hwnd == 0)
        return;
    // Unhooking runs while m_hwnd still holds the handle. A widget already deleted elsewhere
    // leaves the QPointer null, and the delete then does nothing.
    basWindow::UnhookWindow(*this);
    delete m_widget.data();
    m_hwnd = 0;
}

void Window::OnMessage(std::int32_t &result, std::int32_t message, std::int32_t &wParam,
                       std::int32_t &lParam) {
    Message.raise(result, message, wParam, lParam);
}

} // namespace rok2
