#pragma once

#include <QCursor>

namespace forms {

enum MousePointerConstants : int {
    vbDefault = 0,
    vbArrow = 1,
    vbCrosshair = 2,
    vbIbeam = 3,
    vbIconPointer = 4,
    vbSizePointer = 5,
    vbSizeNESW = 6,
    vbSizeNS = 7,
    vbSizeNWSE = 8,
    vbSizeWE = 9,
    vbUpArrow = 10,
    vbHourglass = 11,
    vbNoDrop = 12,
    vbArrowHourglass = 13,
    vbArrowQuestion = 14,
    vbSizeAll = 15,
    vbCustom = 99,
};

// The cursor of a mouse pointer value; vbDefault and vbCustom give the arrow
// (a custom pointer's picture is set by its owner). An unknown value raises 380.
QCursor cursorForPointer(int pointer);

} // namespace forms
