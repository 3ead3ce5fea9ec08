#pragma once

#include "platform/com/event.h"
#include "platform/forms/picture.h"
#include "platform/forms/usercontrol.h"
#include "rok2/foundation/windowhandle.h"
#include "rok2/foundation/windowhook.h"

#include <QPointer>
#include <QRectF>

#include <cstdint>

namespace rok2 {

// The library's flat button: draws itself in four states (normal, hot,
// pressed, disabled), themed through the widget's style or in the classic
// look, with a standard glyph (ButtonPicture above 0) or a picture of its own
// (ButtonPicture 0, -1 or -2), and raises Click. Sizes are pixels.
class tbt : public forms::UserControl {
    Q_OBJECT
public:
    // Glyph codes: the frame type times 65536 plus the frame state.
    static constexpr std::int32_t GlyphClose = 0x10000;
    static constexpr std::int32_t GlyphHelp = 0x10004;
    static constexpr std::int32_t GlyphScrollUp = 0x30000;
    static constexpr std::int32_t GlyphScrollDown = 0x30001;
    static constexpr std::int32_t GlyphScrollLeft = 0x30002;
    static constexpr std::int32_t GlyphScrollRight = 0x30003;
    static constexpr std::int32_t GlyphComboArrow = 0x30005;
    static constexpr std::int32_t GlyphSizeGrip = 0x30008;
    static constexpr std::int32_t PicturePushButton = -1;
    static constexpr std::int32_t PictureThumb = -2;

    enum State : std::int32_t { Normal = 1, Hot = 2, Pressed = 3, Disabled = 4 };

    explicit tbt(QWidget *parent = nullptr);
    ~tbt() override;

    std::int32_t ButtonPicture() const { return m_buttonPicture; }
    void setButtonPicture(std::int32_t code);
    forms::StdPicturePtr Picture() const { return m_picture; }
    void setPicture(forms::StdPicturePtr picture);
    std::int32_t ButtonStyle() const { return m_buttonStyle; }
    void setButtonStyle(std::int32_t style);
    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool enabled);
    bool Themeless() const { return m_themeless; }
    void setThemeless(bool themeless);
    std::int32_t MaskColor() const { return m_maskColor; }
    void setMaskColor(std::int32_t color);
    bool UseMaskColor() const { return m_useMaskColor; }
    void setUseMaskColor(bool use);
    std::int32_t AutoSize() const { return m_autoSize; }
    void setAutoSize(std::int32_t autoSize);
    std::int32_t SpecialBorder() const { return m_specialBorder; }
    void setSpecialBorder(std::int32_t border);

    // Sizes the button for a text box of that height in pixels; returns the
    // width of the border it draws, in pixels.
    std::int32_t StandardSizeButton(std::int32_t height);

    com::Event<> Click;

    // For the hook module and the library.
    Hwnd hWnd() const { return hwndOf(this); }
    WindowHook *OldWndProc() const { return m_oldWndProc; }
    void setOldWndProc(WindowHook *hook) { m_oldWndProc = hook; }
    void MouseLeave();
    std::shared_ptr<forms::Extender> ExtenderObject() const { return Extender(); }

    std::int32_t state() const { return m_state; }
    // Whether the next paint is themed (a style class is open and the
    // button is not themeless).
    bool drawsThemed() const { return !m_themeClass.isEmpty() && !m_themeless; }
    QString themeClass() const { return m_themeClass; }
    bool noThemes() const { return m_noThemes; }

    // Where a picture of the given size goes in an area by the AutoSize
    // rule: the target rectangle and the part of the picture shown.
    struct Placement {
        QRectF target;
        QRectF source;
    };
    static Placement placePicture(const QRect &area, const QSize &picture, std::int32_t autoSize);

    void InitProperties() override;
    void ReadProperties(forms::PropertyBag &bag) override;
    void WriteProperties(forms::PropertyBag &bag) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintThemed(QPainter &painter, QRect r);
    void paintClassic(QPainter &painter, QRect r);
    void drawPicture(QPainter &painter, const QRect &area, bool pushed, bool fill = true);
    void drawGlyph(QPainter &painter, QStyle *style, const QRect &r, bool themed);

    std::int32_t m_buttonPicture = 0;
    forms::StdPicturePtr m_picture;
    std::int32_t m_buttonStyle = 0;
    bool m_themeless = false;
    std::int32_t m_maskColor = 0xC0C0C0;
    bool m_useMaskColor = false;
    std::int32_t m_autoSize = 0;
    std::int32_t m_specialBorder = 0;

    std::int32_t m_state = Normal;
    QString m_themeClass;
    std::int32_t m_themePart = 0;
    std::int32_t m_themeStateBase = 0;
    bool m_themeBorderOpen = false;
    bool m_noThemes = false;
    bool m_pressedInside = false;
    QPointer<WindowHook> m_oldWndProc;
};

} // namespace rok2
