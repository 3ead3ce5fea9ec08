/*
 * A horizontal slider with ticks below that turns vertical whenever a style carrying TBS_VERT is
 * taken.
 */
#include "rok2/foundation/nativetrackbar.h"

namespace rok2 {

NativeTrackbar::NativeTrackbar(QWidget *parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::TicksBelow);
}

std::int32_t NativeTrackbar::takeStyle(std::int32_t style) {
    setOrientation(style & TBS_VERT ? Qt::Vertical : Qt::Horizontal);
    return style;
}

} // namespace rok2
