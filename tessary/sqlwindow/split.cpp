/*
 * Keeps a draggable bar's place in two forms, the widget's pixel position and the fraction in
 * m_position. Setting or refreshing the position turns the fraction into pixels; releasing the
 * left button turns pixels back into the fraction and then emits NewPosition. Both ways of moving
 * go through moveBarTo, which applies Min and Max. Press, release and resize switch the frame that
 * paintEvent draws.
 */
#include "tessary/sqlwindow/split.h"

#include "platform/vb/err.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tessary {

namespace {
// The bar is 90 twips high at 15 twips to the pixel.
constexpr int BarHeight = 6;
constexpr int DivisionByZero = 11;

// Position and RefreshPosition divide by the container's height.
void requireHeight(int height) {
    // Float division by zero would give infinity or NaN without an error, so zero is caught before
    // dividing.
    if (height != 0)
        return;
    vb::ErrInfo info;
    info.number = DivisionByZero;
    info.description = vb::standardErrorText(DivisionByZero);
    throw vb::VbError(info);
}
} // namespace

Split::Split(QWidget *container) : QWidget(container) {
    setObjectName(QStringLiteral("split"));
    setCursor(Qt::SplitVCursor);
    setFixedHeight(BarHeight);
    setAutoFillBackground(true);
    if (container)
        resize(container->width(), BarHeight);
}

QSize Split::sizeHint() const {
    return {314, BarHeight};
}

int Split::containerHeight() const {
    return parentWidget() ? parentWidget()->height() : 0;
}

float Split::Position() const {
    const int height = containerHeight();
    requireHeight(height);
    return float(y()) / float(height);
}

// The fraction is stored first: if the container has no height this throws, but a later
// RefreshPosition still uses the new value.
void Split::setPosition(float sglPosition) {
    m_position = sglPosition;
    RefreshPosition();
}

void Split::RefreshPosition() {
    const int height = containerHeight();
    requireHeight(height);
    // Rounding and bounds touch only the pixel place: 0.25 of 402 is 100.5, so the top becomes 101
    // while m_position stays 0.25.
    moveBarTo(int(std::lround(m_position * float(height))));
}

void Split::moveBarTo(int top) {
    if (Min && top < *Min)
        top = *Min;
    else if (Max && top > *Max)
        top = *Max;
    move(x(), top);
}

void Split::showFrame(bool visible) {
    if (m_frameVisible == visible)
        return;
    m_frameVisible = visible;
    update();
}

void Split::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        showFrame(true);
}

// The event's y counts from the bar's own top: with the bar at 100 and the pointer at 10, the new
// top is 100 + 10 - 3 = 107.
void Split::mouseMoveEvent(QMouseEvent *event) {
    // The bar's middle follows the pointer.
    if (event->buttons() & Qt::LeftButton)
        moveBarTo(y() + int(std::lround(event->position().y())) - height() / 2);
}

void Split::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A container without height keeps the stored position.
    if (const int height = containerHeight(); height != 0)
        m_position = float(y()) / float(height);
    showFrame(Border == 1);
    Q_EMIT NewPosition();
}

void Split::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    showFrame(Border == 1);
}

void Split::paintEvent(QPaintEvent *) {
    if (!m_frameVisible)
        return;
    // A raised frame: light top and left, dark bottom and right.
    QPainter painter(this);
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.setPen(Qt::white);
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
}

} // namespace tessary
