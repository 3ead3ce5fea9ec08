/*
 * Translates Qt events into numbered messages with two integer parameters, and keys between Qt's
 * codes and the system's. messageFromEvent first tests for the two event classes defined here,
 * then switches over Qt's own types and packs positions, sizes and buttons into the parameters
 * with the small helpers. It changes neither the event nor the widget, but a focus loss may give
 * the widget that gains the focus its handle. Both key functions read the same table, one from
 * each side.
 */
#include "rok2/foundation/windowmessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <utility>

namespace rok2 {

NotifyEvent::NotifyEvent(Hwnd from, std::int32_t idFrom, std::int32_t code, std::int32_t item)
    : QEvent(eventType()), hwndFrom(from), idFrom(idFrom), code(code), item(item) {}

QEvent::Type NotifyEvent::eventType() {
    // The static registers the type once, on the first call; every later call must return the same
    // number, since messageFromEvent recognises the event by it.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

CommandEvent::CommandEvent(std::int32_t wParam, Hwnd from)
    : QEvent(eventType()), wParam(wParam), hwndFrom(from) {}

QEvent::Type CommandEvent::eventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

namespace {

// Keys whose code differs from Qt's; letters, digits and the space bar are
// the same in both.
constexpr std::pair<int, std::int32_t> KeyTable[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},  {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},      {Qt::Key_Home, 36},    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},       {Qt::Key_Right, 39},    {Qt::Key_Down, 40},    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},   {Qt::Key_F1, 112},      {Qt::Key_F2, 113},     {Qt::Key_F3, 114},
    {Qt::Key_F4, 115},      {Qt::Key_F5, 116},      {Qt::Key_F6, 117},     {Qt::Key_F7, 118},
    {Qt::Key_F8, 119},      {Qt::Key_F9, 120},      {Qt::Key_F10, 121},    {Qt::Key_F11, 122},
    {Qt::Key_F12, 123},     {Qt::Key_Plus, 107},    {Qt::Key_Minus, 109},  {Qt::Key_NumLock, 144},
};

// Puts x in the low and y in the high 16 bits: (10, 20) gives 20 * 65536 + 10 = 1310730. The mask
// keeps the sign bits of a negative x out of y's half, so (-1, 2) gives 0x0002FFFF.
std::int32_t packPoint(QPoint p) {
    return std::int32_t((std::uint32_t(p.x()) & 0xFFFF) | (std::uint32_t(p.y()) << 16));
}

// One bit for each button held, added together: left and middle give 0x0011.
std::int32_t mouseButtons(Qt::MouseButtons buttons) {
    std::int32_t w = 0;
    if (buttons & Qt::LeftButton)
        w |= 0x0001;
    if (buttons & Qt::RightButton)
        w |= 0x0002;
    if (buttons & Qt::MiddleButton)
        w |= 0x0010;
    return w;
}

std::int32_t buttonMessage(Qt::MouseButton button, std::int32_t left, std::int32_t right,
                           std::int32_t middle) {
    switch (button) {
    case Qt::RightButton:
        return right;
    case Qt::MiddleButton:
        return middle;
    default:
        return left;
    }
}

} // namespace

// The table goes first, since its keys have other numbers in Qt. A letter passes through as it is,
// Key_A being 65 on both sides, and a key found nowhere keeps its low 16 bits.
std::int32_t keyCodeFromQt(int qtKey) {
    for (const auto &[qt, code] : KeyTable) {
        if (qt == qtKey)
            return code;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) ||
        qtKey == Qt::Key_Space)
        return qtKey;
    return qtKey & 0xFFFF;
}

// The first match wins, so the order of the table decides where two keys share a code: 9 gives
// Key_Tab, not Key_Backtab, and 13 gives Key_Return, not Key_Enter.
int qtKeyFromKeyCode(std::int32_t keyCode) {
    for (const auto &[qt, code] : KeyTable) {
        if (code == keyCode)
            return qt;
    }
    return keyCode;
}

WindowMessage messageFromEvent(const QWidget *widget, const QEvent *event) {
    using namespace msg;
    WindowMessage m;
    const QEvent::Type type = event->type();
    // The two registered types are known only at run time and so can't be case labels in the
    // switch below.
    if (type == NotifyEvent::eventType()) {
        const auto *n = static_cast<const NotifyEvent *>(event);
        // The notification's code and item don't fit into the message; a receiver that needs them
        // has to read them from the event itself.
        m = {WM_NOTIFY, n->idFrom, n->hwndFrom};
        return m;
    }
    if (type == CommandEvent::eventType()) {
        const auto *c = static_cast<const CommandEvent *>(event);
        m = {WM_COMMAND, c->wParam, c->hwndFrom};
        return m;
    }
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *k = static_cast<const QKeyEvent *>(event);
        m = {type == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP, keyCodeFromQt(k->key()), 0};
        break;
    }
    case QEvent::FocusIn:
        m = {WM_SETFOCUS, 0, 0};
        break;
    case QEvent::FocusOut:
        // The focus widget has already changed when the loss is told.
        m = {WM_KILLFOCUS, hwndOf(QApplication::focusWidget()), 0};
        break;
    case QEvent::MouseMove: {
        const auto *e = static_cast<const QMouseEvent *>(event);
        m = {WM_MOUSEMOVE, mouseButtons(e->buttons()), packPoint(e->position().toPoint())};
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto *e = static_cast<const QMouseEvent *>(event);
        std::int32_t message = 0;
        if (type == QEvent::MouseButtonPress)
            message = buttonMessage(e->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
        else if (type == QEvent::MouseButtonRelease)
            message = buttonMessage(e->button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP);
        else
            message = WM_LBUTTONDBLCLK;
        // On a release, buttons() no longer holds the button that was let go, so a single click
        // ends with 0 here.
        m = {message, mouseButtons(e->buttons()), packPoint(e->position().toPoint())};
        break;
    }
    case QEvent::Wheel: {
        const auto *e = static_cast<const QWheelEvent *>(event);
        // The turn goes into the high 16 bits and the low ones stay 0: 120 gives 0x00780000 and
        // -120 gives 0xFF880000.
        m = {WM_MOUSEWHEEL, std::int32_t(std::uint32_t(e->angleDelta().y()) << 16),
             packPoint(e->position().toPoint())};
        break;
    }
    case QEvent::Leave:
        m = {WM_MOUSELEAVE, 0, 0};
        break;
    case QEvent::Paint:
        m = {WM_PAINT, 0, 0};
        break;
    case QEvent::Resize: {
        const auto *e = static_cast<const QResizeEvent *>(event);
        // Width low, height high, as for a point: 640 x 480 gives 480 * 65536 + 640 = 31457920.
        m = {WM_SIZE, 0, packPoint({e->size().width(), e->size().height()})};
        break;
    }
    case QEvent::Move:
        // The position is the widget's current one, within its parent; without a widget it is 0.
        m = {WM_MOVE, 0, widget ? packPoint(widget->pos()) : 0};
        break;
    case QEvent::Show:
    case QEvent::Hide:
        m = {WM_SHOWWINDOW, type == QEvent::Show ? 1 : 0, 0};
        break;
    case QEvent::Close:
        m = {WM_CLOSE, 0, 0};
        break;
    case QEvent::EnabledChange:
        // The event doesn't tell the new state, so it is read from the widget; no widget counts as
        // disabled.
        m = {WM_ENABLE, widget && widget->isEnabled() ? 1 : 0, 0};
        break;
    default:
        // The offset keeps these clear of the numbers above: QEvent::Enter, type 10, becomes 32768
        // + 10 = 32778.
        m = {MessageOtherEvent + std::int32_t(type), 0, 0};
        break;
    }
    return m;
}

} // namespace rok2
