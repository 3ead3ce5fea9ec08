/*
 * Clamps a child widget's position to its parent's rectangle.
 */
#include "tessary/model/general/mdiplacement.h"

#include <QWidget>

#include <algorithm>

namespace tessary {

void keepInsideArea(QWidget *frame) {
    const QWidget *area = frame ? frame->parentWidget() : nullptr;
    if (!area)
        return;
    const QRect room = area->rect();
    QPoint at = frame->pos();
    // QRect::right() is left + width - 1, hence the + 1: in an area 800 wide, a frame of 300
    // stands at 500 at most.
    at.setX(std::max(0, std::min(at.x(), room.right() + 1 - frame->width())));
    at.setY(std::max(0, std::min(at.y(), room.bottom() + 1 - frame->height())));
    frame->move(at);
}

} // namespace tessary
