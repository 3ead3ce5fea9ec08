/*
 * Wraps a native date-time picker window and turns its value, style and messages into calls and
 * events for its owner. Create makes the window and hooks it, Destroy undoes both, and a nonzero
 * m_hWndParent marks a hooked picker. The setters and Value go through requirePicker, so they
 * raise an error while there is no picker. Keys arrive through the window's Message event, the
 * calendar's closing through OnNotify.
 */
#include "rok2/foundation/dtp.h"

#include "platform/forms/olecolor.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "rok2/foundation/basdtp.h"
#include "rok2/foundation/nativedatepicker.h"
#include "rok2/foundation/nativewindow.h"
#include "rok2/foundation/windowmessages.h"

#include <QApplication>

namespace rok2 {

dtp::dtp() = default;

dtp::~dtp() {
    Destroy();
}

void dtp::Create(std::int32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, Hwnd parent) {
    // A second Create replaces the picker: the old one is unhooked and destroyed before m_wDtp
    // lets go of its window.
    if (m_hWndParent != 0)
        Destroy();
    m_wDtp = std::make_unique<Window>();
    // Connected before the window is made, so that no key message slips past.
    m_wDtp->Message.connect([this](std::int32_t &result, std::int32_t &message,
                                   std::int32_t &wParam, std::int32_t &lParam) {
        if (message != msg::WM_KEYDOWN)
            return;
        std::int16_t keyCode = std::int16_t(wParam & 0xFFFF);
        std::int16_t shift = 0;
        KeyDown.raise(keyCode, shift);
        // Written back so that a key changed by a handler is the one that goes on.
        wParam = keyCode;
    });
    const Hwnd made = m_wDtp->Create(0, QStringLiteral("SysDateTimePick32"), QString(), style, x, y,
                                     width, height, parent);
    // When no window was made, m_hWndParent stays 0 and a later Destroy has nothing to unhook.
    if (made != 0) {
        m_hWndParent = parent;
        basDtp::HookDtp(*this);
    }
}

void dtp::Destroy() {
    if (m_hWndParent == 0)
        return;
    // Unhooked while the window still exists. The Window object itself stays until the next Create
    // or the destructor.
    basDtp::UnhookDtp(*this);
    m_wDtp->Destroy();
    m_hWndParent = 0;
}

Hwnd dtp::hwnd() const {
    if (!m_wDtp)
        vb::raiseError(91);
    return m_wDtp->hwnd();
}

NativeDatePicker *dtp::picker() const {
    return m_wDtp ? qobject_cast<NativeDatePicker *>(m_wDtp->widget()) : nullptr;
}

// Raises 91 when Create never ran, and 5 when the window holds no picker widget.
NativeDatePicker *dtp::requirePicker() const {
    if (!m_wDtp)
        vb::raiseError(91);
    NativeDatePicker *widget = picker();
    if (!widget)
        vb::raiseError(5);
    return widget;
}

// A date, or a string that reads as one, sets the value; anything else, a number or Null included,
// sets no date. Milliseconds are cut, not rounded: 12:30:45.750 becomes 12:30:45.
void dtp::setValue(const vb::Variant &value) {
    NativeDatePicker *widget = requirePicker();
    const bool isDate =
        value.varType() == vb::vbDate || (value.varType() == vb::vbString && vb::IsDate(value));
    bool taken = false;
    if (isDate) {
        QDateTime dateTime = vb::toQDateTime(vb::CDate(value));
        const QTime time = dateTime.time();
        dateTime.setTime(QTime(time.hour(), time.minute(), time.second()));
        taken = widget->setSystemTime(NativeDatePicker::GDT_VALID, dateTime);
    } else {
        taken = widget->setSystemTime(NativeDatePicker::GDT_NONE, {});
    }
    if (!taken)
        vb::raiseError(5);
}

vb::Variant dtp::Value() const {
    NativeDatePicker *widget = requirePicker();
    QDateTime dateTime;
    switch (widget->systemTime(dateTime)) {
    case NativeDatePicker::GDT_VALID: {
        const QTime time = dateTime.time();
        dateTime.setTime(QTime(time.hour(), time.minute(), time.second()));
        return vb::fromQDateTime(dateTime);
    }
    case NativeDatePicker::GDT_NONE:
        return vb::Null;
    default:
        vb::raiseError(5);
    }
}

void dtp::setCalendarBackColor(std::int32_t color) {
    NativeDatePicker *widget = requirePicker();
    // A negative number has the top bit set and names a system colour; its low 24 bits are
    // resolved through the application's palette to a plain colour.
    if (color < 0)
        color = forms::toOleColor(forms::fromOleColor(
            std::int32_t(0x80000000u | (color & 0xFFFFFF)), QApplication::palette()));
    if (widget->setMonthCalColor(NativeDatePicker::MCSC_MONTHBK, color) == -1)
        vb::raiseError(5);
}

void dtp::setCustomFormat(const QString &format) {
    if (!requirePicker()->setFormat(format))
        vb::raiseError(5);
}

void dtp::Move(const vb::Variant &x, const vb::Variant &y, const vb::Variant &width,
               const vb::Variant &height) {
    requirePicker()->setGeometry(vb::CLng(x), vb::CLng(y), vb::CLng(width), vb::CLng(height));
}

void dtp::setFormat(std::int32_t bits) {
    NativeDatePicker *widget = requirePicker();
    setWindowStyle(widget, windowStyle(widget) | bits);
}

void dtp::setUpDown(bool upDown) {
    if (upDown)
        ModifyStyle(NativeDatePicker::DTS_UPDOWN, 0);
    else
        ModifyStyle(0, NativeDatePicker::DTS_UPDOWN);
}

void dtp::ModifyStyle(std::int32_t add, std::int32_t remove) {
    NativeDatePicker *widget = requirePicker();
    // A bit in both add and remove ends up cleared.
    const std::int32_t style = (windowStyle(widget) | add) & ~remove;
    setWindowStyle(widget, style);
    if (windowStyle(widget) == style)
        return;
    // The picker cannot change that now: make it anew in the same place.
    const QRect place = widget->geometry();
    // Place and parent are read before Create, which destroys this widget. Handlers of KeyDown and
    // CloseUp stay connected, since the events belong to this object.
    const Hwnd parent = hwndOf(widget->parentWidget());
    Create(style, place.x(), place.y(), place.width(), place.height(), parent);
}

void dtp::DropDown() {
    requirePicker()->dropDown();
}

void dtp::SetFocus() {
    requirePicker()->setFocus(Qt::OtherFocusReason);
}

void dtp::OnNotify(std::int32_t code) {
    if (code == msg::DTN_CLOSEUP)
        CloseUp.raise();
}

} // namespace rok2
