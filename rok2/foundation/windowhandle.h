#pragma once

#include <QWidget>

#include <cstdint>

namespace rok2 {

// A window handle: a small number that names one widget for as long as it
// lives and is never given to another widget afterwards, so that a handle
// kept by an owner that outlived its window finds nothing instead of a
// stranger. 0 is no window.
using Hwnd = std::int32_t;

// The handle of a widget, given on first request (0 for none).
Hwnd hwndOf(const QWidget *widget);

// The widget of a handle, or nullptr when it has none or has gone.
QWidget *widgetFromHwnd(Hwnd hwnd);

} // namespace rok2
