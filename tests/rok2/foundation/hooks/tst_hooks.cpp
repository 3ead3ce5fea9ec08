// Hooks by widget: the order they see events in, their removal, and the
// focus hooks of the popups.
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/err.h"
#include "rok2/foundation/basdtp.h"
#include "rok2/foundation/bassubclassing.h"
#include "rok2/foundation/dtp.h"
#include "rok2/foundation/nativewindow.h"
#include "rok2/foundation/wct.h"
#include "rok2/foundation/windowhook.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace rok2;

namespace {

// Records the key of each press the widget gets, then hands the event to Base so the widget still
// acts on it. The tests compare this list with the keys a focus hook should produce.
template <class Base> class KeyRecorder : public Base {
public:
    using Base::Base;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        keys.append(event->key());
        Base::keyPressEvent(event);
    }
};

// A shown, active form with the named children the popup hooks are tried on. The form owns the
// children through Qt parentage and is declared first, because the other initialisers pass its
// address.
struct PopupForm {
    QWidget form;
    KeyRecorder<QLineEdit> *txtVscPos = new KeyRecorder<QLineEdit>(&form);
    KeyRecorder<QListWidget> *lst1 = new KeyRecorder<QListWidget>(&form);
    QScrollBar *vsc = new QScrollBar(&form);
    KeyRecorder<QLineEdit> *txt1 = new KeyRecorder<QLineEdit>(&form);
    QLineEdit *other = new QLineEdit(&form);

    PopupForm() {
        txtVscPos->setObjectName(QStringLiteral("txtVscPos"));
        lst1->setObjectName(QStringLiteral("lst1"));
        vsc->setObjectName(QStringLiteral("vsc"));
        vsc->setFocusPolicy(Qt::StrongFocus);
        txt1->setObjectName(QStringLiteral("txt1"));
        other->setObjectName(QStringLiteral("other"));
        int y = 0;
        for (QWidget *w : {static_cast<QWidget *>(txtVscPos), static_cast<QWidget *>(lst1),
                           static_cast<QWidget *>(vsc), static_cast<QWidget *>(txt1),
                           static_cast<QWidget *>(other)}) {
            w->setGeometry(0, y, 120, 24);
            y += 30;
        }
        form.resize(140, y);
        form.show();
        form.activateWindow();
        // Children hold real keyboard focus only inside the active window, so the tests must not
        // move the focus before this. An ASSERT macro cannot stand in a constructor, hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

} // namespace

TEST(WindowHook, NewestSeesFirstAndRemovalInReverseLeavesNoFilter) {
    QLineEdit widget;
    QList<int> seen;
    QList<QPointer<WindowHook>> hooks;
    for (int i = 1; i <= 3; ++i) {
        // Each lambda copies i and so keeps its own number, 1 to 3. It returns false to let the
        // event go on to the next older hook and at last to the widget.
        hooks.append(WindowHook::install(&widget, [&seen, i](QEvent *event) {
            if (event->type() == QEvent::KeyPress)
                seen.append(i);
            return false;
        }));
    }
    ASSERT_EQ(WindowHook::hooksOn(&widget).size(), 3);

    QTest::keyClick(&widget, Qt::Key_A);
    EXPECT_EQ(seen, (QList<int>{3, 2, 1}));
    EXPECT_EQ(widget.text(), QStringLiteral("a"));

    for (int i = 2; i >= 0; --i) {
        // The index is also the count that must remain: removing hooks.at(2) leaves 2 hooks,
        // hooks.at(0) leaves none. A QPointer turns null only when its object is deleted, so
        // remove has to delete the hook and not just detach it.
        WindowHook::remove(hooks.at(i));
        EXPECT_TRUE(hooks.at(i).isNull()) << "hook " << i + 1 << " still exists";
        EXPECT_EQ(WindowHook::hooksOn(&widget).size(), i);
    }
    seen.clear();
    QTest::keyClick(&widget, Qt::Key_B);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(widget.text(), QStringLiteral("ab"));
}

TEST(WindowHook, SwallowedEventNeverReachesTheWidget) {
    QLineEdit widget;
    // Returning true ends the event's way here; key releases still pass, since only presses match.
    WindowHook *hook = WindowHook::install(
        &widget, [](QEvent *event) { return event->type() == QEvent::KeyPress; });
    QTest::keyClick(&widget, Qt::Key_A);
    EXPECT_TRUE(widget.text().isEmpty());
    WindowHook::remove(hook);
    QTest::keyClick(&widget, Qt::Key_A);
    EXPECT_EQ(widget.text(), QStringLiteral("a"));
}

TEST(WindowHook, GoesWithItsWidget) {
    auto *widget = new QLineEdit;
    // No remove call follows: the hook must be deleted together with the widget it is installed
    // on.
    QPointer<WindowHook> hook = WindowHook::install(widget, [](QEvent *) { return false; });
    delete widget;
    EXPECT_TRUE(hook.isNull());
    EXPECT_TRUE(WindowHook::hooksOn(widget).isEmpty());
}

// Which key a popup's edit window receives when its focus goes elsewhere.
TEST(PopupFocusHooks, FocusLossBecomesTheKeyOfThePopup) {
    enum class Hook { VscPos, ListPopup, TextZoom };
    enum class Target { Other, ScrollBar, Nothing };
    struct Case {
        const char *name;
        Hook hook;
        Target target;
        // Keys the edit window should have recorded, in order; empty when the focus change is to
        // pass without a key.
        QList<int> keys;
    };
    // The rules differ by hook. The record number box gets Escape for both targets tried. The list
    // popup gets FocusLostKey except when its own scroll bar takes the focus. The text zoom gets
    // FocusLostKey for another box but no key when no window takes the focus.
    const Case cases[] = {
        {"record number box, focus to another box", Hook::VscPos, Target::Other, {Qt::Key_Escape}},
        {"record number box, focus to no window", Hook::VscPos, Target::Nothing, {Qt::Key_Escape}},
        {"list popup, focus to another box",
         Hook::ListPopup,
         Target::Other,
         {basSubclassing::FocusLostKey}},
        {"list popup, focus to its own scroll bar", Hook::ListPopup, Target::ScrollBar, {}},
        {"list popup, focus to no window",
         Hook::ListPopup,
         Target::Nothing,
         {basSubclassing::FocusLostKey}},
        {"text zoom, focus to another box",
         Hook::TextZoom,
         Target::Other,
         {basSubclassing::FocusLostKey}},
        {"text zoom, focus to no window", Hook::TextZoom, Target::Nothing, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PopupForm f;
        QWidget *edit = nullptr;
        QList<int> *keys = nullptr;
        switch (c.hook) {
        case Hook::VscPos:
            basSubclassing::HookVscPos(&f.form);
            edit = f.txtVscPos;
            keys = &f.txtVscPos->keys;
            break;
        case Hook::ListPopup:
            basSubclassing::HookLstPopup(&f.form);
            edit = f.lst1;
            keys = &f.lst1->keys;
            break;
        case Hook::TextZoom:
            basSubclassing::HookTxtZoom(&f.form);
            edit = f.txt1;
            keys = &f.txt1->keys;
            break;
        }
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        switch (c.target) {
        case Target::Other:
            f.other->setFocus();
            break;
        case Target::ScrollBar:
            f.vsc->setFocus();
            break;
        case Target::Nothing:
            edit->clearFocus();
            break;
        }
        // No event loop runs between the focus change and this check, so the key has to arrive
        // during the change itself.
        EXPECT_EQ(*keys, c.keys);
        // Both are called whichever hook was set, so releasing an unused one must do no harm. The
        // text zoom case has no call of its own: UnhookLstPopup has to free it too, because both
        // use the same popup slot.
        basSubclassing::UnhookVscPos();
        basSubclassing::UnhookLstPopup();
        EXPECT_TRUE(WindowHook::hooksOn(edit).isEmpty());
    }
}

TEST(PopupFocusHooks, ListPopupSlotTakesItsScrollBarAsExempt) {
    PopupForm f;
    basSubclassing::HookLstPopup(&f.form);
    EXPECT_EQ(basSubclassing::PopupHandle(), hwndOf(f.lst1));
    EXPECT_EQ(basSubclassing::PopupExemptHandle(), hwndOf(f.vsc));
    basSubclassing::UnhookLstPopup();
    EXPECT_EQ(basSubclassing::PopupHandle(), 0);
}

TEST(PopupFocusHooks, HookingTheTextZoomFirstFreesTheListPopup) {
    PopupForm f;
    basSubclassing::HookLstPopup(&f.form);
    ASSERT_EQ(WindowHook::hooksOn(f.lst1).size(), 1);
    basSubclassing::HookTxtZoom(&f.form);
    // Taking the slot for the text zoom has to remove the old hook as well as replace the handle;
    // a hook left on lst1 could still send it keys when the list loses the focus.
    EXPECT_TRUE(WindowHook::hooksOn(f.lst1).isEmpty());
    EXPECT_EQ(basSubclassing::PopupHandle(), hwndOf(f.txt1));
    EXPECT_EQ(basSubclassing::PopupExemptHandle(), 0);

    f.lst1->setFocus();
    f.other->setFocus();
    EXPECT_TRUE(f.lst1->keys.isEmpty());
    basSubclassing::UnhookTxtZoom();
    EXPECT_TRUE(WindowHook::hooksOn(f.txt1).isEmpty());
}

TEST(PopupFocusHooks, HookingAgainKeepsOneHook) {
    PopupForm f;
    basSubclassing::HookVscPos(&f.form);
    basSubclassing::HookVscPos(&f.form);
    EXPECT_EQ(WindowHook::hooksOn(f.txtVscPos).size(), 1);
    f.txtVscPos->setFocus();
    f.other->setFocus();
    // Two hooks on the box would show up as Escape recorded twice.
    EXPECT_EQ(f.txtVscPos->keys, QList<int>{Qt::Key_Escape});
    basSubclassing::UnhookVscPos();
    basSubclassing::UnhookVscPos();
    EXPECT_EQ(basSubclassing::VscPosHandle(), 0);
}

// Hooks of several modules on one window, taken off in the reverse order
// of their coming: nothing of them stays.
TEST(HookFamily, RemovedInReverseOrderLeaveNoFilterBehind) {
    QWidget form;
    form.resize(300, 120);
    auto host = forms::makeControl<wct>(&form);
    host->setGeometry(0, 0, 300, 40);
    host->setClass(1);
    host->Create();
    ASSERT_NE(host->hWndChild(), 0);
    QPointer<WindowHook> hostHook = host->OldWndProc();

    dtp picker;
    picker.Create(0x50000000, 4, 4, 120, 24, host->hwnd());
    ASSERT_NE(picker.hwnd(), 0);
    // Creating the picker also hooks its parent, so the host's widget now carries two hooks: its
    // own and the one for the picker.
    ASSERT_TRUE(basDtp::IsParentHooked(host->hwnd()));
    const QList<WindowHook *> onHost = WindowHook::hooksOn(host.get());
    ASSERT_EQ(onHost.size(), 2);
    // hooksOn lists the hooks oldest first, the opposite of the order in which they see events.
    EXPECT_EQ(onHost.first(), hostHook.data());
    QPointer<WindowHook> parentHook = onHost.last();
    QPointer<QWidget> pickerWidget = widgetFromHwnd(picker.hwnd());
    QPointer<WindowHook> pickerHook = picker.window()->OldWndProc();

    // The newer hooks come off first: the picker's own and the one on its parent go here, while
    // the host's hook stays until the host is destroyed.
    picker.Destroy();
    EXPECT_TRUE(parentHook.isNull());
    EXPECT_TRUE(pickerHook.isNull());
    EXPECT_TRUE(pickerWidget.isNull());
    EXPECT_FALSE(basDtp::IsParentHooked(host->hwnd()));
    EXPECT_EQ(WindowHook::hooksOn(host.get()).size(), 1);

    QPointer<QWidget> hosted = host->hostedWidget();
    host->Destroy();
    EXPECT_TRUE(hostHook.isNull());
    EXPECT_TRUE(hosted.isNull());
    EXPECT_TRUE(WindowHook::hooksOn(host.get()).isEmpty());

    // The host's window gets its events again unseen.
    int parentMessages = 0;
    // Connected only now, so messages reported earlier, while the hooks were on, are not counted.
    host->ParentMessage.connect(
        [&](std::int32_t &, std::int32_t &, std::int32_t &, std::int32_t &) { ++parentMessages; });
    host->resize(310, 40);
    host->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(parentMessages, 0);
}

TEST(SetParentWindow, GivesAPopupAParentAndKeepsStyleWithout) {
    QWidget parent;
    parent.resize(200, 100);
    parent.show();

    auto *popup = new QWidget(nullptr, Qt::Popup);
    // WS_VISIBLE in the style is what shows the popup; no show() call is made on it. The extra bit
    // 0x00800000 serves to check that unrelated style bits survive the change of parent.
    setWindowStyle(popup, WS_POPUP | WS_VISIBLE | 0x00800000);
    ASSERT_TRUE(popup->isVisible());
    basSubclassing::SetParentWindow(hwndOf(popup), hwndOf(&parent));
    EXPECT_EQ(popup->parentWidget(), &parent);
    EXPECT_FALSE(popup->isWindow());
    // Qt hides a widget when its parent changes, so its visibility has to be restored afterwards.
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(windowStyle(popup), WS_CHILD | WS_VISIBLE | 0x00800000);

    basSubclassing::SetParentWindow(hwndOf(popup), 0);
    EXPECT_EQ(popup->parentWidget(), nullptr);
    EXPECT_TRUE(popup->isWindow());
    // Going back to no parent makes it a top-level widget again but leaves the style as it was:
    // WS_CHILD is not turned back into WS_POPUP.
    EXPECT_EQ(windowStyle(popup), WS_CHILD | WS_VISIBLE | 0x00800000);
    delete popup;
}

// A popup without the window to hook is reported; leaving the report leaves
// the slot free.
TEST(PopupFocusHooks, MissingWindowIsReportedAndLeavesTheSlotFree) {
    forms::ScriptedAnswerer answers;
    // Queued before the call, since the report needs its answer while HookLstPopup runs.
    answers.cancel();
    QWidget form;
    basSubclassing::HookLstPopup(&form);
    EXPECT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(basSubclassing::PopupHandle(), 0);
    EXPECT_EQ(vb::Err().Number(), 0);
}
