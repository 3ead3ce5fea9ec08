/*
 * Paints the tree's icons in code and collects them in an image list that nodes address by
 * position. A table of specs fixes the order, each spec is painted into its own small transparent
 * pixmap, and the pixmaps are appended in that same order. The positions must agree with
 * NodeImage, which counts from 1, so a spec added, removed or moved here shifts the icons after it
 * unless that enum changes too.
 */
#include "tessary/model/tree/treeimages.h"

#include <QPainter>
#include <QPixmap>

namespace tessary {

namespace {
enum class Shape { Root, Connection, Folder, Table, Procedure, Function, Trigger, Sequence };

// A script state is drawn as a mark in the corner: a page for "script
// present", a lock for "read-only", a red dot for "differs".
struct ImageSpec {
    Shape shape;
    // Changes the picture of folders, tables, routines and sequences; the root, connection and
    // trigger shapes ignore it.
    bool open;
    bool readOnly = false;
    bool differs = false;
    // Gates the two flags above: without it neither readOnly nor differs draws anything.
    bool script = false;
};

QPixmap draw(const ImageSpec &s) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    p.setPen(ink);
    switch (s.shape) {
    case Shape::Root:
        p.setBrush(QColor(90, 120, 200));
        // The .5 coordinates centre the one-pixel outline on a pixel, so it stays sharp under
        // antialiasing.
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        break;
    case Shape::Connection:
        p.setBrush(QColor(230, 200, 80));
        p.drawEllipse(QRectF(2.5, 1.5, 11, 4));
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.drawEllipse(QRectF(2.5, 10.5, 11, 4));
        break;
    case Shape::Folder:
        p.setBrush(s.open ? QColor(250, 220, 120) : QColor(220, 180, 70));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 6, 2));
        if (s.open)
            p.drawLine(QPointF(1.5, 8.5), QPointF(14.5, 8.5));
        break;
    case Shape::Table:
        p.setBrush(s.open ? QColor(170, 220, 255) : Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
        p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 13.5));
        break;
    case Shape::Procedure:
    case Shape::Function:
        p.setBrush(s.open ? QColor(170, 240, 170) : QColor(120, 190, 120));
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 3, 3);
        p.drawText(QRectF(1, 2, 14, 12), Qt::AlignCenter,
                   s.shape == Shape::Function ? QStringLiteral("f") : QStringLiteral("p"));
        break;
    case Shape::Trigger:
        p.setBrush(QColor(240, 150, 60));
        p.drawPolygon(QPolygonF({{9, 1}, {3, 9}, {8, 9}, {6, 15}, {13, 6}, {8, 6}}));
        break;
    case Shape::Sequence:
        p.setBrush(s.open ? QColor(230, 190, 250) : QColor(190, 140, 220));
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawText(QRectF(1, 3, 14, 10), Qt::AlignCenter, QStringLiteral("1"));
        break;
    }
    // Painted after the shape so that the marks lie on top of it: the page at the lower right, the
    // dot at the upper left.
    if (s.script) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9.5, 8.5, 6, 7));
        if (s.readOnly) {
            p.setBrush(QColor(120, 120, 120));
            p.drawRect(QRectF(10.5, 12.5, 4, 3));
        }
        if (s.differs) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::red);
            p.drawEllipse(QRectF(0, 0, 5, 5));
        }
    }
    return pm;
}
} // namespace

forms::ImageListPtr CreateTreeImageList() {
    // Thirteen plain images, positions 1 to 13, which puts the first script image at 14
    // (imgViewScript).
    std::vector<ImageSpec> specs = {
        {Shape::Root, false},      {Shape::Connection, false}, {Shape::Folder, false},
        {Shape::Folder, true},     {Shape::Table, false},      {Shape::Table, true},
        {Shape::Procedure, false}, {Shape::Procedure, true},   {Shape::Function, false},
        {Shape::Function, true},   {Shape::Trigger, false},    {Shape::Sequence, false},
        {Shape::Sequence, true},
    };
    // Script states, four per group: present, read-only, differs, both.
    for (Shape shape : {Shape::Procedure, Shape::Function, Shape::Trigger, Shape::Sequence})
        for (int state = 0; state < 4; ++state)
            specs.push_back({shape, false, (state & 1) != 0, (state & 2) != 0, true});
    auto list = std::make_shared<forms::ImageList>();
    list->setImageWidth(16);
    list->setImageHeight(16);
    // The pixmaps carry their own transparency, so no colour has to be masked out.
    list->setUseMaskColor(false);
    for (const ImageSpec &s : specs)
        list->ListImages().Add(QString(), draw(s));
    return list;
}

} // namespace tessary
