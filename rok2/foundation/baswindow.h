#pragma once

#include "rok2/foundation/windowhandle.h"

class QEvent;

namespace rok2 {

class Window;

// The hooks of the windows that Window objects make: a registry from the
// window's handle to its Window, which it never keeps alive.
namespace basWindow {

void HookWindow(Window &window);
void UnhookWindow(Window &window);
Window *WindowFromHwnd(Hwnd hwnd);
// The hook's handling of one event of a hooked window: true swallows it.
bool WindowProc(Hwnd hwnd, QEvent *event);

} // namespace basWindow

} // namespace rok2
