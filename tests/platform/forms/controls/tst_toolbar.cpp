/*
 * Checks the image list and the toolbar that takes its pictures from it. Buttons name their
 * pictures by key, so the list is filled and set on the bar before the buttons are added. Each
 * button has a Qt action in the bar; the tests click the widget Qt makes for that action, then
 * compare the events raised with the state of the button objects. Pictures, buttons and menu
 * entries sit in collections with the same manners: keys without regard to case, and positions
 * from one.
 */
#include "platform/forms/toolbar.h"
#include "platform/vb/err.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using forms::ButtonPtr;
using vb::Variant;

namespace {

// One plain colour, so that a single pixel tells which picture was given.
QPixmap filled(QColor color) {
    QPixmap p(15, 15);
    p.fill(color);
    return p;
}

QToolButton *toolButton(forms::Toolbar &bar, const ButtonPtr &b) {
    // Null for an action that no tool button shows, such as a separator's, so it is asked only for
    // real buttons.
    return qobject_cast<QToolButton *>(bar.widgetForAction(b->action()));
}

} // namespace

TEST(ImageList, PicturesByPositionAndKey) {
    forms::ImageList list;
    list.ListImages().Add(QStringLiteral("Form"), filled(Qt::red));
    list.ListImages().Add(QStringLiteral("Grid"), filled(Qt::green));
    // Inserted at position 1, which moves Form to 2 and Grid to 3.
    list.ListImages().Add(Variant(std::int32_t(1)), QStringLiteral("First"),
                          std::make_shared<forms::StdPicture>(filled(Qt::blue)));
    EXPECT_EQ(list.ListImages().Count(), 3);
    EXPECT_EQ(list.ImageWidth(), 15);
    EXPECT_EQ(list.ListImages().Item("grid")->Index(), 3);
    EXPECT_EQ(list.ListImages().Item(1)->Key(), QStringLiteral("First"));
    EXPECT_EQ(list.icon("FORM").pixmap(15, 15).toImage().pixelColor(7, 7), QColor(Qt::red));
    // Position 0 and an empty key mean no picture: they give a null icon and raise nothing, unlike
    // an unknown key asked of the collection.
    EXPECT_TRUE(list.icon(Variant(std::int32_t(0))).isNull());
    EXPECT_TRUE(list.icon(QString()).isNull());
    // The mask colour (light grey by default) becomes transparent.
    const QPixmap masked = list.ListImages()
                               .Add(QStringLiteral("Masked"), filled(QColor(0xC0, 0xC0, 0xC0)))
                               ->Picture()
                               ->pixmap();
    EXPECT_EQ(masked.toImage().pixelColor(3, 3).alpha(), 0);

    struct Case {
        const char *what;
        std::function<void()> call;
        int error;
    };
    // The masked picture made the list four long, so 5 is the first position past the end.
    const Case cases[] = {
        {"unknown key", [&] { list.ListImages().Item("Nope"); }, 5},
        {"position past the end", [&] { list.ListImages().Item(5); }, 9},
        {"key taken, other case",
         [&] { list.ListImages().Add(QStringLiteral("form"), filled(Qt::black)); }, 457},
        {"insert past the end",
         [&] {
             list.ListImages().Add(Variant(std::int32_t(9)), QString(),
                                   std::make_shared<forms::StdPicture>(filled(Qt::black)));
         },
         9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.call), c.error) << c.what;
    list.ListImages().Remove("First");
    EXPECT_EQ(list.ListImages().Item("Grid")->Index(), 2);
}

TEST(Toolbar, ButtonsByKeyWithTheirStates) {
    forms::Toolbar bar;
    auto images = std::make_shared<forms::ImageList>();
    images->ListImages().Add(QStringLiteral("Refresh"), filled(Qt::blue));
    images->ListImages().Add(QStringLiteral("Grid"), filled(Qt::green));
    bar.setImageList(images);
    forms::Buttons &buttons = bar.Buttons();
    // An empty first argument adds at the end. The position 1 given to First below moves the
    // others on by one.
    const ButtonPtr refresh = buttons.Add({}, "Refresh", "", forms::tbrDefault, "Refresh");
    const ButtonPtr sep = buttons.Add({}, "", "", forms::tbrSeparator);
    // Grid and Form stand side by side in the group style and so make one group, where pressing
    // one releases the other.
    const ButtonPtr grid = buttons.Add({}, "Grid", "", forms::tbrButtonGroup, "Grid");
    const ButtonPtr form = buttons.Add({}, "Form", "", forms::tbrButtonGroup);
    const ButtonPtr filter = buttons.Add({}, "Filter", "", forms::tbrCheck);
    const ButtonPtr first = buttons.Add(Variant(std::int32_t(1)), "First", "First");
    refresh->setToolTipText(QStringLiteral("Refresh (F5)"));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    EXPECT_EQ(buttons.Count(), 6) << "separators count";
    EXPECT_EQ(buttons.Item("refresh"), refresh);
    EXPECT_EQ(refresh->Index(), 2);
    EXPECT_EQ(sep->Index(), 3);
    EXPECT_EQ(bar.actions().indexOf(first->action()), 0) << "inserted at position 1";
    EXPECT_TRUE(sep->action()->isSeparator());
    EXPECT_FALSE(refresh->action()->icon().isNull());
    EXPECT_EQ(refresh->action()->toolTip(), QStringLiteral("Refresh (F5)"));

    QStringList clicks;
    bar.ButtonClick.connect([&](ButtonPtr &b) { clicks.append(b->Key()); });
    grid->setValue(forms::tbrPressed);
    EXPECT_TRUE(clicks.isEmpty()) << "setting Value raises no click";
    QTest::mouseClick(toolButton(bar, form), Qt::LeftButton);
    EXPECT_EQ(form->Value(), forms::tbrPressed);
    EXPECT_EQ(grid->Value(), forms::tbrUnpressed) << "one pressed button per group";
    QTest::mouseClick(toolButton(bar, form), Qt::LeftButton);
    EXPECT_EQ(form->Value(), forms::tbrPressed) << "the pressed group button stays pressed";
    QTest::mouseClick(toolButton(bar, filter), Qt::LeftButton);
    QTest::mouseClick(toolButton(bar, refresh), Qt::LeftButton);
    EXPECT_EQ(filter->Value(), forms::tbrPressed);
    // The second click on Form changed no state but is heard all the same.
    EXPECT_EQ(clicks, QStringList({"Form", "Form", "Filter", "Refresh"}));

    refresh->setEnabled(false);
    QTest::mouseClick(toolButton(bar, refresh), Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 4) << "a disabled button gives no click";
    EXPECT_GT(refresh->Width(), 0);

    struct Case {
        const char *what;
        std::function<void()> call;
        int error;
    };
    // The separator counts, so there are six buttons and 7 is the first position past the end.
    const Case cases[] = {
        {"unknown key", [&] { buttons.Item("Nope"); }, 5},
        {"position past the end", [&] { buttons.Item(7); }, 9},
        {"key taken", [&] { buttons.Add({}, "GRID"); }, 457},
        {"image the list lacks", [&] { grid->setImage("Missing"); }, 5},
        {"bad style", [&] { grid->setStyle(8); }, 380},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.call), c.error) << c.what;
    buttons.Remove("Refresh");
    EXPECT_EQ(buttons.Count(), 5);
    // The bar has to let go of the action too, not just the collection of its button.
    EXPECT_FALSE(bar.actions().contains(refresh->action()));
}

TEST(Toolbar, DropdownMenusRaiseButtonMenuClick) {
    forms::Toolbar bar;
    const ButtonPtr tools = bar.Buttons().Add({}, "Tools", "Tools", forms::tbrDropdown);
    tools->ButtonMenus().Add({}, "Sqlite", "SQLite browser");
    tools->ButtonMenus().Add({}, "Info", "System information");
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // In this mode the button and its arrow are clicked apart, and only the arrow opens the menu.
    EXPECT_EQ(toolButton(bar, tools)->popupMode(), QToolButton::MenuButtonPopup);
    QStringList heard;
    bar.ButtonMenuClick.connect([&](forms::ButtonMenuPtr &m) { heard.append(m->Key()); });
    // Triggering the action stands for the user's choice and needs no open menu.
    tools->ButtonMenus().Item("info")->action()->trigger();
    EXPECT_EQ(heard, QStringList({"Info"}));
    EXPECT_EQ(tools->menu()->actions().size(), 2);
    tools->ButtonMenus().Remove(1);
    EXPECT_EQ(tools->menu()->actions().size(), 1);
}
