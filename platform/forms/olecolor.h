#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

namespace forms {

// Colours as controls keep them: 0x00BBGGRR for a plain colour, 0x800000nn for
// the system colour nn (window 5, window text 8, button face 15, button
// shadow 16, grey text 17, button text 18, 3-D highlight 20, tooltip text 23,
// tooltip background 24...), taken from the palette.
std::int32_t toOleColor(const QColor &color);
QColor fromOleColor(std::int32_t color, const QPalette &palette = QPalette());

} // namespace forms
