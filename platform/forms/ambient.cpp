/*
 * Answers a control's questions about its surroundings by going from the control to its extender
 * and from there to the form. The path is walked again on each call, so a control that is sited
 * later gets the new answers without any update. Where a link is absent, the answer comes from the
 * control itself or from a fixed default.
 */
#include "platform/forms/ambient.h"

#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/olecolor.h"
#include "platform/forms/usercontrol.h"

namespace forms {

namespace {

// Null when the control, its extender or the parent form is absent, so callers need to test only
// the result.
FormPtr formOf(const UserControl *control) {
    auto extender = control ? control->Extender() : nullptr;
    return extender ? extender->Parent() : nullptr;
}

} // namespace

bool AmbientProperties::UserMode() const {
    auto form = formOf(m_control);
    // Without a form the control counts as running, which also turns grab handles and hatching
    // off.
    return form ? form->UserMode() : true;
}

QString AmbientProperties::DisplayName() const {
    // The name given by the extender comes before the widget's own object name.
    if (auto extender = m_control ? m_control->Extender() : nullptr)
        return extender->Name();
    return m_control ? m_control->objectName() : QString();
}

QFont AmbientProperties::Font() const {
    if (auto form = formOf(m_control))
        return form->ambientFont();
    return m_control ? m_control->font() : QFont();
}

std::int32_t AmbientProperties::BackColor() const {
    auto form = formOf(m_control);
    // The form's window comes first, then the control, then the default palette. A form that has
    // no window is treated like an absent form.
    const QWidget *w = form && form->window() ? form->window() : m_control;
    return toOleColor(w ? w->palette().color(QPalette::Window)
                        : QPalette().color(QPalette::Window));
}

std::int32_t AmbientProperties::ForeColor() const {
    auto form = formOf(m_control);
    // Same order of sources as in BackColor, so that text and background colours come from the
    // same palette.
    const QWidget *w = form && form->window() ? form->window() : m_control;
    return toOleColor(w ? w->palette().color(QPalette::WindowText)
                        : QPalette().color(QPalette::WindowText));
}

QString AmbientProperties::ScaleUnits() const {
    auto extender = m_control ? m_control->Extender() : nullptr;
    // Without an extender the mode is vbTwips, which has no case of its own and ends in the
    // default, as do unlisted modes.
    switch (extender ? extender->containerScaleMode() : int(vbTwips)) {
    case vbPoints:
        return QStringLiteral("Point");
    case vbPixels:
        return QStringLiteral("Pixel");
    case vbCharacters:
        return QStringLiteral("Character");
    case vbInches:
        return QStringLiteral("Inch");
    case vbMillimeters:
        return QStringLiteral("Millimeter");
    case vbCentimeters:
        return QStringLiteral("Centimeter");
    case vbHimetric:
        return QStringLiteral("Himetric");
    case vbUser:
        return QStringLiteral("User");
    default:
        return QStringLiteral("Twip");
    }
}

} // namespace forms
