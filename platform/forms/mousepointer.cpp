/*
 * Turns a mouse pointer number into a stock Qt cursor by one switch that keeps no state, with
 * several numbers sharing a shape.
 */
#include "platform/forms/mousepointer.h"

#include "platform/vb/err.h"

namespace forms {

QCursor cursorForPointer(int pointer) {
    switch (pointer) {
    case vbDefault:
    case vbArrow:
    case vbIconPointer:
    case vbCustom:
        return Qt::ArrowCursor;
    case vbCrosshair:
        return Qt::CrossCursor;
    case vbIbeam:
        return Qt::IBeamCursor;
    case vbSizePointer:
    case vbSizeAll:
        return Qt::SizeAllCursor;
    // Qt names the diagonals by their slash: SizeBDiagCursor lies along "/", north-east to
    // south-west, and SizeFDiagCursor along "\".
    case vbSizeNESW:
        return Qt::SizeBDiagCursor;
    case vbSizeNS:
        return Qt::SizeVerCursor;
    case vbSizeNWSE:
        return Qt::SizeFDiagCursor;
    case vbSizeWE:
        return Qt::SizeHorCursor;
    case vbUpArrow:
        return Qt::UpArrowCursor;
    case vbHourglass:
        return Qt::WaitCursor;
    case vbNoDrop:
        return Qt::ForbiddenCursor;
    case vbArrowHourglass:
        return Qt::BusyCursor;
    case vbArrowQuestion:
        return Qt::WhatsThisCursor;
    default:
        vb::raiseError(380);
    }
}

} // namespace forms
