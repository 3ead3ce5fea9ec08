/*
 * Converts lengths between twips and pixels from a dots-per-inch figure looked up afresh on each
 * call, so a new override counts from the next conversion.
 */
#include "platform/forms/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace forms {

namespace {

double overrideX = 0;
double overrideY = 0;

double logicalDpi(bool horizontal) {
    const double pinned = horizontal ? overrideX : overrideY;
    // Each axis is pinned on its own; zero or less falls through to the screen, and 96 keeps the
    // divisor positive without one.
    if (pinned > 0)
        return pinned;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const double dpi =
            horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
        if (dpi > 0)
            return dpi;
    }
    return 96.0;
}

} // namespace

double twipsPerPixelX() {
    return 1440.0 / logicalDpi(true);
}
double twipsPerPixelY() {
    return 1440.0 / logicalDpi(false);
}

void setLogicalDpiOverride(double dpiX, double dpiY) {
    overrideX = dpiX;
    overrideY = dpiY;
}

int twipsToPixelsX(double twips) {
    // Rounds to the nearest pixel: at 96 dpi, 22 twips give 1 and 23 give 2.
    return int(std::lround(twips / twipsPerPixelX()));
}
int twipsToPixelsY(double twips) {
    return int(std::lround(twips / twipsPerPixelY()));
}
double pixelsToTwipsX(double pixels) {
    return pixels * twipsPerPixelX();
}
double pixelsToTwipsY(double pixels) {
    return pixels * twipsPerPixelY();
}

} // namespace forms
