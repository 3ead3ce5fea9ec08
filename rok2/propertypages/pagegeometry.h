#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRect>

#include <algorithm>
#include <initializer_list>

namespace rok2 {

// The pages are laid out in twips at the 15 twips a pixel of their design.
inline QRect pageRect(int left, int top, int width, int height) {
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// A label that reads as a tip: info colours, a single border, its text
// wrapped.
inline void styleAsTip(QLabel *label) {
    label->setWordWrap(true);
    label->setFrameShape(QFrame::Box);
    label->setAutoFillBackground(true);
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    label->setPalette(colours);
}

// A row of buttons, left to right: each keeps its designed place unless its
// caption needs more room in the user's font; then it and those after it
// move right, and the page grows with them (PropertyPage::sizeHint) rather
// than cutting a caption off.
inline void fitButtonRow(std::initializer_list<QPushButton *> row) {
    int next = row.size() ? (*row.begin())->x() : 0;
    for (QPushButton *b : row) {
        const int needed = b->fontMetrics().horizontalAdvance(b->text()) + 16;
        b->setGeometry(std::max(next, b->x()), b->y(), std::max(b->width(), needed),
                       std::max(b->height(), b->fontMetrics().height() + 6));
        next = b->geometry().right() + 1 + 4;
    }
}

} // namespace rok2
