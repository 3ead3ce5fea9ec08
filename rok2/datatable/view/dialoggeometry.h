#pragma once

#include "platform/forms/twips.h"

#include <QWidget>

// Places and sizes of the find and filter dialogs' controls in twips, as
// their layouts are worked out. A size below zero cannot be set: such a step
// leaves the control as it is.
namespace dialogGeometry {

inline void place(QWidget &w, double left, double top, double width, double height) {
    w.setGeometry(forms::twipsToPixelsX(left), forms::twipsToPixelsY(top),
                  forms::twipsToPixelsX(width), forms::twipsToPixelsY(height));
}
inline double left(const QWidget &w) {
    return forms::pixelsToTwipsX(w.x());
}
inline double top(const QWidget &w) {
    return forms::pixelsToTwipsY(w.y());
}
inline double width(const QWidget &w) {
    return forms::pixelsToTwipsX(w.width());
}
inline double height(const QWidget &w) {
    return forms::pixelsToTwipsY(w.height());
}
inline void setLeft(QWidget &w, double twips) {
    w.move(forms::twipsToPixelsX(twips), w.y());
}
inline void setTop(QWidget &w, double twips) {
    w.move(w.x(), forms::twipsToPixelsY(twips));
}
inline bool setWidth(QWidget &w, double twips) {
    if (twips < 0)
        return false;
    w.resize(forms::twipsToPixelsX(twips), w.height());
    return true;
}
inline bool setHeight(QWidget &w, double twips) {
    if (twips < 0)
        return false;
    w.resize(w.width(), forms::twipsToPixelsY(twips));
    return true;
}

} // namespace dialogGeometry
