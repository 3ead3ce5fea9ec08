// The native-control host: its class and stored properties, toolbars with
// drop-down menus, status bars, and the messages it passes on.
#include "platform/forms/imagelist.h"
#include "platform/forms/propertybag.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/foundation/nativestatusbar.h"
#include "rok2/foundation/nativetoolbar.h"
#include "rok2/foundation/nativetrackbar.h"
#include "rok2/foundation/wct.h"
#include "rok2/foundation/windowmessages.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rok2;
using TB = NativeToolbar;

namespace {

// Puts one host control on an unshown form and records the ids its Click event delivers. Because
// the constructor shows nothing, a test can still connect CreateEnd before show() brings the
// hosted control to life.
struct HostOnForm {
    QWidget form;
    std::shared_ptr<wct> host = forms::makeControl<wct>(&form);
    QList<std::int32_t> clicks;

    explicit HostOnForm(std::int32_t classCode, QSize size = {320, 36}) {
        form.resize(400, 200);
        host->setGeometry(QRect(QPoint(10, 10), size));
        host->setClass(classCode);
        host->Click.connect([this](std::int32_t &id) { clicks.append(id); });
    }
    void show() {
        form.show();
        // Clicks and geometry checks need a window that is really on screen, so this waits for the
        // exposure.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // Null when nothing is hosted yet or the hosted control is of another class.
    NativeToolbar *toolbar() const { return qobject_cast<NativeToolbar *>(host->hostedWidget()); }
};

// A toolbar of words: "Words" with a drop-down menu, a plain button and a
// drop-down button without a menu.
void fillWords(wct &host) {
    // With this style a drop-down button has a separate arrow part at its right edge, the part
    // that arrowOf() aims at.
    host.TbSetExtendedStyle(TB::TBSTYLE_EX_DRAWDDARROWS);
    host.TbAddButton(100, TB::TBSTATE_ENABLED, TB::BTNS_DROPDOWN, QStringLiteral("Words"), -1);
    host.TbAddButton(200, TB::TBSTATE_ENABLED, 0, QStringLiteral("Plain"), -1);
    host.TbAddButton(300, TB::TBSTATE_ENABLED, TB::BTNS_DROPDOWN, QStringLiteral("Empty"), -1);
    // Menu items are attached by the button's id, here 100. Their own ids, 1001 to 1003, are what
    // Click delivers when one is chosen.
    host.TbAddButtonMenuItem(100, 1001, QStringLiteral("AND"));
    host.TbAddButtonMenuItem(100, 1002, QStringLiteral("OR"));
    host.TbAddButtonMenuItem(100, 1003, QStringLiteral("NOT"));
}

// A point in the button's own coordinates, 3 pixels in from the right edge at half height. A
// button 60 wide and 22 high gives (57, 11).
QPoint arrowOf(QToolButton *button) {
    return QPoint(button->width() - 3, button->height() / 2);
}

} // namespace

// The default class name is a lone quotation mark, which names no control the host can make.
// Create therefore announces its start with CreateBegin but never reaches CreateEnd.
TEST(wct, NewControlHasItsDefaultsAndMakesNothing) {
    HostOnForm f(0);
    f.host->InitProperties();
    EXPECT_EQ(f.host->ClassName(), QStringLiteral("\""));
    EXPECT_EQ(f.host->Text(), QStringLiteral("\""));
    EXPECT_EQ(f.host->Style(), 0x50000000);
    EXPECT_EQ(f.host->ExStyle(), 0);
    EXPECT_EQ(f.host->Class(), 0);
    // Before the first Create, reading the child handle raises error 91. After a Create that
    // failed it reads 0 instead, as checked below.
    EXPECT_EQ(errorOf([&] { f.host->hWndChild(); }), 91);

    int begins = 0;
    int ends = 0;
    f.host->CreateBegin.connect([&] { ++begins; });
    f.host->CreateEnd.connect([&] { ++ends; });
    f.host->Create();
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(f.host->hWndChild(), 0);
    // A failed Create must not leave a message hook behind on the host.
    EXPECT_TRUE(WindowHook::hooksOn(f.host.get()).isEmpty());
    // Without a hosted control these calls report False rather than raise an error.
    EXPECT_FALSE(f.host->TbAddButton(1, TB::TBSTATE_ENABLED, 0, QStringLiteral("x"), -1));
    EXPECT_FALSE(f.host->SbSetParts(vb::Variant::array({std::int32_t(-1)})));
}

// The rows run on one host and build on each other: each compares the child handle with the one
// the row before left. Code 7 is kept in Class, but the class name, the widget and the handle stay
// those of the status bar from code 4.
TEST(wct, ClassCodeSetsTheClassNameAndMakesTheControlAnew) {
    struct Case {
        const char *name;
        std::int32_t code;
        const char *className;
        const char *widgetClass;
        bool madeAnew;
    };
    const Case cases[] = {
        {"button", 0, "Button", "rok2::NativeButton", true},
        {"toolbar", 1, "ToolbarWindow32", "rok2::NativeToolbar", true},
        {"date-time picker", 2, "SysDateTimePick32", "rok2::NativeDatePicker", true},
        {"track bar", 3, "msctls_trackbar32", "rok2::NativeTrackbar", true},
        {"status bar", 4, "msctls_statusbar32", "rok2::NativeStatusBar", true},
        {"an unknown code is only stored", 7, "msctls_statusbar32", "rok2::NativeStatusBar", false},
    };
    // Starting as a status bar makes the first row, code 0, a real change of class.
    HostOnForm f(4);
    f.show();
    Hwnd before = f.host->hWndChild();
    ASSERT_NE(before, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.host->setClass(c.code);
        EXPECT_EQ(f.host->Class(), c.code);
        EXPECT_EQ(f.host->ClassName(), QLatin1String(c.className));
        ASSERT_NE(f.host->hostedWidget(), nullptr);
        EXPECT_STREQ(f.host->hostedWidget()->metaObject()->className(), c.widgetClass);
        EXPECT_EQ(f.host->hWndChild() != before, c.madeAnew);
        // The hosted control fills the host from its top left corner, at the fixture's default
        // size of 320 by 36.
        EXPECT_EQ(f.host->hostedWidget()->geometry(), QRect(0, 0, 320, 36));
        before = f.host->hWndChild();
    }
    // The same class name again changes nothing.
    f.host->setClassName(QStringLiteral("msctls_statusbar32"));
    EXPECT_EQ(f.host->hWndChild(), before);
    // Style, extended style and text wait for the next Create.
    f.host->setStyle(0x50000000 | 0x0100);
    f.host->setText(QStringLiteral("Ready"));
    EXPECT_EQ(f.host->hWndChild(), before);
    // The new style bit is stored in the host but has not reached the living widget.
    EXPECT_EQ(windowStyle(f.host->hostedWidget()) & 0x0100, 0);
    f.host->Create();
    EXPECT_EQ(windowStyle(f.host->hostedWidget()) & 0x0100, 0x0100);
    // Create replaced the widget, so the pointer has to be fetched again.
    auto *bar = qobject_cast<NativeStatusBar *>(f.host->hostedWidget());
    ASSERT_NE(bar, nullptr);
    // The host's Text becomes the text of the first part.
    EXPECT_EQ(bar->partText(0), QStringLiteral("Ready"));
}

TEST(wct, StoresOnlyWhatDiffersAndReadingMakesNothing) {
    wct fresh;
    fresh.InitProperties();
    forms::PropertyBag empty;
    fresh.WriteProperties(empty);
    // A control at its defaults writes no entry at all.
    EXPECT_EQ(empty.count(), 0);

    wct host;
    host.InitProperties();
    host.setClass(1);
    host.setStyle(0x50000800);
    // The default text is a quotation mark, so an empty text differs from it and has to be stored.
    // Left out, it would come back as the quotation mark.
    host.setText(QString());
    forms::PropertyBag bag;
    host.WriteProperties(bag);
    // setClass(1) accounts for two of the entries, since it also changes the class name. ExStyle
    // was not touched and is absent.
    EXPECT_EQ(bag.names(), (QStringList{"ClassName", "Style", "Text", "Class"}));
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("ClassName")), vb::Variant("ToolbarWindow32"));

    wct read;
    read.ReadProperties(bag);
    EXPECT_EQ(read.ClassName(), QStringLiteral("ToolbarWindow32"));
    EXPECT_EQ(read.Style(), 0x50000800);
    EXPECT_EQ(read.Text(), QString());
    EXPECT_EQ(read.Class(), 1);
    // Reading the bag restores the settings only; no control is hosted until a Create.
    EXPECT_EQ(read.hostedWidget(), nullptr);
    EXPECT_EQ(errorOf([&] { read.hWndChild(); }), 91);
}

TEST(wct, DropDownMenuItemsRaiseClickWithTheirIds) {
    struct Case {
        int downs;
        std::int32_t id;
    };
    const Case cases[] = {{1, 1001}, {2, 1002}, {3, 1003}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        HostOnForm f(1);
        // Buttons can be added only once the toolbar exists, so the filling waits for CreateEnd.
        f.host->CreateEnd.connect([&] { fillWords(*f.host); });
        f.show(); // showing makes the toolbar
        NativeToolbar *bar = f.toolbar();
        ASSERT_NE(bar, nullptr);
        QToolButton *words = bar->button(100);
        ASSERT_NE(words, nullptr);

        QPoint menuAt;
        QStringList shown;
        // The click on the arrow does not return until the menu closes. The menu is therefore read
        // and driven from a timer queued beforehand, which fires while the menu's own event loop
        // runs.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // A failed ASSERT leaves only this lambda; the list of shown texts then stays empty
            // and fails the check after the click.
            ASSERT_NE(menu, nullptr);
            menuAt = menu->pos();
            for (QAction *action : menu->actions())
                shown.append(action->text());
            // The button stays pressed while its menu is open and must be released once it closes.
            EXPECT_TRUE(words->isDown());
            // No item is highlighted at first, so one Down reaches the first item and two reach
            // "OR" with id 1002.
            for (int i = 0; i < c.downs; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            // Return chooses the item and closes the menu, which lets the mouse click below
            // return.
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(words, Qt::LeftButton, {}, arrowOf(words));
        EXPECT_EQ(shown, (QStringList{"AND", "OR", "NOT"}));
        EXPECT_EQ(f.clicks, QList<std::int32_t>{c.id});
        EXPECT_FALSE(words->isDown());
        // Its top left corner is at the button's left edge, 2 pixels below it.
        const QRect button = bar->buttonRect(100);
        // QRect::bottom() is the last row inside the button, hence the + 1 before the gap of 2. A
        // button with top 0 and height 22 has bottom 21, which puts the menu at 24.
        EXPECT_EQ(menuAt, bar->mapToGlobal(QPoint(button.left(), button.bottom() + 1 + 2)));
    }
}

// Clicks on an arrow that has no menu must add nothing to the recorded ids, so the list keeps the
// single 200 from the plain button throughout.
TEST(wct, ButtonsWithoutMenusAndPlainButtons) {
    HostOnForm f(1);
    f.host->CreateEnd.connect([&] { fillWords(*f.host); });
    f.show();
    NativeToolbar *bar = f.toolbar();
    ASSERT_NE(bar, nullptr);

    QTest::mouseClick(bar->button(200), Qt::LeftButton);
    EXPECT_EQ(f.clicks, QList<std::int32_t>{200});

    // A drop-down without a menu shows nothing.
    QTest::mouseClick(bar->button(300), Qt::LeftButton, {}, arrowOf(bar->button(300)));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(f.clicks, QList<std::int32_t>{200});

    // Nor does one whose menu was deleted.
    QPointer<QMenu> menu = wct::menuFromHandle(vb::CLng(f.host->TbMenu()->Item("100")));
    // The watched pointer must be null right after the call, so the menu may not be left for the
    // event loop to delete. Its entry, keyed by the button's id as text, goes as well.
    f.host->TbDeleteButtonMenu(100);
    EXPECT_TRUE(menu.isNull());
    EXPECT_FALSE(f.host->TbMenu()->containsKey(QStringLiteral("100")));
    QTest::mouseClick(bar->button(100), Qt::LeftButton, {}, arrowOf(bar->button(100)));
    EXPECT_EQ(f.clicks, QList<std::int32_t>{200});
}

TEST(wct, ParentMessageHandlerMaySwallowACommand) {
    HostOnForm f(1);
    f.host->CreateEnd.connect([&] { fillWords(*f.host); });
    f.show();
    QList<std::int32_t> commands;
    f.host->ParentMessage.connect(
        [&](std::int32_t &result, std::int32_t &message, std::int32_t &wParam, std::int32_t &) {
            if (message == msg::WM_COMMAND) {
                // For a pressed button wParam carries the button's id.
                commands.append(wParam);
                // A nonzero result marks the message as handled.
                result = 1;
            }
        });
    QTest::mouseClick(f.toolbar()->button(200), Qt::LeftButton);
    EXPECT_EQ(commands, QList<std::int32_t>{200});
    // Click comes from the host's own handling, which the flag does not stop.
    EXPECT_EQ(f.clicks, QList<std::int32_t>{200});
}

TEST(wct, ChildMessageHandlerMaySwallowTheHostedControlsMessages) {
    HostOnForm f(3, {200, 30});
    f.show();
    auto *slider = qobject_cast<NativeTrackbar *>(f.host->hostedWidget());
    ASSERT_NE(slider, nullptr);
    slider->setRange(0, 10);
    slider->setValue(5);
    // The handler holds this by reference, so the test can switch swallowing on between two key
    // presses.
    bool swallow = false;
    QList<std::int32_t> keys;
    f.host->ChildMessage.connect(
        [&](std::int32_t &result, std::int32_t &message, std::int32_t &wParam, std::int32_t &) {
            if (message != msg::WM_KEYDOWN)
                return;
            // Recorded before the decision to swallow, so both presses are counted.
            keys.append(wParam);
            if (swallow)
                result = 1;
        });
    QTest::keyClick(slider, Qt::Key_Right);
    // The first key passes through and moves the slider from 5 to 6; the second is swallowed and
    // leaves it at 6.
    EXPECT_EQ(slider->value(), 6);
    swallow = true;
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), 6);
    // The handler gets the Windows virtual key code, 39 for the right arrow, not the Qt key.
    EXPECT_EQ(keys, (QList<std::int32_t>{39, 39}));
}

// All rows change the same button in turn, so what one row sets is still expected in the next: the
// caption cleared in the second row stays empty to the end.
TEST(wct, ModifyButtonChangesOnlyWhatIsGiven) {
    HostOnForm f(1);
    f.host->CreateEnd.connect([&] { fillWords(*f.host); });
    f.show();
    NativeToolbar *bar = f.toolbar();
    struct Case {
        const char *name;
        std::function<bool()> call;
        QString text;
        int state;
        int image;
    };
    const Case cases[] = {
        {"nothing given", [&] { return f.host->TbModifyButton(200); }, "Plain", TB::TBSTATE_ENABLED,
         -1},
        {"caption cleared",
         [&] {
             // A missing argument leaves its property alone, while an empty text is a value and
             // clears the caption.
             return f.host->TbModifyButton(200, vb::Variant::missing(), vb::Variant::missing(), "");
         },
         "", TB::TBSTATE_ENABLED, -1},
        {"image 3",
         [&] {
             return f.host->TbModifyButton(200, vb::Variant::missing(), vb::Variant::missing(),
                                           vb::Variant::missing(), std::int32_t(3));
         },
         "", TB::TBSTATE_ENABLED, 3},
        {"image -1 is an image value",
         [&] {
             // The row before left image 3, so a -1 mistaken for "not given" would show up as 3.
             return f.host->TbModifyButton(200, vb::Variant::missing(), vb::Variant::missing(),
                                           vb::Variant::missing(), std::int32_t(-1));
         },
         "", TB::TBSTATE_ENABLED, -1},
        {"disabled", [&] { return f.host->TbModifyButton(200, std::int32_t(0)); }, "", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.call());
        EXPECT_EQ(bar->button(200)->text(), c.text);
        EXPECT_EQ(bar->buttonState(200), c.state);
        EXPECT_EQ(bar->buttonImage(200), c.image);
    }
    // An id that no button has gives False.
    EXPECT_FALSE(f.host->TbModifyButton(999, std::int32_t(0)));
}

TEST(wct, MenuItemPicturesFromTheImageList) {
    HostOnForm f(1);
    f.show();
    f.host->TbAddButton(100, TB::TBSTATE_ENABLED, TB::BTNS_DROPDOWN, QStringLiteral("Words"), -1);
    // Without an image list the argument is a bitmap handle.
    EXPECT_TRUE(f.host->TbAddButtonMenuItem(100, 1, QStringLiteral("none"), std::int32_t(0)));
    // A text that is no number does not make the call fail; the item records -1 as its bitmap, as
    // checked below.
    EXPECT_TRUE(f.host->TbAddButtonMenuItem(100, 2, QStringLiteral("no number"), "x"));
    auto images = std::make_shared<forms::ImageList>();
    images->setImageWidth(16);
    images->setImageHeight(16);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    images->ListImages().Add(QStringLiteral("red"), red);
    images->ListImages().Add(QStringLiteral("blue"), blue);
    // From here on the picture argument is a position in this list, counted from 1, so 1 is red
    // and 2 is blue.
    f.host->TbSetImageList(images);
    EXPECT_TRUE(f.host->TbAddButtonMenuItem(100, 3, QStringLiteral("red"), std::int32_t(1)));
    EXPECT_TRUE(f.host->TbAddButtonMenuItem(100, 4, QString(), std::int32_t(2)));

    QMenu *menu = wct::menuFromHandle(vb::CLng(f.host->TbMenu()->Item("100")));
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    // The first two items were added before the list was set: 0 is kept as given, and "x" becomes
    // -1.
    EXPECT_EQ(items[0]->property("hbmpItem").toInt(), 0);
    EXPECT_EQ(items[1]->property("hbmpItem").toInt(), -1);
    EXPECT_TRUE(items[0]->icon().isNull());
    EXPECT_FALSE(items[2]->icon().isNull());
    // Samples the middle of the 16 by 16 picture, to show that position 1 really fetched the red
    // image.
    EXPECT_EQ(items[2]->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(items[3]->text(), QString());
    // One bitmap for each of the two items that took a picture from the list; the other two add
    // none.
    EXPECT_EQ(f.host->menuBitmaps().size(), 2);

    // Everything made for the menus goes once.
    QPointer<QMenu> watched = menu;
    f.host->Destroy();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(f.host->TbMenu(), nullptr);
    EXPECT_TRUE(f.host->menuBitmaps().isEmpty());
    // A second Destroy must find nothing left to release, or menus and bitmaps would be freed
    // twice. The handle then reads 0 and raises no error.
    f.host->Destroy();
    EXPECT_EQ(f.host->hWndChild(), 0);
}

TEST(wct, StatusBarPartsAndSimpleMode) {
    HostOnForm f(4, {300, 24});
    f.show();
    auto *bar = qobject_cast<NativeStatusBar *>(f.host->hostedWidget());
    ASSERT_NE(bar, nullptr);

    // The numbers are right edges, not widths, and -1 stretches the part to the end of the bar.
    // Edges 100 and 180 give widths of 100 and 180 - 100 = 80.
    EXPECT_TRUE(f.host->SbSetParts(
        vb::Variant::array({std::int32_t(100), std::int32_t(180), std::int32_t(-1)})));
    // The parts get their final geometry only when pending events have run.
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->partCount(), 3);
    EXPECT_EQ(bar->partRect(0).width(), 100);
    EXPECT_EQ(bar->partRect(1).width(), 80);
    EXPECT_GT(bar->partRect(2).width(), 0);
    // Up to 20 pixels may remain free at the right end of the bar.
    EXPECT_GE(bar->partRect(2).right(), bar->width() - 20);

    EXPECT_FALSE(f.host->SbSimple());
    // The text of simple mode has its own slot, so it can be set before the mode is switched on
    // and leaves the parts alone.
    bar->setPartText(NativeStatusBar::SimplePart, QStringLiteral("Working..."));
    f.host->setSbSimple(true);
    EXPECT_TRUE(f.host->SbSimple());
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Working..."));
    f.host->setSbSimple(false);
    EXPECT_TRUE(bar->currentMessage().isEmpty());

    // A single -1 folds the bar back into one part over nearly its full width.
    EXPECT_TRUE(f.host->SbSetParts(vb::Variant::array({std::int32_t(-1)})));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->partCount(), 1);
    EXPECT_GE(bar->partRect(0).width(), bar->width() - 20);
}
