#include "platform/forms/scale.h"

#include "platform/forms/twips.h"
#include "platform/vb/err.h"

namespace forms {

namespace {

// Twips in one unit of a scale mode, across (horizontal) or down.
double twipsPerUnit(int scale, bool horizontal) {
    switch (scale) {
    case vbUser: // a user scale is kept in twips here
    case vbTwips:
    case vbContainerPosition:
    case vbContainerSize:
        return 1.0;
    case vbPoints:
        return 20.0;
    case vbPixels:
        return horizontal ? twipsPerPixelX() : twipsPerPixelY();
    case vbCharacters:
        return horizontal ? 120.0 : 240.0;
    case vbInches:
        return 1440.0;
    case vbMillimeters:
        return 1440.0 / 25.4;
    case vbCentimeters:
        return 1440.0 / 2.54;
    case vbHimetric:
        return 1440.0 / 2540.0;
    default:
        vb::raiseError(5);
    }
}

} // namespace

double convertScaleX(double value, int fromScale, int toScale) {
    return value * twipsPerUnit(fromScale, true) / twipsPerUnit(toScale, true);
}

double convertScaleY(double value, int fromScale, int toScale) {
    return value * twipsPerUnit(fromScale, false) / twipsPerUnit(toScale, false);
}

} // namespace forms
