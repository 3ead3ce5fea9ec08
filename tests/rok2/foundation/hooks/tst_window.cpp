// Native windows made by class name, reporting their messages.
#include "rok2/foundation/baswindow.h"
#include "rok2/foundation/nativewindow.h"
#include "rok2/foundation/window.h"
#include "rok2/foundation/windowmessages.h"

#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace rok2;

TEST(Window, MakesTheWidgetOfTheClassName) {
    QWidget parent;
    const Hwnd parentHwnd = hwndOf(&parent);
    struct Case {
        const char *className;
        const char *widgetClass;
    };
    // Class names match without regard to case: "Button" and "BUTTON" give the same widget. A null
    // widgetClass marks a name for which Create must return 0 and leave the window empty.
    const Case cases[] = {
        {"Button", "rok2::NativeButton"},
        {"BUTTON", "rok2::NativeButton"},
        {"ToolbarWindow32", "rok2::NativeToolbar"},
        {"SysDateTimePick32", "rok2::NativeDatePicker"},
        {"msctls_trackbar32", "rok2::NativeTrackbar"},
        {"msctls_statusbar32", "rok2::NativeStatusBar"},
        {"NoSuchClass", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.className);
        Window window;
        const Hwnd hwnd = window.Create(0, QLatin1String(c.className), QStringLiteral("Text"),
                                        WS_CHILD | WS_VISIBLE, 3, 4, 50, 20, parentHwnd);
        EXPECT_EQ(window.hwnd(), hwnd);
        if (!c.widgetClass) {
            EXPECT_EQ(hwnd, 0);
            EXPECT_EQ(window.widget(), nullptr);
            EXPECT_EQ(window.OldWndProc(), nullptr);
            EXPECT_EQ(basWindow::WindowFromHwnd(0), nullptr);
            continue;
        }
        ASSERT_NE(hwnd, 0);
        QWidget *widget = widgetFromHwnd(hwnd);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), c.widgetClass);
        EXPECT_EQ(widget->parentWidget(), &parent);
        EXPECT_EQ(widget->geometry(), QRect(3, 4, 50, 20));
        EXPECT_EQ(basWindow::WindowFromHwnd(hwnd), &window);
        EXPECT_EQ(WindowHook::hooksOn(widget).size(), 1);
    }
}

TEST(Window, CreateAgainDestroysTheOldWindowFirst) {
    QWidget parent;
    Window window;
    const Hwnd first =
        window.Create(0, QStringLiteral("Button"), {}, WS_CHILD, 0, 0, 10, 10, hwndOf(&parent));
    QPointer<QWidget> old = widgetFromHwnd(first);
    // Create on a window that already has a widget destroys that one first and takes its handle
    // out of the lookup. The new handle must differ, so that a kept old handle cannot reach the
    // new window.
    const Hwnd second =
        window.Create(0, QStringLiteral("Button"), {}, WS_CHILD, 0, 0, 10, 10, hwndOf(&parent));
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(basWindow::WindowFromHwnd(first), nullptr);
    EXPECT_EQ(basWindow::WindowFromHwnd(second), &window);

    window.Destroy();
    EXPECT_EQ(window.hwnd(), 0);
    // Destroy may be called twice, and below also on a window that was never created; the handle
    // stays 0.
    window.Destroy();
    EXPECT_EQ(basWindow::WindowFromHwnd(second), nullptr);

    Window never;
    never.Destroy();
    EXPECT_EQ(never.hwnd(), 0);
}

TEST(Window, ItsEndDestroysItsWindowWithoutReportingThat) {
    QWidget parent;
    QPointer<QWidget> widget;
    int messages = 0;
    {
        Window window;
        window.Message.connect(
            [&](std::int32_t &, std::int32_t &, std::int32_t &, std::int32_t &) { ++messages; });
        // The parent outlives the inner scope, so it is the Window's destructor and not the parent
        // that deletes the widget.
        widget =
            widgetFromHwnd(window.Create(0, QStringLiteral("msctls_trackbar32"), {},
                                         WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, hwndOf(&parent)));
        ASSERT_FALSE(widget.isNull());
        // Creating the window may already report messages; the count starts again here so that
        // only those of the destruction would show.
        messages = 0;
    }
    EXPECT_TRUE(widget.isNull());
    EXPECT_EQ(messages, 0);
}

// A handler may swallow a key, change it, or let it pass.
TEST(Window, MessageHandlerSwallowsOrChangesWhatTheWindowGets) {
    struct Case {
        const char *name;
        // What the handler leaves as its result: 0 passes the message on, while 5 and -1 both
        // swallow it.
        std::int32_t result;
        std::int32_t newKey; // 0: unchanged
        int expectedValue;
    };
    // The slider starts at 50 and the key sent is the right arrow. Passed on, it moves to 51;
    // swallowed, it stays at 50; changed to 37, the left arrow, it goes back to 49; with wParam 0
    // there is no key to act on and it stays at 50.
    const Case cases[] = {
        {"passed on", 0, 0, 51},          {"swallowed with 5", 5, 0, 50},
        {"swallowed with -1", -1, 0, 50}, {"changed to the left arrow", 0, 37, 49},
        {"changed to no key", 0, -1, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        Window window;
        window.Create(0, QStringLiteral("msctls_trackbar32"), {}, WS_CHILD | WS_VISIBLE, 0, 0, 100,
                      20, hwndOf(&parent));
        auto *slider = qobject_cast<QSlider *>(window.widget());
        ASSERT_NE(slider, nullptr);
        slider->setRange(0, 100);
        slider->setValue(50);
        QList<std::int32_t> keysSeen;
        window.Message.connect(
            [&](std::int32_t &result, std::int32_t &message, std::int32_t &wParam, std::int32_t &) {
                // Other messages leave here with result and arguments untouched, so they are
                // handled as usual.
                if (message != msg::WM_KEYDOWN)
                    return;
                keysSeen.append(wParam);
                result = c.result;
                // wParam is a reference, and what is written to it is what the slider gets. A
                // newKey of -1 stands for writing 0, because 0 in the table already means
                // unchanged.
                if (c.newKey > 0)
                    wParam = c.newKey;
                else if (c.newKey < 0)
                    wParam = 0;
            });
        QTest::keyPress(slider, Qt::Key_Right);
        // Qt::Key_Right arrives as 39, the Windows key code of the right arrow, and is noted
        // before wParam is changed. The single entry also shows that one press is reported once.
        EXPECT_EQ(keysSeen, QList<std::int32_t>{39});
        EXPECT_EQ(slider->value(), c.expectedValue);
    }
}

TEST(Window, ReportsMouseMessagesWithTheirPosition) {
    QWidget parent;
    parent.resize(200, 100);
    Window window;
    window.Create(0, QStringLiteral("Button"), QStringLiteral("Go"), WS_CHILD | WS_VISIBLE, 10, 10,
                  80, 30, hwndOf(&parent));
    parent.show();
    QList<WindowMessage> seen;
    window.Message.connect(
        [&](std::int32_t &, std::int32_t &message, std::int32_t &wParam, std::int32_t &lParam) {
            if (message == msg::WM_LBUTTONDOWN || message == msg::WM_LBUTTONUP)
                seen.append({message, wParam, lParam});
        });
    QTest::mouseClick(window.widget(), Qt::LeftButton, {}, QPoint(7, 9));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].message, msg::WM_LBUTTONDOWN);
    // The position is relative to the button, not to the parent, with x in the low 16 bits and y
    // above them: 7 | (9 << 16) is 589831.
    EXPECT_EQ(seen[0].lParam, 7 | (9 << 16));
    EXPECT_EQ(seen[0].wParam, 1);
    EXPECT_EQ(seen[1].message, msg::WM_LBUTTONUP);
}

TEST(Window, ParentHandleOfNoWindowMakesNothing) {
    Window window;
    // 999999 is a nonzero handle that belongs to no window; Create has to give up rather than make
    // a button without a parent.
    EXPECT_EQ(window.Create(0, QStringLiteral("Button"), {}, WS_CHILD, 0, 0, 10, 10, 999999), 0);
    EXPECT_EQ(window.widget(), nullptr);
}
