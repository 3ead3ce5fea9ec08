/*
 * Paints the icon in code instead of loading an image. One helper draws the picture in 16-unit
 * coordinates at a given pixel size, and the public function collects two sizes into one icon,
 * built on its first call and shared by later ones.
 */
#include "tessary/designer/struct/designericon.h"

#include <QPainter>
#include <QPixmap>

namespace tessary {

namespace {

// Drawn at the given size on a 16-unit square.
QPixmap drawn(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    p.scale(size / 16.0, size / 16.0);
    const QColor ink(40, 40, 40);
    // A pen of width 0 is cosmetic: it stays one pixel wide whatever the scale.
    p.setPen(QPen(ink, 0));
    p.fillRect(QRectF(1, 2, 12, 11), Qt::white);
    p.fillRect(QRectF(1, 2, 12, 3), QColor(30, 110, 200));
    p.drawRect(QRectF(1, 2, 12, 11));
    p.drawLine(QPointF(1, 8), QPointF(13, 8));
    p.drawLine(QPointF(5, 5), QPointF(5, 13));
    // The pencil across the lower right corner.
    p.setPen(QPen(QColor(230, 170, 40), 2.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(8.5, 14.5), QPointF(15, 8));
    p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(7, 16), QPointF(8.5, 14.5));
    return pixmap;
}

} // namespace

QIcon DesignerIcon() {
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 32})
            made.addPixmap(drawn(size));
        return made;
    }();
    return icon;
}

} // namespace tessary
