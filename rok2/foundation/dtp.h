#pragma once

#include "platform/com/event.h"
#include "platform/vb/variant.h"
#include "rok2/foundation/window.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace rok2 {

class NativeDatePicker;

// One date-time picker over a window of its owner: the value as a date (Null
// for no date, which needs DTS_SHOWNONE), display format, up-down or
// drop-down calendar, calendar colour, place and focus; KeyDown for every key
// the picker gets (a handler may change the key) and CloseUp when its
// calendar closes.
class dtp : public QObject {
    Q_OBJECT
public:
    dtp();
    ~dtp() override;

    void Create(std::int32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, Hwnd parent);
    void Destroy();
    void setCalendarBackColor(std::int32_t color);
    void setValue(const vb::Variant &value);
    vb::Variant Value() const;
    void Move(const vb::Variant &x, const vb::Variant &y, const vb::Variant &width,
              const vb::Variant &height);
    // Adds style bits (the DTS_ format bits); bits are never removed.
    void setFormat(std::int32_t bits);
    void setCustomFormat(const QString &format);
    void setUpDown(bool upDown);
    Hwnd hwnd() const;
    Hwnd hWndParent() const { return m_hWndParent; }
    void SetFocus();
    // Drops the calendar down.
    void DropDown();

    // KeyDown(key code, shift state); the shift state is always 0.
    com::Event<std::int16_t, std::int16_t> KeyDown;
    com::Event<> CloseUp;

    // For the hook module: a notification of this picker.
    void OnNotify(std::int32_t code);
    // The picker widget, nullptr while there is none.
    NativeDatePicker *picker() const;
    Window *window() const { return m_wDtp.get(); }

private:
    void ModifyStyle(std::int32_t add, std::int32_t remove);
    NativeDatePicker *requirePicker() const;

    std::unique_ptr<Window> m_wDtp;
    Hwnd m_hWndParent = 0;
};

} // namespace rok2
