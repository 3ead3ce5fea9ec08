#pragma once

#include "platform/com/event.h"
#include "rok2/foundation/windowhandle.h"
#include "rok2/foundation/windowhook.h"

#include <QObject>
#include <QPointer>

#include <cstdint>

namespace rok2 {

// One native window of a registered class, made through the native window
// factory, that reports every message reaching it as the event Message. A
// handler that sets the result flag swallows the message; a handler that
// changes a key message's first parameter changes the key the window gets.
class Window : public QObject {
    Q_OBJECT
public:
    Window();
    ~Window() override;

    // Makes the window (a previous one goes first); its handle, or 0 when
    // the class is unknown or the parent handle names no window.
    Hwnd Create(std::int32_t exStyle, const QString &className, const QString &windowText,
                std::int32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, Hwnd parent);
    // Unhooks and destroys the window; nothing when there is none.
    void Destroy();
    Hwnd hwnd() const { return m_hwnd; }
    QWidget *widget() const { return m_widget; }

    // Message(result flag, message, first parameter, second parameter).
    com::Event<std::int32_t, std::int32_t, std::int32_t, std::int32_t> Message;

    // For the hook module: raises Message; the Qt event behind the message
    // is currentEvent() meanwhile.
    void OnMessage(std::int32_t &result, std::int32_t message, std::int32_t &wParam,
                   std::int32_t &lParam);
    WindowHook *OldWndProc() const { return m_oldWndProc; }
    void setOldWndProc(WindowHook *hook) { m_oldWndProc = hook; }
    QEvent *currentEvent() const { return m_currentEvent; }
    void setCurrentEvent(QEvent *event) { m_currentEvent = event; }

private:
    Hwnd m_hwnd = 0;
    QPointer<QWidget> m_widget;
    QPointer<WindowHook> m_oldWndProc;
    QEvent *m_currentEvent = nullptr;
};

} // namespace rok2
