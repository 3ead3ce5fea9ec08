#pragma once

class QWidget;

// The wait of the program's window loops, and the screen's scale factors.
namespace tessary::Global {

// 1 when the toolkit's twips per pixel are exactly 1440 divided by the
// screen's logical pixels per inch; set once by ComputeScreenScale.
extern double ScreenScaleX;
extern double ScreenScaleY;

// Blocks until input or any other event is waiting for the user-interface
// thread. Callers loop: wait, let pending events run, test their window.
void WaitForInput();

void ComputeScreenScale();

// On a scaled screen the status bar is moved two pixels down, so that its
// lower edge is not drawn over the window's frame. Errors are ignored.
void AdjustStatusBar(QWidget *statusBar);

} // namespace tessary::Global
