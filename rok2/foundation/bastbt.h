#pragma once

#include "rok2/foundation/windowhandle.h"

class QEvent;

namespace rok2 {

class tbt;

// The hooks of the flat buttons: a registry from a button's handle to the
// button, which it never keeps alive. The hook tells the button when the
// mouse leaves it, and makes a size-grip button (ButtonPicture 0x30008) a
// bottom-right sizing corner of its window: a drag on it sizes the window,
// and the button itself sees no press.
namespace basTbt {

void HookTbt(tbt &button);
void UnhookTbt(tbt &button);
tbt *TbtFromHwnd(Hwnd hwnd);
bool TbtWindowProc(Hwnd hwnd, QEvent *event);

} // namespace basTbt

} // namespace rok2
