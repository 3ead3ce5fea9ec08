#pragma once

#include "rok2/foundation/windowhandle.h"

class QEvent;

namespace rok2 {

class wct;

// The hooks of the native-control hosts: a registry from the host's own
// window handle to the host, which it never keeps alive. The hosted
// control's notifications and commands reach the host through it.
namespace basWct {

void HookWct(wct &host);
void UnhookWct(wct &host);
wct *WctFromHwnd(Hwnd hwnd);
bool WctWindowProc(Hwnd hwnd, QEvent *event);

} // namespace basWct

} // namespace rok2
