// What the control draws beyond its constituents: the 3-D lines along the
// toolbar, the red cross-out of a record marked for deletion in the form
// view, and while designed a hint on what to set next.

#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/tbt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPalette>

#include <functional>

namespace CorvaneVm2 {

namespace {

// Draws on a constituent after it has painted itself.
class PaintHook : public QObject {
public:
    PaintHook(QWidget *target, std::function<void(QPainter &)> draw)
        : QObject(target), m_draw(std::move(draw)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || m_inPaint)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // Let the widget paint first, then draw over it.
        m_inPaint = true;
        QCoreApplication::sendEvent(widget, event);
        m_inPaint = false;
        QPainter painter(widget);
        m_draw(painter);
        return true;
    }

private:
    std::function<void(QPainter &)> m_draw;
    bool m_inPaint = false;
};

} // namespace

void dvw::buildDecorations() {
    lblTip = new QLabel(picMain);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setWordWrap(true);
    lblTip->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblTip->setAutoFillBackground(true);
    QPalette tipColours = lblTip->palette();
    tipColours.setColor(QPalette::Window, tipColours.color(QPalette::ToolTipBase));
    tipColours.setColor(QPalette::WindowText, tipColours.color(QPalette::ToolTipText));
    lblTip->setPalette(tipColours);
    lblTip->hide();

    new PaintHook(pic1, [this](QPainter &p) {
        const int w = pic1->width();
        const int h = pic1->height();
        const QPalette &colours = palette();
        // The lines as filled rectangles, pixel for pixel what one-pixel
        // pens draw, for less than the line rasterizer costs: a line on top
        // in the button colour, under it a light line, the light right edge
        // of the strip above that, and a dark line over a light one at the
        // bottom.
        const QColor light = colours.color(QPalette::Light);
        p.fillRect(QRect(0, 0, w, 1), colours.color(QPalette::Button));
        p.fillRect(QRect(0, 1, w, 1), light);
        p.fillRect(QRect(w - 1, 0, 1, 2), light);
        p.fillRect(QRect(0, h - 2, w, 1), colours.color(QPalette::Dark));
        p.fillRect(QRect(0, h - 1, w, 1), light);
    });
    new PaintHook(picMain, [this](QPainter &p) {
        if (!UserMode() || !m_deletePending || ToolButtonValue(QStringLiteral("Form")) != 1)
            return;
        // From bottom left to top right across the form view.
        p.setPen(QPen(QColor(255, 0, 0), 1));
        const QRect r = picMain->contentsRect();
        p.drawLine(r.bottomLeft(), r.topRight());
    });
}

void dvw::ShowDesignHint() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        if (UserMode() || !ContainedControls().empty()) {
            lblTip->hide();
            return;
        }
        int text = 2102;
        if (mDataSource) {
            text = 2103;
            if (!mstrDataMember.isEmpty() || !mstrRecordSource.isEmpty())
                text = mColumns && mColumns->Count() > 0 ? 2105 : 2104;
        }
        lblTip->setText(basLocale::LoadLocalString(text));
        const int margin = picMain->frameWidth() + 4;
        lblTip->setFixedWidth(std::max(40, picMain->width() / 2));
        lblTip->adjustSize();
        lblTip->move(cmdRsMark->x() + cmdRsMark->width() + margin, margin);
        lblTip->raise();
        lblTip->show();
    });
    vb::Err().set(before);
}

} // namespace CorvaneVm2
