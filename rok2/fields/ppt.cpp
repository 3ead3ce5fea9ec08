/*
 * Lays out, paints and masks a frame of four filled covers around an open box, and exposes it to
 * late-bound callers. Box turns container coordinates into five pixel rectangles, which paintEvent
 * draws and updateMask turns into the widget's shape. Both read the same rectangles and border
 * flag, so a change to either needs a new mask as well as a repaint. Box measures against the
 * current size, so the overlay is sized and placed before it is called.
 */
#include "rok2/fields/ppt.h"

#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/olecolor.h"
#include "platform/forms/scale.h"
#include "platform/vb/conversions.h"
#include "rok2/server.h"

#include <QPainter>
#include <QRegion>

#include <cmath>

namespace CorvaneVm2 {

namespace {

const rok2::ClassRegistrar registrar{ProgIdPpt, ClsidPpt,
                                     []() -> com::ObjectPtr { return forms::makeControl<ppt>(); }};

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int roundEven(double value) {
    return int(std::nearbyint(value));
}

} // namespace

ppt::ppt(QWidget *parent) : forms::UserControl(parent) {
    setObjectName(QStringLiteral("ppt"));
    setScaleMode(forms::vbPixels);
    setFocusPolicy(Qt::NoFocus);
    // The places of a 900 by 450 twip overlay.
    m_top = QRect(0, 0, 60, 5);
    m_right = QRect(55, 0, 5, 30);
    m_border = QRect(5, 5, 50, 20);
    m_bottom = QRect(0, 25, 60, 5);
    m_left = QRect(0, 0, 5, 25);
    resize(60, 30);
    // Qt holds back the resize event of a hidden widget until it is shown, so the first mask is
    // set here.
    updateMask();
}

void ppt::Box(float left, float top, float width, float height) {
    // The container measures in its own units: its extender's when the
    // overlay is sited on a form, else the owning control's scale.
    int scale = forms::vbPixels;
    double ownLeft = x();
    double ownTop = y();
    if (auto site = Extender()) {
        scale = site->containerScaleMode();
        ownLeft = site->Left();
        ownTop = site->Top();
    } else if (auto *owner = dynamic_cast<forms::UserControl *>(parentWidget())) {
        scale = owner->ScaleMode();
        // x() and y() are pixels, while the arguments are in the owner's units; both must share a
        // unit before they are subtracted.
        ownLeft = forms::convertScaleX(x(), forms::vbPixels, scale);
        ownTop = forms::convertScaleY(y(), forms::vbPixels, scale);
    }
    // At 15 twips to the pixel, an overlay at 300, 300 given Box(1500, 600, 3000, 900) gets a =
    // 80, b = 20, c = 200, d = 60. Position and size are rounded apart, so the right edge is a +
    // c, not the rounded sum.
    const int a = roundEven(forms::convertScaleX(left - ownLeft, scale, forms::vbPixels));
    const int b = roundEven(forms::convertScaleY(top - ownTop, scale, forms::vbPixels));
    const int c = roundEven(forms::convertScaleX(width, scale, forms::vbPixels));
    const int d = roundEven(forms::convertScaleY(height, scale, forms::vbPixels));
    const int w = this->width();
    const int h = this->height();
    // The left cover reaches one pixel into the box, over the border's left
    // line.
    m_left = QRect(0, 0, a + 1, h);
    m_top = QRect(0, 0, w, b);
    // A box reaching past the overlay makes this width zero or negative; painting and mask both
    // skip such a rectangle.
    m_right = QRect(a + c, 0, w - (a + c), h);
    m_bottom = QRect(0, b + d, w, h - (b + d));
    m_border = QRect(a, b, c, d);
    updateMask();
    update();
}

void ppt::setBorderStyle(std::int32_t style) {
    m_borderVisible = style == 1;
    updateMask();
    update();
}

void ppt::setBackColor(std::int32_t color) {
    m_coverColor = color;
    update();
}

void ppt::resizeEvent(QResizeEvent *event) {
    // Just these two lengths follow a resize; the other edges stay as last laid out until Box runs
    // again.
    m_left.setHeight(height());
    m_bottom.setWidth(width());
    updateMask();
    forms::UserControl::resizeEvent(event);
}

void ppt::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QColor cover = forms::fromOleColor(m_coverColor, palette());
    auto fill = [&](const QRect &r) {
        if (r.width() > 0 && r.height() > 0)
            painter.fillRect(r, cover);
    };
    // Design order: the later rectangles lie over the earlier ones.
    fill(m_top);
    fill(m_right);
    if (m_borderVisible && m_border.width() > 0 && m_border.height() > 0) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, so it is shrunk
        // to stay inside the strips of the mask.
        painter.drawRect(m_border.adjusted(0, 0, -1, -1));
    }
    fill(m_bottom);
    fill(m_left);
    // Ended before the base handler runs, since a widget takes one active painter at a time.
    painter.end();
    forms::UserControl::paintEvent(event);
}

void ppt::updateMask() {
    // Only the rectangles are the overlay: the open box lets paint and mouse
    // through to what lies under it.
    QRegion region;
    for (const QRect &r : {m_top, m_right, m_bottom, m_left})
        if (r.width() > 0 && r.height() > 0)
            region += r;
    if (m_borderVisible && m_border.width() > 0 && m_border.height() > 0) {
        const QRect &r = m_border;
        region += QRect(r.left(), r.top(), r.width(), 1);
        // QRect's bottom() and right() are the last row and column inside: a border of 5, 5, 50,
        // 20 has its strips at 24 and 54.
        region += QRect(r.left(), r.bottom(), r.width(), 1);
        region += QRect(r.left(), r.top(), 1, r.height());
        region += QRect(r.right(), r.top(), 1, r.height());
    }
    // An empty mask would mean no mask; a pixel outside shows nothing.
    setMask(region.isEmpty() ? QRegion(QRect(-1, -1, 1, 1)) : region);
}

const com::DispatchTable *ppt::dispatchTable() const {
    using namespace com;
    static const DispatchTable table{
        {QStringLiteral("Box"), 0x60030000, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             static_cast<ppt &>(o).Box(vb::CSng(argument(a, 0)), vb::CSng(argument(a, 1)),
                                       vb::CSng(argument(a, 2)), vb::CSng(argument(a, 3)));
             return {};
         }},
        {QStringLiteral("BorderStyle"), 0x68030001, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<ppt &>(o);
             if (k == InvokePropertyGet)
                 return self.BorderStyle();
             self.setBorderStyle(vb::CLng(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("BackColor"), 0x68030000, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<ppt &>(o);
             if (k == InvokePropertyGet)
                 return self.BackColor();
             self.setBackColor(vb::CLng(argument(a, 0)));
             return {};
         }},
    };
    return &table;
}

} // namespace CorvaneVm2
