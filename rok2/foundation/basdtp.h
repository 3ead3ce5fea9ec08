#pragma once

#include "rok2/foundation/windowhandle.h"

class QEvent;

namespace rok2 {

class dtp;

// The hooks of the date-time pickers. A picker tells its parent window when
// its calendar closes; the parent is hooked once, whatever number of pickers
// it holds, and its hook hands each notice to the picker's dtp. Registries:
// picker handle to dtp, parent handle to the parent's hook. The parent's hook
// stays until the last of its pickers is gone.
namespace basDtp {

void HookDtp(dtp &picker);
void UnhookDtp(dtp &picker);
dtp *DtpFromHwnd(Hwnd hwnd);
bool DtpParentWindowProc(Hwnd parent, QEvent *event);
// Whether a parent window is hooked.
bool IsParentHooked(Hwnd parent);

} // namespace basDtp

} // namespace rok2
