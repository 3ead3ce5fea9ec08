#pragma once

namespace forms {

// Twips are 1/1440 inch. The screen's logical resolution decides how many
// make a pixel: 15 at 96 dots per inch, 12 at 120.
double twipsPerPixelX();
double twipsPerPixelY();

// Pins the logical resolution used for the conversions (0 takes the primary
// screen's again); lets a test check a display other than its own.
void setLogicalDpiOverride(double dpiX, double dpiY);

int twipsToPixelsX(double twips);
int twipsToPixelsY(double twips);
double pixelsToTwipsX(double pixels);
double pixelsToTwipsY(double pixels);

} // namespace forms
