#pragma once

#include "rok2/foundation/windowhandle.h"

#include <QEvent>

#include <cstdint>

namespace rok2 {

// The message numbers that owners of hooked windows test. A Qt event that
// plays a message is reported under that message's number; an event with no
// counterpart under MessageOtherEvent plus its event type.
namespace msg {
inline constexpr std::int32_t WM_NULL = 0x0000;
inline constexpr std::int32_t WM_MOVE = 0x0003;
inline constexpr std::int32_t WM_SIZE = 0x0005;
inline constexpr std::int32_t WM_SETFOCUS = 0x0007;
inline constexpr std::int32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::int32_t WM_ENABLE = 0x000A;
inline constexpr std::int32_t WM_PAINT = 0x000F;
inline constexpr std::int32_t WM_CLOSE = 0x0010;
inline constexpr std::int32_t WM_SHOWWINDOW = 0x0018;
inline constexpr std::int32_t WM_NOTIFY = 0x004E;
inline constexpr std::int32_t WM_NCHITTEST = 0x0084;
inline constexpr std::int32_t WM_KEYDOWN = 0x0100;
inline constexpr std::int32_t WM_KEYUP = 0x0101;
inline constexpr std::int32_t WM_COMMAND = 0x0111;
inline constexpr std::int32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::int32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::int32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::int32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::int32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::int32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::int32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::int32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::int32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::int32_t WM_MOUSELEAVE = 0x02A3;
inline constexpr std::int32_t MessageOtherEvent = 0x8000;

// Notification codes carried by WM_NOTIFY.
inline constexpr std::int32_t DTN_CLOSEUP = -753;
inline constexpr std::int32_t TBN_DROPDOWN = -710;
} // namespace msg

// The notification a native control sends to its parent window (WM_NOTIFY):
// the sender's handle and identifier, the code, and for toolbar
// notifications the button's command identifier.
class NotifyEvent : public QEvent {
public:
    NotifyEvent(Hwnd from, std::int32_t idFrom, std::int32_t code, std::int32_t item = 0);
    static QEvent::Type eventType();

    Hwnd hwndFrom;
    std::int32_t idFrom;
    std::int32_t code;
    std::int32_t item;
};

// A command a native control or a menu sends to its owner window
// (WM_COMMAND); wParam holds the command identifier.
class CommandEvent : public QEvent {
public:
    CommandEvent(std::int32_t wParam, Hwnd from);
    static QEvent::Type eventType();

    std::int32_t wParam;
    Hwnd hwndFrom;
};

// A message as an owner sees it: its number and two parameters.
struct WindowMessage {
    std::int32_t message = msg::WM_NULL;
    std::int32_t wParam = 0;
    std::int32_t lParam = 0;
};

// The message that a Qt event plays on a widget. Keys carry the key code in
// wParam; mouse events the position in lParam (x low, y high 16 bits) and
// the buttons in wParam; a focus loss the handle of the widget that receives
// the focus in wParam; notifications and commands their own fields.
WindowMessage messageFromEvent(const QWidget *widget, const QEvent *event);

// Key codes of the system (the virtual-key numbers) and Qt's keys.
std::int32_t keyCodeFromQt(int qtKey);
int qtKeyFromKeyCode(std::int32_t keyCode);

} // namespace rok2
