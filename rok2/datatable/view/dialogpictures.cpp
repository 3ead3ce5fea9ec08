/*
 * Draws the dialogs' small button pictures in code and builds the button and panel edge that go
 * with them. Both pictures start from the same white square, and pictureButton masks that white
 * out, so fill and mask colour must stay equal.
 */
#include "rok2/datatable/view/dialogpictures.h"

#include "platform/forms/picture.h"
#include "rok2/datatable/view/dialoggeometry.h"
#include "rok2/foundation/tbt.h"

#include <QPainter>
#include <QPolygon>

namespace dialogPictures {

namespace {

QPixmap blank() {
    QPixmap picture(15, 15);
    // A new pixmap's content is undefined until it is filled.
    picture.fill(Qt::white);
    return picture;
}

} // namespace

QPixmap cross() {
    QPixmap picture = blank();
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(4, 4, 10, 10);
    p.drawLine(10, 4, 4, 10);
    return picture;
}

QPixmap findDirection(int direction) {
    QPixmap picture = blank();
    QPainter p(&picture);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    // Values below 0 draw as 1 and values above 3 as 2, without a bar.
    const bool up = direction <= 1;
    const QPolygon triangle = up ? QPolygon({QPoint(7, 5), QPoint(3, 10), QPoint(11, 10)})
                                 : QPolygon({QPoint(3, 4), QPoint(11, 4), QPoint(7, 9)});
    p.drawPolygon(triangle);
    // The bar covers rows 2 and 3, above the tip at row 5; for 3 it covers rows 11 and 12, below
    // the tip at row 9.
    if (direction == 0)
        p.fillRect(QRect(3, 2, 9, 2), Qt::black);
    else if (direction == 3)
        p.fillRect(QRect(3, 11, 9, 2), Qt::black);
    return picture;
}

std::shared_ptr<rok2::tbt> pictureButton(QWidget *parent, const QString &name,
                                         const QPixmap &picture, int buttonStyle) {
    auto button = forms::makeControl<rok2::tbt>(parent);
    button->setObjectName(name);
    button->setButtonPicture(rok2::tbt::PicturePushButton);
    button->setButtonStyle(buttonStyle);
    button->setPicture(std::make_shared<forms::StdPicture>(picture));
    button->setMaskColor(0xFFFFFF);
    button->setUseMaskColor(true);
    return button;
}

void addSunkenEdge(QWidget *panel) {
    const QPalette::ColorRole roles[] = {QPalette::Dark, QPalette::Light};
    for (int i = 0; i < 2; ++i) {
        auto *line = new QWidget(panel);
        line->setObjectName(QStringLiteral("Line1_%1").arg(i));
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, panel->palette().color(roles[i]));
        line->setPalette(palette);
        // At 96 dpi 15 twips are one pixel, so the lines fall in columns 0 and 1. The panel clips
        // their excess height.
        dialogGeometry::place(*line, 15 * i, 0, 15, 32000);
    }
}

} // namespace dialogPictures
