/*
 * Checks a status bar with its panels, and a progress bar, against the Qt widgets beneath them.
 * Panels are reached by key or position, and a width in twips is compared with the pixels of the
 * label that shows it. The window has to be shown before layout, clicks and visibility can be
 * tested. The simple style hides the panels' labels in favour of one text.
 */
#include "platform/forms/progressbar.h"
#include "platform/forms/statusbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/err.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using forms::PanelPtr;

TEST(StatusBar, PanelsAndTheSimpleText) {
    forms::setLogicalDpiOverride(96, 96);
    QWidget window;
    auto *bar = new forms::StatusBar(&window);
    bar->setGeometry(0, 0, 600, 24);
    forms::Panels &panels = bar->Panels();
    const PanelPtr text = panels.Add({}, "Text", "Ready");
    text->setAutoSize(forms::sbrSpring);
    const PanelPtr count = panels.Add({}, "Count", "12 records");
    count->setWidth(1500);
    // Inserted at position 1, it moves the other two on: Text to 2 and Count to 3.
    const PanelPtr first = panels.Add(std::int32_t(1), "First", "x");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(panels.Count(), 3);
    EXPECT_EQ(panels.Item("count")->Index(), 3);
    EXPECT_EQ(first->Index(), 1);
    EXPECT_EQ(count->label()->width(), 100) << "1500 twips at 15 twips a pixel";
    EXPECT_DOUBLE_EQ(count->Width(), 1500);
    EXPECT_EQ(count->label()->text(), QStringLiteral("12 records"));
    EXPECT_GT(text->label()->width(), count->label()->width()) << "the spring takes the rest";

    QStringList clicked;
    bar->PanelClick.connect([&](PanelPtr &p) { clicked.append(p->Key()); });
    // The click goes to the bar, at the middle of the label, so the bar has to find the panel from
    // the position.
    QTest::mouseClick(bar, Qt::LeftButton, {}, count->label()->geometry().center());
    EXPECT_EQ(clicked, QStringList({"Count"}));

    bar->setSimpleText(QStringLiteral("Fetching rows..."));
    bar->setStyle(forms::sbrSimple);
    auto *simple = bar->findChild<QLabel *>(QStringLiteral("simpleText"));
    ASSERT_TRUE(simple);
    EXPECT_TRUE(simple->isVisible());
    EXPECT_EQ(simple->text(), QStringLiteral("Fetching rows..."));
    EXPECT_FALSE(count->label()->isVisible());
    bar->setStyle(forms::sbrNormal);
    EXPECT_FALSE(simple->isVisible());
    EXPECT_TRUE(count->label()->isVisible());

    // Gives 0 when nothing is raised, which is none of the numbers expected below. An exception of
    // another type passes through.
    auto errorOf = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const vb::VbError &e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(errorOf([&] { panels.Item("Nope"); }), 5);
    EXPECT_EQ(errorOf([&] { panels.Item(4); }), 9);
    EXPECT_EQ(errorOf([&] { panels.Add({}, "TEXT"); }), 457);
    EXPECT_EQ(errorOf([&] { bar->setStyle(2); }), 380);
    panels.Remove("First");
    EXPECT_EQ(text->Index(), 1);
    forms::setLogicalDpiOverride(0, 0);
}

TEST(ProgressBar, ValuesWithinTheirRange) {
    forms::ProgressBar bar;
    bar.setMax(400);
    bar.setValue(100);
    EXPECT_DOUBLE_EQ(bar.Value(), 100);
    // Value is in the caller's units and value() in the widget's own steps: 100 in a range of 0 to
    // 400 is a quarter of the way.
    EXPECT_EQ(bar.value(), bar.maximum() / 4);
    bar.setMin(100);
    // Raising the minimum to 100 puts the unchanged value at the start of the range.
    EXPECT_EQ(bar.value(), bar.minimum());
    try {
        bar.setValue(401);
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 380);
    }
    EXPECT_DOUBLE_EQ(bar.Value(), 100);
}
