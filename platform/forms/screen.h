#pragma once

#include "platform/forms/mousepointer.h"

#include <memory>

namespace forms {

class Form;

// The screen as the run time shows it: the application-wide mouse pointer
// (vbHourglass while busy, vbDefault to give it back), the size of the
// primary screen in twips and the active form.
class ScreenObject {
public:
    int MousePointer() const { return m_pointer; }
    // Anything but vbDefault shows that pointer over every window until
    // vbDefault is set again; an unknown value raises 380.
    void setMousePointer(int pointer);
    double TwipsPerPixelX() const;
    double TwipsPerPixelY() const;
    double Width() const;
    double Height() const;
    // The form of the active window; for an MDI frame, of its active child.
    std::shared_ptr<Form> ActiveForm() const;

private:
    int m_pointer = vbDefault;
    bool m_overridden = false;
};

ScreenObject &Screen();

} // namespace forms
