/*
 * A small button that shows a glyph or a picture in either a themed or a classic look. Mouse
 * events move m_state between Normal, Hot and Pressed; paintEvent settles Disabled from the
 * widget's enabled flag and then picks paintThemed or paintClassic. Both painters send codes above
 * zero to drawGlyph and the rest to drawPicture, except the size grip, which the style draws
 * whole. The property setters store the value, announce the change and ask for a repaint. The
 * constructor hooks the object into basTbt and the destructor unhooks it.
 */
#include "rok2/foundation/tbt.h"

#include "platform/forms/olecolor.h"
#include "platform/forms/propertybag.h"
#include "platform/forms/scale.h"
#include "platform/vb/conversions.h"
#include "rok2/foundation/bastbt.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

#include <cmath>
#include <memory>

namespace rok2 {

namespace {

// Frame flags of the classic look.
constexpr int DFCS_INACTIVE = 0x100;
constexpr int DFCS_PUSHED = 0x200;
constexpr int DFCS_HOT = 0x1000;
// In paintClassic this shrinks the working rectangle to the inside of the frame.
constexpr int DFCS_ADJUSTRECT = 0x2000;
constexpr int DFCS_FLAT = 0x4000;
constexpr int DFCS_MONO = 0x8000;
constexpr int DFC_CAPTION = 1;
constexpr int DFC_SCROLL = 3;
constexpr int DFC_BUTTON = 4;

// One row for a glyph code. The four scroll arrows share class and part and differ only in their
// state base, in steps of four.
struct ThemeGlyph {
    std::int32_t code;
    const char *className;
    std::int32_t part;
    std::int32_t stateBase;
};

// The style class, part and state base of each glyph code.
constexpr ThemeGlyph ThemeGlyphs[] = {
    {tbt::GlyphClose, "Window", 18, 0},        {tbt::GlyphHelp, "Window", 23, 0},
    {tbt::GlyphScrollUp, "Scrollbar", 1, 0},   {tbt::GlyphScrollDown, "Scrollbar", 1, 4},
    {tbt::GlyphScrollLeft, "Scrollbar", 1, 8}, {tbt::GlyphScrollRight, "Scrollbar", 1, 12},
    {tbt::GlyphComboArrow, "ComboBox", 1, 0},  {tbt::GlyphSizeGrip, "Status", 3, 0},
    {tbt::PictureThumb, "Scrollbar", 3, 0},
};

// The classic look is the plain Windows-like style, whatever the
// application's style is.
QStyle *classicStyle() {
    // Created on the first call and owned by this static pointer, so callers must not delete it.
    static std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Windows")));
    return style.get();
}

// The top bit marks an OLE colour as a system colour index: 15 becomes 0x8000000F.
QColor systemColor(int index, const QPalette &palette) {
    return forms::fromOleColor(std::int32_t(0x80000000u | unsigned(index)), palette);
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 7.5 gives 8.
// std::round would give 3 for the first and shift pictures by a pixel.
int roundEven(double value) {
    return int(std::nearbyint(value));
}

} // namespace

tbt::tbt(QWidget *parent) : forms::UserControl(parent) {
    setScaleMode(forms::vbPixels);
    // Without tracking, move events come only while a button is held, and Normal would not turn
    // Hot on hovering.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    resize(21, 21); // 315 by 315 twips
    basTbt::HookTbt(*this);
}

tbt::~tbt() {
    m_themeClass.clear();
    m_themeBorderOpen = false;
    basTbt::UnhookTbt(*this);
}

void tbt::InitProperties() {
    setMaskColor(0xC0C0C0);
}

void tbt::ReadProperties(forms::PropertyBag &bag) {
    // The style must be read before the picture code, because setButtonPicture looks at
    // m_buttonStyle to choose between the "Toolbar" and "Button" classes, and setButtonStyle does
    // not repeat that choice.
    setButtonStyle(vb::CLng(bag.ReadProperty(QStringLiteral("ButtonStyle"), std::int32_t(0))));
    setButtonPicture(vb::CLng(bag.ReadProperty(QStringLiteral("ButtonPicture"), std::int32_t(0))));
    setMaskColor(vb::CLng(bag.ReadProperty(QStringLiteral("MaskColor"), std::int32_t(0xC0C0C0))));
    setUseMaskColor(vb::CBool(bag.ReadProperty(QStringLiteral("UseMaskColor"), false)));
    setAutoSize(vb::CLng(bag.ReadProperty(QStringLiteral("AutoSize"), std::int32_t(0))));
    setPicture(bag.ReadProperty(QStringLiteral("Picture"), nullptr).objectAs<forms::StdPicture>());
    setThemeless(vb::CBool(bag.ReadProperty(QStringLiteral("Themeless"), false)));
    setEnabled(vb::CBool(bag.ReadProperty(QStringLiteral("Enabled"), true)));
}

void tbt::WriteProperties(forms::PropertyBag &bag) {
    // The names must match those in ReadProperties, or a saved value is not found and the default
    // comes back.
    bag.WriteProperty(QStringLiteral("ButtonPicture"), m_buttonPicture);
    bag.WriteProperty(QStringLiteral("MaskColor"), m_maskColor);
    bag.WriteProperty(QStringLiteral("UseMaskColor"), m_useMaskColor);
    bag.WriteProperty(QStringLiteral("AutoSize"), m_autoSize);
    bag.WriteProperty(QStringLiteral("Picture"), vb::Variant(m_picture));
    bag.WriteProperty(QStringLiteral("ButtonStyle"), m_buttonStyle);
    bag.WriteProperty(QStringLiteral("Themeless"), m_themeless);
    bag.WriteProperty(QStringLiteral("Enabled"), isEnabled());
}

void tbt::setButtonPicture(std::int32_t code) {
    m_buttonPicture = code;
    if (!m_noThemes) {
        m_themeStateBase = 0;
        QString className;
        if (code == PicturePushButton) {
            className = m_buttonStyle == 1 ? QStringLiteral("Toolbar") : QStringLiteral("Button");
            m_themePart = 1;
        }
        for (const ThemeGlyph &glyph : ThemeGlyphs) {
            if (glyph.code == code) {
                className = QLatin1String(glyph.className);
                m_themePart = glyph.part;
                m_themeStateBase = glyph.stateBase;
            }
        }
        if (className != m_themeClass) {
            // The widget styles always have themed drawing, so only a class
            // that has none fails to open; a failed open is final.
            m_themeClass.clear();
            // An empty name gets here only when a class was open before. Going from no class to a
            // code without one compares equal above and leaves m_noThemes as it was.
            if (className.isEmpty())
                m_noThemes = true;
            else
                m_themeClass = className;
        }
    }
    PropertyChanged(QStringLiteral("ButtonPicture"));
    update();
}

void tbt::setPicture(forms::StdPicturePtr picture) {
    m_picture = std::move(picture);
    PropertyChanged(QStringLiteral("Picture"));
    update();
}

void tbt::setButtonStyle(std::int32_t style) {
    m_buttonStyle = style;
    PropertyChanged(QStringLiteral("ButtonStyle"));
    update();
}

// QWidget::setEnabled is not virtual, so a call through a QWidget pointer skips this notice;
// changeEvent still repaints then. m_state follows at the next paint.
void tbt::setEnabled(bool enabled) {
    QWidget::setEnabled(enabled);
    PropertyChanged(QStringLiteral("Enabled"));
    update();
}

void tbt::setThemeless(bool themeless) {
    m_themeless = themeless;
    PropertyChanged(QStringLiteral("Themeless"));
    update();
}

void tbt::setMaskColor(std::int32_t color) {
    m_maskColor = color;
    PropertyChanged(QStringLiteral("MaskColor"));
    update();
}

void tbt::setUseMaskColor(bool use) {
    m_useMaskColor = use;
    PropertyChanged(QStringLiteral("UseMaskColor"));
    update();
}

void tbt::setAutoSize(std::int32_t autoSize) {
    m_autoSize = autoSize;
    PropertyChanged(QStringLiteral("AutoSize"));
    update();
}

void tbt::setSpecialBorder(std::int32_t border) {
    m_specialBorder = border;
    // The flag stays set when the border returns to 0; StandardSizeButton tests m_specialBorder
    // first and ignores it then.
    if (border != 0 && !m_noThemes && !m_themeBorderOpen)
        m_themeBorderOpen = true;
}

// Sizes the button to the given height, narrower by one border, and returns that border. The frame
// takes room at the top, right and bottom but not at the left, so the inside comes out square:
// height 21 with a border of 2 gives 19 by 21 outside and 17 by 17 inside.
std::int32_t tbt::StandardSizeButton(std::int32_t height) {
    std::int32_t border = 0;
    if (m_specialBorder != 0) {
        border = m_themeBorderOpen
                     ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this)
                     : m_specialBorder;
    }
    resize(qMax(0, height - border), height);
    return border;
}

// This also overwrites Disabled, which the next paintEvent restores for a widget that is not
// enabled.
void tbt::MouseLeave() {
    m_state = Normal;
    update();
}

void tbt::mousePressEvent(QMouseEvent *event) {
    if (m_state != Disabled)
        m_state = Pressed;
    m_pressedInside = true;
    update();
    event->accept();
}

void tbt::mouseReleaseEvent(QMouseEvent *event) {
    if (m_state != Disabled)
        m_state = Normal;
    update();
    // A click needs both the press and the release inside; sliding off before letting go cancels
    // it. The event is raised last, so a handler finds the button back at rest, and no member is
    // touched afterwards.
    const bool click = m_pressedInside && rect().contains(event->position().toPoint());
    m_pressedInside = false;
    if (click)
        Click.raise();
}

void tbt::mouseMoveEvent(QMouseEvent *event) {
    // Qt always tells a widget when the mouse leaves it, so the request for
    // that notice cannot fail.
    if (m_state == Normal) {
        // Pressed and Disabled are left alone, so a drag with the button held keeps the pushed
        // look.
        m_state = Hot;
        update();
    }
    event->accept();
}

// Catches enabling or disabling that came through QWidget or a parent and so bypassed setEnabled.
void tbt::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    forms::UserControl::changeEvent(event);
}

void tbt::paintEvent(QPaintEvent *event) {
    // The mouse handlers see a change of the enabled flag only after this has run, since they test
    // m_state and not isEnabled().
    if (!isEnabled())
        m_state = Disabled;
    else if (m_state == Disabled)
        m_state = Normal;
    QPainter painter(this);
    if (drawsThemed())
        paintThemed(painter, rect());
    else
        paintClassic(painter, rect());
    // A widget takes one active painter at a time, so this one ends before the base class paints.
    painter.end();
    forms::UserControl::paintEvent(event);
}

// Works out where the picture goes and which part of it is shown. With autoSize 0 it keeps its
// size, centred, and is cropped evenly where too large; with 1 it is scaled to fit with its
// proportions kept; other values stretch it over the area.
tbt::Placement tbt::placePicture(const QRect &area, const QSize &picture, std::int32_t autoSize) {
    double w = area.width();
    double h = area.height();
    const double pw = picture.width();
    const double ph = picture.height();
    double dx = 0;
    double dy = 0;
    QRectF source(0, 0, pw, ph);
    // Also keeps the divisions by the picture's sides below from meeting zero.
    if (pw <= 0 || ph <= 0)
        return {QRectF(area), source};
    if (autoSize == 0) {
        if (pw <= w) {
            dx = roundEven((w - pw) / 2);
            w = pw;
        } else {
            // A picture 32 wide in an area of 17 starts at 8 (7.5 rounded to even) and shows 17
            // columns. setX keeps the right edge and so changes the width, which is why the width
            // is set after it.
            source.setX(roundEven((pw - w) / 2));
            source.setWidth(w);
        }
        if (ph <= h) {
            dy = roundEven((h - ph) / 2);
            h = ph;
        } else {
            source.setY(roundEven((ph - h) / 2));
            source.setHeight(h);
        }
    } else if (autoSize == 1) {
        // The area is narrower in proportion than the picture, so the width is the limit: 32 by 16
        // in 16 by 16 becomes 16 by 8, placed 4 down.
        if (w / h < pw / ph) {
            const double newHeight = w * ph / pw;
            dy = roundEven((h - newHeight) / 2);
            h = newHeight;
        } else {
            const double newWidth = h * pw / ph;
            dx = roundEven((w - newWidth) / 2);
            w = newWidth;
        }
    }
    return {QRectF(area.left() + dx, area.top() + dy, roundEven(w), roundEven(h)), source};
}

// Composes the picture in an image of its own, so that mask pixels can be cleared before anything
// reaches the button.
void tbt::drawPicture(QPainter &painter, const QRect &area, bool pushed, bool fill) {
    if (m_buttonPicture > 0 || area.isEmpty())
        return;
    const int shift = pushed ? 1 : 0;
    const QColor mask = forms::fromOleColor(m_maskColor, palette());
    // Not premultiplied, so the colour bits can be compared with the mask directly.
    QImage image(area.size(), QImage::Format_ARGB32);
    // Filling with the mask colour itself makes the surroundings of the picture vanish together
    // with its masked pixels. Without fill they start transparent, and what is already painted
    // shows through.
    if (fill)
        image.fill(m_useMaskColor ? mask : systemColor(15, palette()));
    else
        image.fill(Qt::transparent);
    if (m_picture && !m_picture->isNull()) {
        const QPixmap pixmap = m_picture->pixmap();
        Placement place = placePicture(QRect(QPoint(0, 0), area.size()), pixmap.size(), m_autoSize);
        place.target.translate(shift, shift);
        // This painter is gone at the end of the block, before scanLine gives direct access to the
        // pixels.
        QPainter p(&image);
        p.drawPixmap(place.target, pixmap, place.source);
    }
    if (m_useMaskColor) {
        // Every pixel of the mask colour, around the picture and inside it,
        // lets the button's background through.
        const QRgb maskRgb = mask.rgb() & 0xFFFFFF;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == maskRgb)
                    line[x] = 0;
            }
        }
    }
    painter.drawImage(area.topLeft(), image);
}

void tbt::drawGlyph(QPainter &painter, QStyle *style, const QRect &r, bool themed) {
    QStyleOption option;
    option.initFrom(this);
    option.rect = r;
    // initFrom reports the live widget; these bits are cleared so that the button's own m_state
    // decides the look.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_HasFocus);
    if (m_state != Disabled)
        option.state |= QStyle::State_Enabled;
    else
        option.state &= ~QStyle::State_Enabled;
    if (!themed && m_state == Disabled)
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    auto arrow = [&](QStyle::PrimitiveElement element) {
        QStyleOption glyph = option;
        // Half the shorter side but at least 4: a 17 by 17 rectangle gets an arrow box of 8.
        const int side = qMax(4, qMin(r.width(), r.height()) / 2);
        glyph.rect = QRect(0, 0, side, side);
        glyph.rect.moveCenter(r.center());
        // The classic glyph moves with the pushed face, as drawPicture does; in the themed look
        // only the panel shows the press.
        if (m_state == Pressed && !themed)
            glyph.rect.translate(1, 1);
        style->drawPrimitive(element, &glyph, &painter, this);
    };
    auto icon = [&](QStyle::StandardPixmap which) {
        const int side = qMax(4, qMin(r.width(), r.height()) - 4);
        const QIcon standard = style->standardIcon(which, &option, this);
        QRect target(0, 0, side, side);
        target.moveCenter(r.center());
        standard.paint(&painter, target, Qt::AlignCenter,
                       m_state == Disabled ? QIcon::Disabled : QIcon::Normal);
    };
    switch (m_buttonPicture) {
    case GlyphClose:
        icon(QStyle::SP_TitleBarCloseButton);
        break;
    case GlyphHelp:
        icon(QStyle::SP_TitleBarContextHelpButton);
        break;
    case GlyphScrollUp:
        arrow(QStyle::PE_IndicatorArrowUp);
        break;
    case GlyphScrollDown:
    case GlyphComboArrow:
        arrow(QStyle::PE_IndicatorArrowDown);
        break;
    case GlyphScrollLeft:
        arrow(QStyle::PE_IndicatorArrowLeft);
        break;
    case GlyphScrollRight:
        arrow(QStyle::PE_IndicatorArrowRight);
        break;
    // The thumb and the push button have no glyph, as their frame is the whole look. The callers
    // draw the size grip before they get here.
    default:
        break;
    }
}

void tbt::paintThemed(QPainter &painter, QRect r) {
    QStyle *style = this->style();
    if (m_specialBorder != 0) {
        // The text box's frame continues into the button; its left edge
        // falls outside, so the two read as one box.
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
        frame.state |= QStyle::State_Sunken;
        const int inset = frame.lineWidth;
        r.setLeft(r.left() - inset);
        frame.rect = r;
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
        // With a frame of 2, a 19 by 21 button leaves 17 by 17, starting at x 0 and y 2.
        r.adjust(inset, inset, -inset, -inset);
    }
    if (m_buttonPicture == GlyphSizeGrip) {
        QStyleOptionSizeGrip grip;
        grip.initFrom(this);
        grip.rect = r;
        grip.corner = Qt::BottomRightCorner;
        style->drawControl(QStyle::CE_SizeGrip, &grip, &painter, this);
        return;
    }
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = r;
    // Enabled is cleared too, and each case below except Disabled sets it again.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_HasFocus |
                      QStyle::State_Enabled);
    switch (m_state) {
    case Hot:
        option.state |= QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Raised;
        break;
    case Pressed:
        option.state |= QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_MouseOver;
        break;
    case Disabled:
        option.palette.setCurrentColorGroup(QPalette::Disabled);
        break;
    default:
        option.state |= QStyle::State_Enabled | QStyle::State_Raised;
        break;
    }
    const bool toolbar = m_themeClass == QLatin1String("Toolbar");
    if (toolbar) {
        // A toolbar button shows its panel only while hot or pressed.
        if (m_state == Hot || m_state == Pressed)
            style->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
    } else {
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);
        if (m_state == Hot) {
            // Styles differ in how much a hovered button stands out; a
            // light wash keeps the hot state visible in every one.
            QColor wash = palette().color(QPalette::Highlight);
            wash.setAlpha(40);
            painter.fillRect(r.adjusted(1, 1, -1, -1), wash);
        }
    }
    if (m_buttonPicture > 0) {
        drawGlyph(painter, style, r, true);
        return;
    }
    // The picture is passed as not pushed, so it stays in place while the sunken panel shows the
    // press.
    const int margin = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // The themed panel shows around the picture, so that the hot and
    // pressed looks stay visible on picture buttons too.
    drawPicture(painter, r.adjusted(margin, margin, -margin, -margin), false, false);
}

void tbt::paintClassic(QPainter &painter, QRect r) {
    const QPalette pal = palette();
    // The final copy may leave out the frame, so the background must already be there.
    painter.fillRect(r, systemColor(15, pal));
    // Win32 rectangles: right and bottom lie just outside.
    int left = r.left();
    int top = r.top();
    int right = r.right() + 1;
    int bottom = r.bottom() + 1;
    // QPainter draws both ends of a line, so the end is pulled back one pixel towards the start:
    // from 5 to 0 the pixels 5 to 1 are drawn. Only horizontal and vertical lines are meant.
    auto line = [&](int x1, int y1, int x2, int y2, const QColor &color) {
        // The end point is not drawn.
        painter.setPen(color);
        if (y1 == y2)
            painter.drawLine(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1, y2);
        else
            painter.drawLine(x1, y1, x2, y2 > y1 ? y2 - 1 : y2 + 1);
    };
    // Both borders leave the left side open, where the themed frame is open too.
    if (m_specialBorder == 1) {
        const QColor text = systemColor(18, pal);
        line(left, top, right, top, text);
        line(right - 1, top, right - 1, bottom, text);
        line(right, bottom - 1, left - 1, bottom - 1, text);
    } else if (m_specialBorder == 2) {
        line(left, top, right, top, systemColor(16, pal));
        line(right - 1, top, right - 1, bottom, systemColor(20, pal));
        line(right, bottom - 1, left - 1, bottom - 1, systemColor(20, pal));
        line(left, top + 1, right - 2, top + 1, systemColor(21, pal));
    }
    if (m_specialBorder == 1 || m_specialBorder == 2) {
        // The border's number is also its thickness in pixels; left stays because no line is drawn
        // there.
        top += m_specialBorder;
        right -= m_specialBorder;
        bottom -= m_specialBorder;
    }
    const QRect outer(left, top, right - left, bottom - top);
    // A pixmap of empty size is null and cannot be painted on.
    if (outer.isEmpty())
        return;

    int type = 0;
    int frameState = 0;
    if (m_buttonPicture == PictureThumb) {
        type = DFC_SCROLL;
        frameState = 3;
    } else if (m_buttonPicture == PicturePushButton) {
        type = DFC_BUTTON;
        frameState = 0x10;
    } else {
        // The upper half of the code is the frame type and the lower half its state: 0x30002 gives
        // type 3 and state 2. A type other than the three DFC values draws no frame.
        type = m_buttonPicture / 65536;
        frameState = m_buttonPicture & 0xFFFF;
    }
    switch (m_state) {
    case Normal:
        // For style 1 at rest only the inside is copied at the end, so the frame stays unseen
        // until the button is hot or pressed.
        if (m_buttonStyle == 1)
            frameState |= DFCS_ADJUSTRECT;
        break;
    case Hot:
        if (m_buttonStyle != 1)
            frameState |= DFCS_HOT;
        break;
    case Pressed:
        frameState |= DFCS_PUSHED;
        break;
    case Disabled:
        frameState |= DFCS_INACTIVE;
        break;
    }
    if (m_buttonStyle == 2)
        frameState |= DFCS_FLAT;
    else if (m_buttonStyle == 3)
        frameState |= DFCS_MONO;
    const bool pictureButton = m_buttonPicture <= 0;
    if (pictureButton)
        frameState |= DFCS_ADJUSTRECT;

    // Drawn off-screen and copied in one step.
    QPixmap buffer(outer.size());
    buffer.fill(systemColor(15, pal));
    QPainter off(&buffer);
    const QRect s(QPoint(0, 0), outer.size());
    QRect c = s;
    const bool pushed = frameState & DFCS_PUSHED;
    QStyle *style = classicStyle();
    if (m_buttonPicture == GlyphSizeGrip) {
        QStyleOptionSizeGrip grip;
        grip.initFrom(this);
        grip.rect = s;
        grip.corner = Qt::BottomRightCorner;
        style->drawControl(QStyle::CE_SizeGrip, &grip, &off, this);
    } else if (type == DFC_BUTTON || type == DFC_SCROLL || type == DFC_CAPTION) {
        const QBrush face = systemColor(15, pal);
        if (frameState & DFCS_MONO) {
            qDrawPlainRect(&off, s, systemColor(18, pal), 1, &face);
        } else if (frameState & DFCS_FLAT) {
            qDrawPlainRect(&off, s, systemColor(16, pal), 1, &face);
        } else if (m_buttonStyle == 1 && pictureButton) {
            qDrawShadePanel(&off, s, pal, pushed, 1, &face);
        } else {
            qDrawWinButton(&off, s, pal, pushed, &face);
        }
        // Plain frames and style 1 take one pixel a side, the raised button two: a face of 17 by
        // 17 leaves 15 or 13.
        const int inset = (frameState & (DFCS_FLAT | DFCS_MONO)) || m_buttonStyle == 1 ? 1 : 2;
        if (frameState & DFCS_ADJUSTRECT)
            c = s.adjusted(inset, inset, -inset, -inset);
        if (!pictureButton)
            drawGlyph(off, style, s.adjusted(2, 2, -2, -2), false);
    }
    if (pictureButton) {
        off.fillRect(c, systemColor(15, pal));
        // A pixmap takes one painter at a time, so this one ends before the next opens.
        off.end();
        QPainter pic(&buffer);
        drawPicture(pic, c, pushed);
        pic.end();
        // Style 1 keeps the inner rectangle while normal or disabled, which hides the frame; in
        // other cases the whole buffer is copied, frame included.
        if (!(m_buttonStyle == 1 && (m_state == Normal || m_state == Disabled)))
            c = s;
    } else {
        off.end();
    }
    // The source offset is added to the target, so a part cut from (1, 1) lands at the same place
    // inside outer.
    painter.drawPixmap(outer.topLeft() + c.topLeft(), buffer, c);
}

} // namespace rok2
