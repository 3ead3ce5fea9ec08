#pragma once

#include <QtGlobal>

namespace forms {

// Units of a form's or control's coordinate system.
enum ScaleModeConstants : int {
    vbUser = 0,
    vbTwips = 1,
    vbPoints = 2,
    vbPixels = 3,
    vbCharacters = 4,
    vbInches = 5,
    vbMillimeters = 6,
    vbCentimeters = 7,
    vbHimetric = 8,
    vbContainerPosition = 9,
    vbContainerSize = 10,
};

// Converts a horizontal or vertical length between units. Pixels go through
// the screen's logical resolution; characters are 120 twips wide and 240
// twips high. A unit outside the table raises 5.
double convertScaleX(double value, int fromScale, int toScale);
double convertScaleY(double value, int fromScale, int toScale);

} // namespace forms
