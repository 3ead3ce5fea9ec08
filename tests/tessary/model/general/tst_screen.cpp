// The wait of the window loops and the screen's scale factors.
#include "tessary/model/general/screen.h"

#include "platform/forms/twips.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(Screen, WaitForInputReturnsWhenAnEventArrives) {
    bool fired = false;
    // The callback runs only when events are processed, so fired can become true only through the
    // event handling inside WaitForInput.
    QTimer::singleShot(20, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    // WaitForInput may come back for some other event first, hence the loop. The limit of five
    // seconds is checked between calls only.
    while (!fired && clock.elapsed() < 5000)
        tessary::Global::WaitForInput();
    EXPECT_TRUE(fired);
}

TEST(Screen, TheScaleIsOneWhenTwipsMatchTheScreenAndMovesTheStatusBarOtherwise) {
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    struct Case {
        const char *what;
        double dpiOverride; // 0: the screen's own
        double scale;
        int moved;
    };
    // The expected scale is the screen's resolution divided by the override: 1 / 1.25 = 0.8.
    const Case cases[] = {
        {"the screen's own resolution", 0, 1.0, 0},
        {"twips of a screen at 1.25 times its resolution", dpi * 1.25, 0.8, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The override has to be in place before ComputeScreenScale, which leaves its result in
        // the two global factors checked next.
        forms::setLogicalDpiOverride(c.dpiOverride, c.dpiOverride);
        tessary::Global::ComputeScreenScale();
        EXPECT_DOUBLE_EQ(tessary::Global::ScreenScaleX, c.scale);
        EXPECT_DOUBLE_EQ(tessary::Global::ScreenScaleY, c.scale);
        QStatusBar bar;
        bar.move(0, 100);
        tessary::Global::AdjustStatusBar(&bar);
        EXPECT_EQ(bar.y(), 100 + c.moved);
    }
    // The factors are global, so without this reset and the new computation 0.8 would carry over
    // into later tests of the same process.
    forms::setLogicalDpiOverride(0, 0);
    tessary::Global::ComputeScreenScale();
}

} // namespace
