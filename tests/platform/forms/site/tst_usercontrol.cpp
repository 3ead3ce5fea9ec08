/*
 * Checks controls hosted by a form, and one used without a form. Site() pairs a control with an
 * extender; the tests then drive the form or the extender and look at the control, or change the
 * control and look at what the form and extender report. TestControl keeps one call log behind
 * static functions, so a test clears it just before the step whose calls it compares. Tests that
 * depend on focus or keys first show the window and wait until it is active.
 */
#include "testcontrol.h"

#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/twips.h"
#include "platform/vb/err.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using vb::Variant;

namespace {

// Fixes the logical resolution for one test, so expected pixels don't depend on the screen: 1440
// twips per inch over 96 dots gives 15 twips per pixel. Tests declare it first, so it is destroyed
// last, after the form and controls; the destructor also runs when an ASSERT leaves the test
// early.
struct Dpi96 {
    Dpi96() { forms::setLogicalDpiOverride(96, 96); }
    ~Dpi96() { forms::setLogicalDpiOverride(0, 0); }
};

} // namespace

TEST(Extender, GeometryIsInTheContainersScaleUnits) {
    Dpi96 dpi;
    QWidget window;
    window.resize(600, 400);
    auto form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<TestControl>();
    auto ext = form->Controls().Site(control, QStringLiteral("ctl1"));

    struct Case {
        int scaleMode;
        double left, top, width, height; // in the scale's units
        QRect pixels;
    };
    // Each row turns into whole pixels, so reading back gives the exact number set. In twips 1500
    // / 15 = 100 and 315 / 15 = 21; in points 75 * 96 / 72 = 100; in inches 0.25 * 96 = 24.
    const Case cases[] = {
        {forms::vbTwips, 1500, 300, 3000, 315, QRect(100, 20, 200, 21)},
        {forms::vbPixels, 10, 12, 50, 60, QRect(10, 12, 50, 60)},
        {forms::vbPoints, 75, 15, 150, 30, QRect(100, 20, 200, 40)},
        {forms::vbInches, 1, 0.5, 2, 0.25, QRect(96, 48, 192, 24)},
    };
    for (const Case &c : cases) {
        // The mode is set before Move because both the arguments and the values read back are in
        // the form's current scale.
        form->setScaleMode(c.scaleMode);
        ext->Move(c.left, c.top, c.width, c.height);
        EXPECT_EQ(control->geometry(), c.pixels) << "scale " << c.scaleMode;
        EXPECT_DOUBLE_EQ(ext->Left(), c.left);
        EXPECT_DOUBLE_EQ(ext->Top(), c.top);
        EXPECT_DOUBLE_EQ(ext->Width(), c.width);
        EXPECT_DOUBLE_EQ(ext->Height(), c.height);
    }
    form->setScaleMode(forms::vbTwips);
    // 30 twips / 15 = 2 pixels. The form's own size follows the same ratio: 600 * 15 = 9000 and
    // 400 * 15 = 6000.
    ext->setLeft(30);
    EXPECT_EQ(control->x(), 2);
    EXPECT_DOUBLE_EQ(form->ScaleWidth(), 9000);
    EXPECT_DOUBLE_EQ(form->ScaleHeight(), 6000);

    // At 120 dots per inch a pixel is 12 twips.
    forms::setLogicalDpiOverride(120, 120);
    // The same form and control must pick up the new resolution at once: 1200 / 12 = 100, 240 / 12
    // = 20, 2400 / 12 = 200, 360 / 12 = 30.
    ext->Move(1200, 240, 2400, 360);
    EXPECT_EQ(control->geometry(), QRect(100, 20, 200, 30));
    EXPECT_DOUBLE_EQ(control->ScaleX(1, forms::vbPixels, forms::vbTwips), 12);
}

TEST(Extender, LateBoundCallsReachTheExtenderThenTheControl) {
    Dpi96 dpi;
    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<TestControl>();
    auto ext = form->Controls().Site(control, QStringLiteral("ctl1"));
    com::ObjectPtr obj = ext;
    // A Long goes in and a Double comes out of the get below, which spells the name in lower case:
    // member names are matched without regard to case. No scale mode is set, so 1500 counts as
    // twips and makes 100 pixels.
    com::callByName(obj, u"Width", com::InvokePropertyPut, {Variant(std::int32_t(1500))});
    EXPECT_EQ(control->width(), 100);
    EXPECT_EQ(com::callByName(obj, u"width", com::InvokePropertyGet), Variant(1500.0));
    com::callByName(obj, u"Caption", com::InvokePropertyPut, {Variant("Hello")});
    EXPECT_EQ(control->Caption(), QStringLiteral("Hello"));
    EXPECT_EQ(com::callByName(obj, u"object", com::InvokePropertyGet).object(), control);
    EXPECT_EQ(com::callByName(obj, u"Parent", com::InvokePropertyGet).object(), form);
    EXPECT_EQ(com::callByName(obj, u"Container", com::InvokePropertyGet).object(), form);
    com::callByName(obj, u"DataField", com::InvokePropertyPut, {Variant("Name")});
    EXPECT_EQ(ext->DataField(), QStringLiteral("Name"));
    try {
        com::callByName(obj, u"NoSuchMember", com::InvokePropertyGet);
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError &e) {
        // 438 is "Object doesn't support this property or method", raised once neither the
        // extender nor the control knows the name.
        EXPECT_EQ(e.number(), 438);
    }
}

TEST(UserControl, LifeCycleRunsInTheHostsOrder) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(edit);
    auto form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<TestControl>();
    // A child of the control, so that focus moving into it counts as focus entering the control,
    // while the other line edit lies outside.
    auto *inner = new QLineEdit(control.get());
    TestControl::clearCalls();
    auto ext = form->Controls().Site(control, QStringLiteral("ctl1"));
    layout->addWidget(control.get());
    // The whole list is compared, which fixes the order and shows that siting alone brings no Show
    // or Resize; the window is still hidden here.
    EXPECT_EQ(TestControl::calls(), QStringList({"ctl1.Initialize", "ctl1.InitProperties"}));

    TestControl::clearCalls();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Just the presence of the calls is checked, since the number of resizes while a window
    // appears depends on layout and platform.
    EXPECT_TRUE(TestControl::calls().contains(QStringLiteral("ctl1.Show")));
    EXPECT_TRUE(TestControl::calls().contains(QStringLiteral("ctl1.Resize")));

    TestControl::clearCalls();
    inner->setFocus();
    edit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(TestControl::calls(), QStringList({"ctl1.EnterFocus", "ctl1.ExitFocus"}));
    inner->setFocus();
    EXPECT_EQ(form->ActiveControl(), ext);
    edit->setFocus();
    // The outside line edit was never sited on the form, so while it has the focus there is no
    // control for ActiveControl to return.
    EXPECT_EQ(form->ActiveControl(), nullptr);

    TestControl::clearCalls();
    // Renaming comes first, and the log shows its effect twice: as the DisplayName change, and as
    // the prefix "renamed" on the entries from then on, including Terminate.
    ext->setName(QStringLiteral("renamed"));
    form->setUserMode(false);
    EXPECT_FALSE(control->Ambient().UserMode());
    EXPECT_EQ(control->Ambient().DisplayName(), QStringLiteral("renamed"));
    EXPECT_EQ(TestControl::calls(), QStringList({"renamed.AmbientChanged(DisplayName)",
                                                 "renamed.AmbientChanged(UserMode)"}));

    TestControl::clearCalls();
    EXPECT_TRUE(form->Unload());
    EXPECT_EQ(TestControl::calls(), QStringList({"renamed.Terminate"}));
    EXPECT_FALSE(window.isVisible());
}

TEST(UserControl, PropertyChangedMarksTheFormAndNamesTheProperty) {
    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<TestControl>();
    auto ext = form->Controls().Site(control, QStringLiteral("ctl1"));
    QStringList heard;
    // The lambda holds a reference to the list, so no property may change once the list has gone
    // out of scope.
    ext->PropertyChanged.connect([&](QString &name) { heard.append(name); });
    // Siting a control must leave the form unmarked; otherwise the check after the caption change
    // would prove nothing.
    EXPECT_FALSE(form->isDirty());
    control->setCaption(QStringLiteral("x"));
    EXPECT_TRUE(form->isDirty());
    EXPECT_EQ(heard, QStringList({"Caption"}));
    EXPECT_TRUE(ext->changedProperties().contains(QStringLiteral("Caption")));
}

TEST(UserControl, TextWidthAndScaleFollowTheScaleMode) {
    Dpi96 dpi;
    auto control = forms::makeControl<TestControl>();
    // The expected width is measured with the control's own font, so the test holds whichever
    // fonts are installed.
    const QFontMetricsF metrics(control->font());
    const double pixels = metrics.horizontalAdvance(QStringLiteral("Hello"));
    // The control starts out in twips, hence the factor 15; after the switch to pixels the same
    // text gives the bare advance.
    EXPECT_DOUBLE_EQ(control->TextWidth(QStringLiteral("Hello")), pixels * 15);
    control->setScaleMode(forms::vbPixels);
    EXPECT_DOUBLE_EQ(control->TextWidth(QStringLiteral("Hello")), pixels);
    EXPECT_DOUBLE_EQ(control->TextWidth(QStringLiteral("Hi\nHello")), pixels) << "the widest line";
    // HIMETRIC counts hundredths of a millimetre, 2540 to the inch, so one inch comes out as 96
    // pixels.
    EXPECT_DOUBLE_EQ(control->ScaleX(2540), 96.0) << "from HIMETRIC to the control's pixels";
    EXPECT_DOUBLE_EQ(control->ScaleY(1, forms::vbInches, forms::vbTwips), 1440.0);
}

namespace {

// A control that sees keys before its constituents and takes Escape.
class PreviewingControl : public forms::UserControl {
public:
    // The base class is already constructed when the line edit takes this as its parent, and as
    // the parent it deletes the edit.
    PreviewingControl() : edit(new QLineEdit(this)) { setKeyPreview(true); }
    // Returning true claims the key. Escape is claimed, while letters are recorded and still go on
    // to the line edit.
    bool PreviewKeyDown(QKeyEvent *event) override {
        seen.append(event->key());
        return event->key() == Qt::Key_Escape;
    }
    QLineEdit *edit;
    QList<int> seen;
};

} // namespace

TEST(UserControl, KeyPreviewSeesKeysBeforeTheConstituents) {
    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<PreviewingControl>();
    form->Controls().Site(control, QStringLiteral("prev"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    control->edit->setFocus();
    QTest::keyClicks(control->edit, QStringLiteral("ab"));
    QTest::keyClick(control->edit, Qt::Key_Escape);
    EXPECT_EQ(control->seen, (QList<int>{Qt::Key_A, Qt::Key_B, Qt::Key_Escape}))
        << "each key once, though unhandled keys travel up to the control";
    EXPECT_EQ(control->edit->text(), QStringLiteral("ab"));
    EXPECT_EQ(control->ActiveControl(), control->edit);
    // With preview off the key is no longer recorded, so the list stays at three, yet "c" still
    // arrives in the line edit.
    control->setKeyPreview(false);
    QTest::keyClick(control->edit, Qt::Key_C);
    EXPECT_EQ(control->seen.size(), 3);
    EXPECT_EQ(control->edit->text(), QStringLiteral("abc"));
}

TEST(UserControl, ContainedControlsAndAmbientFont) {
    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    auto outer = forms::makeControl<TestControl>();
    auto outerExt = form->Controls().Site(outer, QStringLiteral("outer"));
    auto inner =
        form->Controls().Site(forms::makeControl<TestControl>(), QStringLiteral("inner"), outerExt);
    // Sited without a container argument, so it belongs to the form and must not turn up among the
    // contained controls of "outer".
    form->Controls().Site(forms::makeControl<TestControl>(), QStringLiteral("beside"));
    ASSERT_EQ(outer->ContainedControls().size(), 1u);
    EXPECT_EQ(outer->ContainedControls()[0], inner);
    EXPECT_EQ(inner->widget()->parentWidget(), outer.get());

    TestControl::clearCalls();
    QFont font = window.font();
    // Changing the size relative to the current one makes sure the font really differs, whatever
    // the desktop's default is; an equal font would give no change to report.
    font.setPointSize(font.pointSize() + 3);
    window.setFont(font);
    EXPECT_TRUE(TestControl::calls().contains(QStringLiteral("outer.AmbientChanged(Font)")));
    EXPECT_EQ(outer->Ambient().Font().pointSize(), font.pointSize());
}
