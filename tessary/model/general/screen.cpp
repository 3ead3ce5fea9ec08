/*
 * Waits for events, computes the screen's scale factors and nudges a status bar by them.
 * ComputeScreenScale has to run before AdjustStatusBar, since a horizontal factor still at its
 * initial 1 means no move.
 */
#include "tessary/model/general/screen.h"

#include "platform/forms/twips.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace tessary::Global {

double ScreenScaleX = 1;
double ScreenScaleY = 1;

void WaitForInput() {
    if (auto *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread()))
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
}

void ComputeScreenScale() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // With 15 twips per pixel, 96 dots per inch give 1 and 120 give 1.25.
    ScreenScaleX = forms::twipsPerPixelX() * screen->logicalDotsPerInchX() / 1440.0;
    ScreenScaleY = forms::twipsPerPixelY() * screen->logicalDotsPerInchY() / 1440.0;
}

void AdjustStatusBar(QWidget *statusBar) {
    if (ScreenScaleX == 1 || !statusBar)
        return;
    // Relative to the current position, so a second call adds two more pixels.
    statusBar->move(statusBar->x(), statusBar->y() + 2);
}

} // namespace tessary::Global
