#pragma once

#include <QFont>
#include <QString>

#include <cstdint>

namespace forms {

class UserControl;

// What the host tells a control about its surroundings. A control that is
// not sited gets run-mode defaults and its own font and colours.
class AmbientProperties {
public:
    explicit AmbientProperties(const UserControl *control) : m_control(control) {}

    // False while the form is being designed, True when it runs.
    bool UserMode() const;
    // The control's name on its form.
    QString DisplayName() const;
    QFont Font() const;
    std::int32_t BackColor() const; // 0x00BBGGRR
    std::int32_t ForeColor() const;
    QString ScaleUnits() const; // the container's unit name, "Twip" by default
    int TextAlign() const { return 0; }
    bool ShowGrabHandles() const { return !UserMode(); }
    bool ShowHatching() const { return !UserMode(); }

private:
    const UserControl *m_control;
};

} // namespace forms
