/*
 * Paints small square pixmaps with QPainter and returns them by value. toolPicture picks the
 * drawing by key and paints on a transparent ground, sharing the form, grid and refresh helpers
 * between keys, while rowMark and checkPicture start from an opaque palette colour. Nothing is
 * cached: a call paints anew and reads the palette of that moment, so a pixmap kept by a caller
 * does not follow a later palette change.
 */
#include "rok2/datatable/view/dvwpictures.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

namespace dvwPictures {

namespace {

constexpr int toolSize = 16;

// The fill is needed even for a transparent picture, since a new QPixmap holds undefined pixels.
QPixmap blank(int size, const QColor &fill = Qt::transparent) {
    QPixmap pixmap(size, size);
    pixmap.fill(fill);
    return pixmap;
}

void drawGrid(QPainter &p, const QColor &ink) {
    p.setPen(ink);
    // With a one-pixel pen a rectangle of width 11 at x = 2 reaches x = 13, so the row lines below
    // end there too.
    p.drawRect(2, 3, 11, 10);
    for (int y = 6; y < 13; y += 3)
        p.drawLine(2, y, 13, y);
    p.drawLine(6, 3, 6, 13);
}

void drawForm(QPainter &p, const QColor &ink) {
    p.setPen(ink);
    p.drawRect(2, 2, 11, 12);
    for (int y = 5; y < 13; y += 3) {
        p.drawLine(4, y, 6, y);
        p.drawRect(8, y - 1, 4, 2);
    }
}

// Leaves the painter without a pen and with a green brush, so it has to come after the form or
// grid is drawn.
void drawStartupMark(QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 0));
    p.drawEllipse(QPoint(12, 12), 3, 3);
}

void drawRefresh(QPainter &p, const QColor &ink, int frame) {
    p.setPen(QPen(ink, 2));
    // Each frame turns the arc by 60 degrees: frame 0 starts at 30, as the still picture (-1)
    // does, and frame 5 at 330, so six frames make a full turn.
    const int start = frame < 0 ? 30 : 30 + frame * 60;
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    p.drawArc(QRect(3, 3, 10, 10), start * 16, 280 * 16);
    const double angle = (start + 280) * M_PI / 180.0;
    // The dot sits on the arc's end: centre (8, 8), radius 5, with the sine subtracted because y
    // grows downwards. The still picture ends at 310 degrees, which gives about (11.2, 11.8).
    const QPointF tip(8 + 5 * std::cos(angle), 8 - 5 * std::sin(angle));
    p.setBrush(ink);
    p.drawEllipse(tip, 1.5, 1.5);
}

} // namespace

// An unknown key is no error: it yields a fully transparent picture.
QPixmap toolPicture(const QString &key, bool hot) {
    QPixmap pixmap = blank(toolSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = hot ? QColor(0, 0, 160) : QColor(48, 48, 48);
    if (key == QLatin1String("Form")) {
        drawForm(p, ink);
    } else if (key == QLatin1String("Grid")) {
        drawGrid(p, ink);
    } else if (key == QLatin1String("FormAtStartup")) {
        drawForm(p, ink);
        drawStartupMark(p);
    } else if (key == QLatin1String("GridAtStartup")) {
        drawGrid(p, ink);
        drawStartupMark(p);
    } else if (key == QLatin1String("New")) {
        p.setPen(QPen(ink, 2));
        p.drawLine(8, 3, 8, 13);
        p.drawLine(3, 8, 13, 8);
    } else if (key == QLatin1String("Delete")) {
        p.setPen(QPen(QColor(176, 0, 0), 2));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
    } else if (key == QLatin1String("Undo")) {
        p.setPen(QPen(ink, 2));
        p.drawArc(QRect(4, 4, 9, 8), 90 * 16, -200 * 16);
        p.drawLine(4, 6, 7, 3);
        p.drawLine(4, 6, 7, 9);
    } else if (key == QLatin1String("Filter")) {
        p.setPen(ink);
        p.setBrush(ink);
        p.drawPolygon(QPolygon({QPoint(2, 3), QPoint(14, 3), QPoint(9, 9), QPoint(9, 14),
                                QPoint(7, 13), QPoint(7, 9)}));
    } else if (key == QLatin1String("Find")) {
        p.setPen(QPen(ink, 2));
        p.drawEllipse(QRect(3, 3, 7, 7));
        p.drawLine(9, 9, 13, 13);
    } else if (key == QLatin1String("Refresh")) {
        drawRefresh(p, ink, -1);
    } else if (key.startsWith(QLatin1String("Async"))) {
        // The digits after "Async" are the frame, so "Async3" gives 3, and text that is no number
        // gives 0. The green ink ignores hot.
        drawRefresh(p, QColor(0, 128, 0), key.mid(5).toInt());
    }
    return pixmap;
}

QPixmap rowMark(int mark) {
    const QColor face = QApplication::palette().color(QPalette::Button);
    QPixmap pixmap = blank(toolSize, face);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    // Tested before the mark is split, because 6 would leave kind 6, which has no drawing of its
    // own.
    if (mark == 6) { // marked for deletion
        p.setPen(QPen(QColor(192, 0, 0), 2));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        return pixmap;
    }
    // The lowest bit is the new-record line and the rest the kind: 5 splits into newLine and kind
    // 4, 1 into newLine and kind 0.
    const bool newLine = mark & 1;
    const int kind = mark & ~1;
    if (kind == 2)
        p.drawPolygon(QPolygon({QPoint(4, 3), QPoint(11, 8), QPoint(4, 13)}));
    else if (kind == 4) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(4, 12, 11, 5);
        p.drawLine(3, 13, 5, 13);
    }
    if (newLine) {
        p.setPen(QPen(Qt::black, 1.5));
        // Beside another mark the star moves to the lower right corner, where its reach of 3 ends
        // at 15, the last pixel. Alone it is centred.
        const QPoint c = kind ? QPoint(12, 12) : QPoint(8, 8);
        p.drawLine(c + QPoint(-3, 0), c + QPoint(3, 0));
        p.drawLine(c + QPoint(-2, -2), c + QPoint(2, 2));
        p.drawLine(c + QPoint(-2, 2), c + QPoint(2, -2));
    }
    return pixmap;
}

QPixmap checkPicture(int state) {
    QPixmap pixmap = blank(13, QApplication::palette().color(QPalette::Base));
    QPainter p(&pixmap);
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 13, 13);
    // A state other than 1 or 2, 0 included, is drawn as undetermined.
    option.state = QStyle::State_Enabled | (state == 1   ? QStyle::State_On
                                            : state == 2 ? QStyle::State_Off
                                                         : QStyle::State_NoChange);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p);
    return pixmap;
}

} // namespace dvwPictures
