// The date-time picker: its value with and without a "no date" state, its
// styles, keys and calendar close-up.
#include "platform/forms/olecolor.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "rok2/foundation/basdtp.h"
#include "rok2/foundation/dtp.h"
#include "rok2/foundation/nativedatepicker.h"
#include "rok2/foundation/windowmessages.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace rok2;

namespace {

// Drives the picker wrapper on real Qt widgets and checks what a program sees of it: values,
// raised error numbers, style bits, events and the hook on the parent. A test shows a parent
// window, passes its handle to Create, and then compares the wrapper's answers with the widget
// that picker() gives. Create must come first, since the value members raise an error without a
// widget. The parent's hook and the lookup from handle to wrapper are shared between pickers, so
// several tests check them again after Destroy or after a widget is replaced.
constexpr std::int32_t Child = 0x50000000;

// Time parts left out give midnight. The milliseconds exist so that a test can hand in a fraction
// the picker has to drop.
vb::Variant dateOf(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, int ms = 0) {
    return vb::fromQDateTime(QDateTime(QDate(y, m, d), QTime(hh, mm, ss, ms)));
}

// A shown window for pickers to live in. Where it is declared before the pickers it is destroyed
// after them, as locals go in reverse order.
struct Parent {
    QWidget form;
    Parent() {
        form.resize(300, 120);
        form.show();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    Hwnd hwnd() { return hwndOf(&form); }
};

} // namespace

// The same four values go to a picker with the "no date" style and to one without it. The first
// turns each into Null; the second raises 5 and keeps its date. A plain number counts as no date
// too, although it could be read as a count of days.
TEST(dtp, NullNeedsShowNone) {
    struct Case {
        const char *name;
        vb::Variant value;
    };
    const Case cases[] = {
        {"Null", vb::Null},
        {"Empty", vb::Variant()},
        {"a text that is no date", vb::Variant("no date")},
        {"a plain number", vb::Variant(std::int32_t(45000))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Parent p;
        dtp withNone;
        withNone.Create(Child | NativeDatePicker::DTS_SHOWNONE, 0, 0, 140, 24, p.hwnd());
        // A real date goes in first, so that the Null read below must come from the second
        // assignment and not from the starting state.
        withNone.setValue(dateOf(2024, 2, 29, 13, 45, 10));
        withNone.setValue(c.value);
        EXPECT_TRUE(withNone.Value().isNull());
        // ASSERT, since the next line dereferences the box.
        ASSERT_NE(withNone.picker()->noneBox(), nullptr);
        EXPECT_FALSE(withNone.picker()->noneBox()->isChecked());

        dtp without;
        without.Create(Child, 0, 30, 140, 24, p.hwnd());
        without.setValue(dateOf(2024, 2, 29, 13, 45, 10));
        EXPECT_EQ(errorOf([&] { without.setValue(c.value); }), 5);
        // A refused assignment must change nothing: the date set before it is still there.
        EXPECT_EQ(without.Value(), dateOf(2024, 2, 29, 13, 45, 10));
        EXPECT_EQ(without.picker()->noneBox(), nullptr);
    }
}

TEST(dtp, DateComesBackWithoutMilliseconds) {
    Parent p;
    dtp picker;
    picker.Create(Child | NativeDatePicker::DTS_SHOWNONE, 0, 0, 140, 24, p.hwnd());
    picker.setValue(vb::Null);
    // Starting from Null, a date also ticks the box again. The fraction is cut, not rounded:
    // 18:05:07.640 comes back as 18:05:07 and not as 18:05:08.
    picker.setValue(dateOf(2026, 12, 14, 18, 5, 7, 640));
    EXPECT_EQ(picker.Value(), dateOf(2026, 12, 14, 18, 5, 7));
    EXPECT_TRUE(picker.picker()->noneBox()->isChecked());
    picker.setValue(vb::Variant("2025-03-01 08:30:00"));
    EXPECT_EQ(picker.Value(), dateOf(2025, 3, 1, 8, 30, 0));

    // Ticking the box picks the shown date again.
    picker.setValue(vb::Null);
    picker.picker()->noneBox()->click();
    EXPECT_EQ(picker.Value(), dateOf(2025, 3, 1, 8, 30, 0));
}

// Covers a wrapper that never had a widget and one whose widget is gone. Without a widget the
// value and the handle raise 91, while hWndParent answers 0 and Destroy does nothing.
TEST(dtp, MembersNeedAPicker) {
    dtp picker;
    EXPECT_EQ(errorOf([&] { picker.Value(); }), 91);
    EXPECT_EQ(errorOf([&] { picker.setValue(vb::Null); }), 91);
    EXPECT_EQ(errorOf([&] { picker.hwnd(); }), 91);
    EXPECT_EQ(picker.hWndParent(), 0);
    picker.Destroy();

    Parent p;
    picker.Create(Child, 0, 0, 100, 20, p.hwnd());
    EXPECT_EQ(picker.hWndParent(), p.hwnd());
    picker.Destroy();
    // After Destroy the handle is answered as 0, unlike before the first Create, where asking for
    // it raised 91.
    EXPECT_EQ(picker.hwnd(), 0);
    EXPECT_EQ(picker.hWndParent(), 0);
    EXPECT_FALSE(basDtp::IsParentHooked(p.hwnd()));
}

TEST(dtp, FormatAddsBitsAndUpDownMakesThePickerAnew) {
    Parent p;
    dtp picker;
    picker.Create(Child, 10, 20, 150, 24, p.hwnd());
    const Hwnd first = picker.hwnd();
    const std::int32_t style = windowStyle(picker.picker());

    picker.setFormat(NativeDatePicker::DTS_LONGDATEFORMAT);
    EXPECT_EQ(picker.hwnd(), first);
    EXPECT_EQ(windowStyle(picker.picker()), style | NativeDatePicker::DTS_LONGDATEFORMAT);
    // The bits are only ever added, so a format of 0 leaves the long date style in place.
    picker.setFormat(0);
    EXPECT_EQ(windowStyle(picker.picker()), style | NativeDatePicker::DTS_LONGDATEFORMAT);

    // Up-down buttons are chosen when a picker is made: it is made anew in
    // the same place under the same parent.
    QPointer<QWidget> old = picker.picker();
    picker.setUpDown(true);
    EXPECT_NE(picker.hwnd(), first);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(picker.picker()->geometry(), QRect(10, 20, 150, 24));
    EXPECT_EQ(picker.picker()->parentWidget(), &p.form);
    EXPECT_FALSE(picker.picker()->calendarPopup());
    // The lookup must follow the change of widget: the old handle is forgotten, the new one leads
    // to the same wrapper, and the parent is still hooked.
    EXPECT_EQ(basDtp::DtpFromHwnd(first), nullptr);
    EXPECT_EQ(basDtp::DtpFromHwnd(picker.hwnd()), &picker);
    EXPECT_TRUE(basDtp::IsParentHooked(p.hwnd()));

    // Asking for what it has already keeps it.
    const Hwnd second = picker.hwnd();
    picker.setUpDown(true);
    EXPECT_EQ(picker.hwnd(), second);
}

// The handler gets the key by reference and runs before the widget acts on it. From 15 June, an
// unchanged down arrow gives the 14th, a key replaced by 38 gives the 16th, and a key set to 0
// leaves the 15th.
TEST(dtp, KeyDownHandlerChangesTheKeyThePickerSees) {
    struct Case {
        const char *name;
        std::int16_t replacement; // -1: unchanged
        int dayChange;
    };
    const Case cases[] = {
        {"unchanged down arrow", -1, -1},
        {"down arrow made an up arrow", 38, +1},
        {"key cleared", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Parent p;
        dtp picker;
        picker.Create(Child, 0, 0, 160, 24, p.hwnd());
        // The day comes first in this format, so section 0, selected below, is the day and an
        // arrow key moves the date by one day.
        picker.setCustomFormat(QStringLiteral("dd'.'MM'.'yyyy"));
        picker.setValue(dateOf(2026, 6, 15));
        QList<std::int16_t> seen;
        picker.KeyDown.connect([&](std::int16_t &key, std::int16_t &shift) {
            seen.append(key);
            EXPECT_EQ(shift, 0);
            if (c.replacement >= 0)
                key = c.replacement;
        });
        picker.SetFocus();
        picker.picker()->setCurrentSectionIndex(0);
        QTest::keyClick(picker.picker(), Qt::Key_Down);
        // The handler saw the key that was really pressed, once, whatever it put in its place.
        EXPECT_EQ(seen, QList<std::int16_t>{40});
        EXPECT_EQ(picker.Value(), dateOf(2026, 6, 15 + c.dayChange));
    }
}

TEST(dtp, CloseUpReachesOnlyThePickerWhoseCalendarClosed) {
    Parent p;
    auto *other = new QWidget(&p.form);
    dtp first;
    dtp second;
    first.Create(Child, 0, 0, 140, 24, p.hwnd());
    second.Create(Child, 0, 40, 140, 24, p.hwnd());
    // Two pickers under one parent share a single hook; a second one would handle each notice
    // twice.
    EXPECT_EQ(WindowHook::hooksOn(&p.form).size(), 1);
    int firstCloseUps = 0;
    int secondCloseUps = 0;
    first.CloseUp.connect([&] { ++firstCloseUps; });
    second.CloseUp.connect([&] { ++secondCloseUps; });

    NativeDatePicker *picker = second.picker();
    // Six pixels from the right edge at half height lands on the drop-down button, which opens the
    // calendar.
    QTest::mouseClick(picker, Qt::LeftButton, {},
                      QPoint(picker->width() - 6, picker->height() / 2));
    // The calendar sits inside a popup, so visibility is asked of its top-level window.
    QWidget *popup = picker->calendarWidget()->window();
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(picker->calendarWidget(), Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(secondCloseUps, 1);
    EXPECT_EQ(firstCloseUps, 0);

    // A notice from another child of the parent is only passed on.
    NotifyEvent notice(hwndOf(other), 0, msg::DTN_CLOSEUP);
    QCoreApplication::sendEvent(&p.form, &notice);
    EXPECT_EQ(firstCloseUps + secondCloseUps, 1);

    // The parent stays hooked for the picker that remains.
    second.Destroy();
    EXPECT_TRUE(basDtp::IsParentHooked(p.hwnd()));
    // The hook goes with the last picker, not with the first one destroyed.
    first.Destroy();
    EXPECT_FALSE(basDtp::IsParentHooked(p.hwnd()));
    EXPECT_TRUE(WindowHook::hooksOn(&p.form).isEmpty());
}

TEST(dtp, CalendarColourAndCustomFormat) {
    Parent p;
    dtp picker;
    picker.Create(Child, 0, 0, 160, 24, p.hwnd());
    picker.setCalendarBackColor(std::int32_t(0x8000000F));
    EXPECT_EQ(picker.picker()->monthCalColor(NativeDatePicker::MCSC_MONTHBK),
              forms::fromOleColor(std::int32_t(0x8000000F), QApplication::palette()));
    // The colour has to reach the palette of the real calendar, not just the value stored for
    // monthCalColor.
    EXPECT_EQ(picker.picker()->calendarWidget()->palette().color(QPalette::Base),
              forms::fromOleColor(std::int32_t(0x8000000F), QApplication::palette()));
    // The low byte is red in this colour order, so 0x0000FF is red and not blue.
    picker.setCalendarBackColor(0x0000FF);
    EXPECT_EQ(picker.picker()->monthCalColor(NativeDatePicker::MCSC_MONTHBK), QColor(Qt::red));

    picker.setValue(dateOf(2026, 12, 14, 9, 5, 0));
    picker.setCustomFormat(QStringLiteral("dd'.'MM'.'yyyy HH':'mm"));
    EXPECT_EQ(picker.picker()->text(), QStringLiteral("14.12.2026 09:05"));
    picker.setCustomFormat(QStringLiteral("d MMM yy, h:mm tt"));
    // The text tt for the morning or afternoon mark becomes Qt's AP; the other parts of this
    // format pass unchanged.
    EXPECT_EQ(picker.picker()->displayFormat(), QStringLiteral("d MMM yy, h:mm AP"));
}
