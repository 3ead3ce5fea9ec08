// The flat button: its states, how it draws them, its picture and its
// stored properties.
#include "platform/forms/propertybag.h"
#include "rok2/foundation/bastbt.h"
#include "rok2/foundation/tbt.h"

#include <QPainter>
#include <QStyle>
#include <QTest>
#include <algorithm>

#include <gtest/gtest.h>

using namespace rok2;

namespace {

// A shown form with one button at (20, 20) and a count of its clicks. Members are destroyed in
// reverse order, so the button pointer is released before the form goes away.
struct ButtonOnForm {
    QWidget form;
    std::shared_ptr<tbt> button = forms::makeControl<tbt>(&form);
    int clicks = 0;

    explicit ButtonOnForm(std::int32_t picture = tbt::PicturePushButton, QSize size = {24, 24}) {
        form.resize(120, 80);
        button->setGeometry(QRect(QPoint(20, 20), size));
        button->setButtonPicture(picture);
        button->Click.connect([this] { ++clicks; });
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // From the form onto the button, as the mouse comes; two moves to
    // distinct points on it, so that at least one of them is a move.
    void hover() {
        QTest::mouseMove(&form, QPoint(2, 2));
        QTest::mouseMove(button.get(), QPoint(2, 3));
        QTest::mouseMove(button.get(), QPoint(6, 5));
    }

    void leave() {
        // The event is sent straight to the button and handled before sendEvent returns, so the
        // result does not depend on where the pointer really is.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button.get(), &leave);
    }
};

// Makes a picture of one colour, with an optional rectangle in a second one. The default inner is
// an invalid QRect, which leaves the second colour out.
forms::StdPicturePtr solidPicture(QSize size, QColor color, QRect inner = {},
                                  QColor innerColor = {}) {
    QPixmap pixmap(size);
    pixmap.fill(color);
    if (inner.isValid()) {
        // The painter must end before the pixmap is copied into the picture, which the inner block
        // ensures.
        QPainter painter(&pixmap);
        painter.fillRect(inner, innerColor);
    }
    return std::make_shared<forms::StdPicture>(pixmap);
}

// The bounding box of the pixels of one colour.
QRect boxOf(const QImage &image, QColor color) {
    // A null QRect united with another gives the other one, so the first hit sets the box; without
    // a hit the result stays null. Colours must match exactly, so blended pixels do not count.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == color)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

TEST(tbt, StateFollowsTheMouseAndTheEnabledState) {
    enum Action { Move, Press, Release, Leave, Disable, Enable };
    // The state expected after the action, and the clicks counted since the start of the case, not
    // since the step before.
    struct Step {
        Action action;
        std::int32_t state;
        int clicks;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    // A release gives Normal although the mouse is still over the button; the next move makes it
    // Hot again. Leaving while pressed drops the press look at once. A disabled button ignores the
    // leave, and starts from Normal when it is enabled.
    const Case cases[] = {
        {"hover, click, hover again, leave",
         {{Move, tbt::Hot, 0},
          {Press, tbt::Pressed, 0},
          {Release, tbt::Normal, 1},
          {Move, tbt::Hot, 1},
          {Leave, tbt::Normal, 1}}},
        {"moving while pressed stays pressed",
         {{Press, tbt::Pressed, 0}, {Move, tbt::Pressed, 0}, {Release, tbt::Normal, 1}}},
        {"leaving while pressed ends the press look",
         {{Press, tbt::Pressed, 0}, {Leave, tbt::Normal, 0}, {Move, tbt::Hot, 0}}},
        {"a disabled button stays disabled when the mouse leaves",
         {{Move, tbt::Hot, 0},
          {Disable, tbt::Disabled, 0},
          {Leave, tbt::Disabled, 0},
          {Enable, tbt::Normal, 0},
          {Move, tbt::Hot, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnForm f;
        EXPECT_EQ(f.button->state(), tbt::Normal);
        int step = 0;
        for (const Step &s : c.steps) {
            SCOPED_TRACE(step++);
            switch (s.action) {
            case Move:
                f.hover();
                break;
            case Press:
                QTest::mousePress(f.button.get(), Qt::LeftButton, {}, QPoint(10, 10));
                break;
            case Release:
                QTest::mouseRelease(f.button.get(), Qt::LeftButton, {}, QPoint(10, 10));
                break;
            case Leave:
                f.leave();
                break;
            case Disable:
                f.button->setEnabled(false);
                break;
            case Enable:
                f.button->setEnabled(true);
                break;
            }
            f.button->grab(); // a paint settles the disabled state
            EXPECT_EQ(f.button->state(), s.state);
            EXPECT_EQ(f.clicks, s.clicks);
        }
        // A case that ends with the button held lets it go away from the
        // button, so that the next case starts with the mouse up.
        const auto lastPressOrRelease =
            std::find_if(c.steps.rbegin(), c.steps.rend(),
                         [](const Step &s) { return s.action == Press || s.action == Release; });
        // The search runs from the end, so later Leave or Move steps do not hide a press. Only the
        // third case needs this, as its last mouse button step is a Press. The point (110, 70)
        // lies outside the button, which covers 20 to 43 both ways.
        if (lastPressOrRelease != c.steps.rend() && lastPressOrRelease->action == Press)
            QTest::mouseRelease(&f.form, Qt::LeftButton, {}, QPoint(110, 70));
    }
}

TEST(tbt, ReleaseOutsideIsNoClick) {
    ButtonOnForm f;
    QTest::mousePress(f.button.get(), Qt::LeftButton, {}, QPoint(5, 5));
    // x = 60 is past the button's width of 24. The release ends the pressed state but must not
    // count as a click.
    QTest::mouseRelease(f.button.get(), Qt::LeftButton, {}, QPoint(60, 5));
    EXPECT_EQ(f.clicks, 0);
    EXPECT_EQ(f.button->state(), tbt::Normal);
}

TEST(tbt, FourStatesDrawDifferently) {
    struct Case {
        const char *name;
        std::int32_t picture;
    };
    const Case cases[] = {
        {"push button", tbt::PicturePushButton},
        {"scroll down arrow", tbt::GlyphScrollDown},
        {"combo box arrow", tbt::GlyphComboArrow},
        {"close", tbt::GlyphClose},
        {"help", tbt::GlyphHelp},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnForm f(c.picture);
        ASSERT_TRUE(f.button->drawsThemed());
        QList<QImage> images;
        images.append(f.button->grab().toImage());
        f.hover();
        ASSERT_EQ(f.button->state(), tbt::Hot);
        images.append(f.button->grab().toImage());
        QTest::mousePress(f.button.get(), Qt::LeftButton, {}, QPoint(8, 8));
        ASSERT_EQ(f.button->state(), tbt::Pressed);
        images.append(f.button->grab().toImage());
        // Released first, so that the button is not held when it is disabled. Below, the grab
        // comes before the state check because the disabled state settles at a paint.
        QTest::mouseRelease(f.button.get(), Qt::LeftButton, {}, QPoint(8, 8));
        f.button->setEnabled(false);
        images.append(f.button->grab().toImage());
        ASSERT_EQ(f.button->state(), tbt::Disabled);
        const char *names[] = {"normal", "hot", "pressed", "disabled"};
        for (int i = 0; i < 4; ++i) {
            for (int j = i + 1; j < 4; ++j)
                EXPECT_NE(images[i], images[j]) << names[i] << " looks like " << names[j];
        }
    }
}

TEST(tbt, ClassicToolbarButtonShowsItsFrameOnlyWhenHotOrPressed) {
    ButtonOnForm f(tbt::PicturePushButton);
    f.button->setButtonStyle(1);
    // The code is given again after the style, because the push button takes its toolbar look from
    // the style in force when the code is set.
    f.button->setButtonPicture(tbt::PicturePushButton);
    f.button->setThemeless(true);
    // The picture is 8 by 8 in the middle of a 24-pixel button, so it does not touch the top row
    // compared below.
    f.button->setPicture(solidPicture({8, 8}, Qt::red));
    const QImage normal = f.button->grab().toImage();
    // Without a frame the whole edge is the button face.
    const QColor face = normal.pixelColor(0, 0);
    for (int x = 0; x < normal.width(); ++x)
        EXPECT_EQ(normal.pixelColor(x, 0), face);
    f.hover();
    const QImage hot = f.button->grab().toImage();
    QTest::mousePress(f.button.get(), Qt::LeftButton, {}, QPoint(8, 8));
    const QImage pressed = f.button->grab().toImage();
    EXPECT_NE(normal, hot);
    EXPECT_NE(hot, pressed);
    // The raised frame is light on top, the sunken one dark.
    EXPECT_GT(hot.pixelColor(5, 0).lightness(), pressed.pixelColor(5, 0).lightness());
}

TEST(tbt, PicturePlacementByAutoSize) {
    struct Case {
        const char *name;
        QSize picture;
        // 0 keeps the picture's own size, 1 scales it to fit with its proportions kept, 2
        // stretches it over the area.
        std::int32_t autoSize;
        // Where in the area the picture is drawn; source is the part of the picture that is shown
        // there.
        QRectF target;
        QRectF source;
    };
    const QRect area(0, 0, 20, 20);
    // Half margins are rounded to whole pixels, ties to the even number: 15 in 20 leaves 5, and
    // half of it, 2.5, becomes 2. A 40 by 10 picture is 20 too wide, so 10 are cut from each side
    // of the source, and it sits at y = (20 - 10) / 2 = 5. Fitting 32 by 16 scales it by 20 / 32
    // to 20 by 10. Fitting 10 by 40 halves it to 5 by 20; half of its margin of 15 is 7.5, which
    // becomes 8.
    const Case cases[] = {
        {"own size, centred", {16, 16}, 0, {2, 2, 16, 16}, {0, 0, 16, 16}},
        {"own size, wider: the middle is shown", {40, 10}, 0, {0, 5, 20, 10}, {10, 0, 20, 10}},
        {"own size, odd margin rounds to even", {15, 15}, 0, {2, 2, 15, 15}, {0, 0, 15, 15}},
        {"fitted, wide picture", {32, 16}, 1, {0, 5, 20, 10}, {0, 0, 32, 16}},
        {"fitted, tall picture", {10, 40}, 1, {8, 0, 5, 20}, {0, 0, 10, 40}},
        {"stretched", {32, 16}, 2, {0, 0, 20, 20}, {0, 0, 32, 16}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const tbt::Placement p = tbt::placePicture(area, c.picture, c.autoSize);
        EXPECT_EQ(p.target, c.target);
        EXPECT_EQ(p.source, c.source);
    }
}

TEST(tbt, ClassicPictureSitsInTheFrameAndShiftsWhenPressed) {
    // A classic button's frame takes 2 pixels: a 24-pixel button has a
    // 20-pixel inner area, where a 16-pixel picture sits 2 pixels in.
    ButtonOnForm f(tbt::PicturePushButton);
    f.button->setThemeless(true);
    ASSERT_FALSE(f.button->drawsThemed());
    f.button->setPicture(solidPicture({16, 16}, Qt::red));
    EXPECT_EQ(boxOf(f.button->grab().toImage(), Qt::red), QRect(4, 4, 16, 16));
    // Pressing moves the picture one pixel right and down, from (4, 4) to (5, 5), without resizing
    // it.
    QTest::mousePress(f.button.get(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(boxOf(f.button->grab().toImage(), Qt::red), QRect(5, 5, 16, 16));
    // Released before the size checks, or the one-pixel shift would still show in them.
    QTest::mouseRelease(f.button.get(), Qt::LeftButton, {}, QPoint(8, 8));
    f.button->setAutoSize(2);
    EXPECT_EQ(boxOf(f.button->grab().toImage(), Qt::red), QRect(2, 2, 20, 20));
    // A square picture in a square area gives the same 20 by 20 result fitted as stretched.
    f.button->setAutoSize(1);
    EXPECT_EQ(boxOf(f.button->grab().toImage(), Qt::red), QRect(2, 2, 20, 20));

    // Code 0 has no frame: the picture is centred in the whole button.
    f.button->setAutoSize(0);
    f.button->setButtonPicture(0);
    // (24 - 16) / 2 = 4, the same place as with the frame, where 2 of frame and 2 of margin add up
    // to 4.
    EXPECT_EQ(boxOf(f.button->grab().toImage(), Qt::red), QRect(4, 4, 16, 16));
}

TEST(tbt, MaskColourLetsTheButtonThrough) {
    ButtonOnForm f(tbt::PicturePushButton);
    f.button->setUseMaskColor(true);
    const QImage without = f.button->grab().toImage();
    // The outer grey 0xC0C0C0 equals the default mask colour, so only the red 4 by 4 square may be
    // drawn. All pixels outside it are compared with the image taken before the picture was set.
    f.button->setPicture(
        solidPicture({16, 16}, QColor(0xC0, 0xC0, 0xC0), QRect(6, 6, 4, 4), Qt::red));
    const QImage with = f.button->grab().toImage();
    const QRect red = boxOf(with, Qt::red);
    ASSERT_EQ(red.size(), QSize(4, 4));
    int differing = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (!red.contains(x, y) && with.pixelColor(x, y) != without.pixelColor(x, y))
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);

    f.button->setUseMaskColor(false);
    // The box is 16 by 16 although red covers the middle, since boxOf measures only the outer
    // extent of the grey.
    EXPECT_EQ(boxOf(f.button->grab().toImage(), QColor(0xC0, 0xC0, 0xC0)).size(), QSize(16, 16));
}

TEST(tbt, SizeGripSizesItsWindowAndIsNoButton) {
    QWidget window;
    window.resize(200, 150);
    auto grip = forms::makeControl<tbt>(&window);
    grip->setGeometry(184, 134, 16, 16);
    grip->setButtonPicture(tbt::GlyphSizeGrip);
    int clicks = 0;
    grip->Click.connect([&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mousePress(grip.get(), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseMove(grip.get(), QPoint(28, 18));
    QTest::mouseRelease(grip.get(), Qt::LeftButton, {}, QPoint(28, 18));
    // The drag runs from (8, 8) to (28, 18), so the window grows by 20 and 10, from 200 by 150 to
    // 220 by 160.
    EXPECT_EQ(window.size(), QSize(220, 160));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(grip->state(), tbt::Normal);
    EXPECT_EQ(grip->cursor().shape(), Qt::SizeFDiagCursor);

    // Any other glyph is an ordinary button.
    grip->setButtonPicture(tbt::GlyphScrollUp);
    QTest::mouseClick(grip.get(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(window.size(), QSize(220, 160));
}

TEST(tbt, CodeWithoutStyleClassMakesTheButtonClassicForGood) {
    ButtonOnForm f(tbt::PicturePushButton);
    EXPECT_TRUE(f.button->drawsThemed());
    EXPECT_EQ(f.button->themeClass(), QStringLiteral("Button"));
    f.button->setThemeless(true);
    EXPECT_FALSE(f.button->drawsThemed());
    f.button->setThemeless(false);
    // Two switches act here. Themeless can be turned on and off again, while code 0, which has no
    // style class, sets noThemes for good: a later code that has a class no longer brings themed
    // drawing back.
    f.button->setButtonPicture(0);
    EXPECT_TRUE(f.button->noThemes());
    EXPECT_FALSE(f.button->drawsThemed());
    f.button->setButtonPicture(tbt::GlyphScrollUp);
    EXPECT_FALSE(f.button->drawsThemed());
}

TEST(tbt, StoredPropertiesAreAllWrittenAndReadInTheirOrder) {
    tbt button;
    button.InitProperties();
    forms::PropertyBag bag;
    button.WriteProperties(bag);
    // The bag lists names as they were written, so this fixes their order as well as the set of
    // them.
    EXPECT_EQ(bag.names(), (QStringList{"ButtonPicture", "MaskColor", "UseMaskColor", "AutoSize",
                                        "Picture", "ButtonStyle", "Themeless", "Enabled"}));
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("MaskColor")), vb::Variant(std::int32_t(0xC0C0C0)));
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("Enabled")), vb::Variant(true));

    forms::PropertyBag stored;
    // In this bag the picture code comes before the style, yet ReadProperties has to apply the
    // style first. MaskColor is left out, and below it must read as its default.
    stored.WriteProperty(QStringLiteral("ButtonPicture"), std::int32_t(-1));
    stored.WriteProperty(QStringLiteral("ButtonStyle"), std::int32_t(1));
    stored.WriteProperty(QStringLiteral("UseMaskColor"), true);
    stored.WriteProperty(QStringLiteral("AutoSize"), std::int32_t(1));
    stored.WriteProperty(QStringLiteral("Enabled"), false);
    stored.WriteProperty(QStringLiteral("Picture"), solidPicture({4, 4}, Qt::blue));
    tbt read;
    read.ReadProperties(stored);
    // The style is read first, so the push button takes the toolbar look.
    EXPECT_EQ(read.themeClass(), QStringLiteral("Toolbar"));
    EXPECT_EQ(read.ButtonPicture(), -1);
    EXPECT_TRUE(read.UseMaskColor());
    EXPECT_EQ(read.AutoSize(), 1);
    EXPECT_FALSE(read.Enabled());
    EXPECT_EQ(read.MaskColor(), 0xC0C0C0);
    ASSERT_TRUE(read.Picture());
    EXPECT_EQ(read.Picture()->pixmap().size(), QSize(4, 4));

    forms::PropertyBag again;
    read.WriteProperties(again);
    EXPECT_EQ(again.ReadProperty(QStringLiteral("ButtonStyle")), vb::Variant(std::int32_t(1)));
    EXPECT_EQ(again.ReadProperty(QStringLiteral("Enabled")), vb::Variant(false));
}

TEST(tbt, StandardSizeButtonFitsATextBox) {
    struct Case {
        const char *name;
        std::int32_t picture;
        // The value given to setSpecialBorder. Classic drawing uses it as a width in pixels, 1 or
        // 2; themed drawing takes the frame width of the style instead.
        std::int32_t border;
        bool classic;
        std::int32_t expectedBorder; // -1: the style's frame width
    };
    const Case cases[] = {
        {"no border", tbt::GlyphComboArrow, 0, false, 0},
        {"themed border", tbt::GlyphComboArrow, 2, false, -1},
        {"classic flat border", tbt::GlyphComboArrow, 1, true, 1},
        {"classic sunken border", tbt::GlyphComboArrow, 2, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tbt button;
        button.setButtonPicture(c.picture);
        if (c.classic) {
            // A code without a style class ends themed drawing for good.
            button.setButtonPicture(0);
            button.setButtonPicture(c.picture);
        }
        button.setSpecialBorder(c.border);
        const std::int32_t expected =
            c.expectedBorder >= 0
                ? c.expectedBorder
                : button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
        EXPECT_EQ(button.StandardSizeButton(21), expected);
        // The button is as high as the 21 passed in and narrower by the border: with the classic
        // border of 2 it is 19 by 21.
        EXPECT_EQ(button.size(), QSize(21 - expected, 21));
    }
}

TEST(tbt, ClassicSunkenBorderLeavesTheLeftEdge) {
    // Code 0 draws no frame of its own, so what differs from the face below is the special border.
    // The button is 20 by 20, so 19 is its last column and row.
    ButtonOnForm f(0, {20, 20});
    f.button->setSpecialBorder(2);
    f.button->update();
    const QImage image = f.button->grab().toImage();
    const QColor face = f.button->palette().color(QPalette::Button);
    // The top two rows and the right and bottom columns carry the border;
    // the left column is face where the frame leaves it.
    EXPECT_NE(image.pixelColor(5, 0), face);
    EXPECT_NE(image.pixelColor(5, 1), face);
    EXPECT_NE(image.pixelColor(19, 10), face);
    EXPECT_NE(image.pixelColor(10, 19), face);
    EXPECT_EQ(image.pixelColor(5, 0), image.pixelColor(10, 0));
}

TEST(tbt, HookedWhileItLives) {
    QPointer<WindowHook> hook;
    Hwnd hwnd = 0;
    {
        tbt button;
        hwnd = button.hWnd();
        hook = button.OldWndProc();
        EXPECT_EQ(basTbt::TbtFromHwnd(hwnd), &button);
        EXPECT_FALSE(hook.isNull());
    }
    // The destructor has to take the handle out of the lookup and delete the hook; otherwise
    // TbtFromHwnd would return a pointer to a button that is gone.
    EXPECT_EQ(basTbt::TbtFromHwnd(hwnd), nullptr);
    EXPECT_TRUE(hook.isNull());
}
