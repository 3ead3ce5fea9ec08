#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace rok2 {

// General window style bits.
inline constexpr std::int32_t WS_CHILD = 0x40000000;
inline constexpr std::int32_t WS_VISIBLE = 0x10000000;
inline constexpr std::int32_t WS_DISABLED = 0x08000000;
inline constexpr std::int32_t WS_POPUP = std::int32_t(0x80000000u);

// A widget that plays a native control: it keeps a window style and decides
// which of the bits it takes after it was made.
class NativeControl {
public:
    virtual ~NativeControl() = default;
    std::int32_t nativeStyle() const { return m_style; }
    // Asks for a new style; the control keeps the bits it cannot change
    // once made, so the style read back may differ.
    void setNativeStyle(std::int32_t style) {
        m_style = takeStyle(style);
        styleTaken();
    }
    // The window text (the caption of a button, the first part of a status
    // bar...).
    virtual void setNativeText(const QString &text) { m_text = text; }
    virtual QString nativeText() const { return m_text; }

protected:
    // Applies what the control can of the style and returns the style in
    // effect. The first call, made before the control is shown, takes all.
    virtual std::int32_t takeStyle(std::int32_t style) { return style; }
    // Called after a new style is in effect.
    virtual void styleTaken() {}

private:
    std::int32_t m_style = 0;
    QString m_text;
};

// Makes native windows by class name (compared without regard to case, as
// window classes are): "Button", "ToolbarWindow32", "SysDateTimePick32",
// "msctls_trackbar32" and "msctls_statusbar32" are known from the start.
class NativeWindowFactory {
public:
    using Creator = QWidget *(*)(QWidget *parent);

    static void registerClass(const QString &className, Creator creator);
    static bool isRegistered(const QString &className);

    // The new window, or nullptr for an unknown class. WS_VISIBLE shows it
    // and WS_DISABLED disables it; the rest of the style goes to the control.
    static QWidget *create(std::int32_t exStyle, const QString &className, const QString &text,
                           std::int32_t style, const QRect &rect, QWidget *parent);
};

// The window style of a widget (GetWindowLong) and a new one (SetWindowLong):
// native controls keep theirs; any other widget keeps it as a property, and
// WS_VISIBLE and WS_DISABLED follow its state.
std::int32_t windowStyle(const QWidget *widget);
void setWindowStyle(QWidget *widget, std::int32_t style);

} // namespace rok2
