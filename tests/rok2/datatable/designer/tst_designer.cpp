/*
 * Checks the service call Aux, through which a designer's host works on a data table. Its argument
 * is an array: element 0 is a number that picks the service and the elements after it are that
 * service's own arguments. The fixture opens a small table in a shown control and calls Aux late
 * bound, and the tests then read the effect from the control's toolbar, columns, windows and
 * events. Settings such as the callback, the grip mode and the watched window stay in the control
 * between calls, so the order of the calls within a test matters.
 */
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/form.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/nativewindow.h"
#include "rok2/foundation/tbt.h"
#include "rok2/foundation/windowhandle.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dvwfixture.h"
#include "tests/support/savedrecord.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// A designer host's callback object: records each late-bound call by name
// and answers "Handle" with a window of its own.
class HostCallback : public com::Object {
public:
    // Names of the members called, in order; a test clears the list before the steps it wants to
    // watch.
    QStringList calls;
    const com::DispatchTable *dispatchTable() const override {
        using namespace com;
        // Builds a member that answers both as a method and as a property read, so it does not
        // matter which way the control asks. Members given no answer return Empty.
        auto recorder = [](const char *name, DispId id, Variant answer = {}) {
            return DispatchMember{QString::fromLatin1(name), id, InvokeMethod | InvokePropertyGet,
                                  [name, answer](Object &o, InvokeKind, Arguments &) -> Variant {
                                      // The cast holds because this table is handed out only by
                                      // this class.
                                      static_cast<HostCallback &>(o).calls
                                          << QString::fromLatin1(name);
                                      return answer;
                                  }};
        };
        // One table serves all instances, so the functions in it take the object from the call and
        // do not capture one.
        static const DispatchTable table{
            recorder("OnViewChanged", 1),
            recorder("OnPullData", 2),
            recorder("OnPushData", 3),
            recorder("Handle", 4, Variant(std::int32_t(4242))),
        };
        return &table;
    }
};

// A callback that offers no members at all.
class MuteCallback : public com::Object {
public:
    const com::DispatchTable *dispatchTable() const override {
        // With no entries, looking up any name fails, which is how a host that lacks a member
        // looks to the control.
        static const com::DispatchTable table{};
        return &table;
    }
};

// Packs the items as the array Aux expects, with the service number first, in element 0.
Variant args(std::initializer_list<Variant> items) {
    return Variant::array(std::vector<Variant>(items));
}

class Designer : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        // Fixes the scale at 96 dots per inch, that is 1440 / 96 = 15 twips a pixel, so that sizes
        // come out the same on any screen.
        forms::setLogicalDpiOverride(96, 96);
        con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("d.sqlite")));
        con->Execute(QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY, A TEXT)"));
        con->Execute(QStringLiteral("INSERT INTO T VALUES (1, 'a1'), (2, 'a2')"));
        form->Controls().Site(control, QStringLiteral("dvw1"));
        control->resize(600, 300);
        window.show();
        // Waits for the window to be active and not merely exposed, since one test gives the
        // control the focus and sends it a key.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        testsupport::openTable(*control, con, QStringLiteral("T"), QString());
    }
    // The override is not tied to the fixture, so it would stay in force for later tests in the
    // same process.
    void TearDown() override { forms::setLogicalDpiOverride(0, 0); }

    // Calls the service late bound, as a host does.
    Variant aux(const Variant &v) {
        // Goes by the member's name and not through the C++ method, so the dispatch table and the
        // passing of the Variant are tested along with the service.
        return com::callByName(control, u"Aux", com::InvokeMethod, {v});
    }
    QString buttonPicture(const char *key) {
        // The button holds only a reference into the image list. Looking up the picture's key
        // there lets the tests compare names, whatever the order of the pictures.
        const Variant image =
            control->ToolBar().Buttons().Item(Variant(QString::fromLatin1(key)))->Image();
        return control->ToolBar().ImageList()->ListImages().Item(image)->Key();
    }

    QTemporaryDir dir;
    ado::ConnectionPtr con;
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> control = forms::makeControl<dvw>();
};

} // namespace

TEST_F(Designer, WhatIsNoServiceGivesEmptyAndChangesNothing) {
    // v(0) does not exist in an array that starts at 1.
    const Variant fromOne(vb::SafeArray{vb::vbVariant, {1}, {1}, {Variant(std::int32_t(4))}});
    // Many of the cases come close to 4, the service that adds a column: as a bare number, as
    // text, in element 1, or as 4.5, which must not be rounded. The column count below shows if
    // one of them was taken for it.
    const struct {
        const char *what;
        Variant v;
    } cases[] = {
        {"a plain number", Variant(std::int32_t(4))},
        {"a text", Variant("4")},
        {"empty", Variant()},
        {"an empty array", args({})},
        {"an array without element 0", fromOne},
        {"a code that is no number", args({Variant("four")})},
        {"an unknown code", args({Variant(std::int32_t(2))})},
        {"a code with a fraction", args({Variant(4.5)})},
        {"a code far out of range", args({Variant(1e20)})},
        {"a code that is null", args({Variant(vb::Null)})},
    };
    const std::int32_t columns = control->Columns()->Count();
    for (const auto &c : cases) {
        // An error is set before each call because the service may meet errors of its own while it
        // reads a bad argument; the caller must find its number unchanged afterwards.
        vb::ErrInfo hostError;
        hostError.number = 1234;
        hostError.description = QStringLiteral("the host's own error");
        vb::Err().set(hostError);
        const Variant result = aux(c.v);
        EXPECT_TRUE(result.isEmpty()) << c.what;
        EXPECT_EQ(vb::Err().Number(), 1234) << c.what << ": the caller's error stays";
        EXPECT_EQ(control->Columns()->Count(), columns) << c.what;
        vb::Err().Clear();
    }
}

TEST_F(Designer, StartupViewMarksOnTheViewButtons) {
    // Only the value 2 marks the Form button, and the text "2" counts as that number. Anything
    // else marks Grid: 2.5 is not rounded, and 7 and Null fall back the same way. One of the two
    // buttons is marked in each case, so a new mark also takes the old one away.
    const struct {
        Variant view;
        const char *form;
        const char *grid;
    } cases[] = {
        {Variant(std::int32_t(2)), "FormAtStartup", "Grid"},
        {Variant(std::int32_t(1)), "Form", "GridAtStartup"},
        {Variant("2"), "FormAtStartup", "Grid"},
        {Variant(std::int16_t(7)), "Form", "GridAtStartup"},
        {Variant(2.5), "Form", "GridAtStartup"},
        {Variant(vb::Null), "Form", "GridAtStartup"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(aux(args({Variant(std::int16_t(1)), c.view})).isEmpty());
        EXPECT_EQ(buttonPicture("Form"), QString::fromLatin1(c.form))
            << vb::CStr(c.view).toStdString();
        EXPECT_EQ(buttonPicture("Grid"), QString::fromLatin1(c.grid))
            << vb::CStr(c.view).toStdString();
    }
    // Without a view the marks stay as they were.
    aux(args({Variant(std::int16_t(1))}));
    // The last case of the loop had marked Grid, and that is still the state here.
    EXPECT_EQ(buttonPicture("Form"), QStringLiteral("Form"));
    EXPECT_EQ(buttonPicture("Grid"), QStringLiteral("GridAtStartup"));
}

TEST_F(Designer, TheHostCallbackIsCalledUntilItIsRemoved) {
    auto host = std::make_shared<HostCallback>();
    // Does what should reach the host: changes the view both ways, pushes the controls and saves a
    // record. HostHandle comes last and causes the call to Handle. The list is cleared first, so
    // each run is judged by itself.
    auto exercise = [&] {
        host->calls.clear();
        control->ToolButtonClicked(QStringLiteral("Form"));
        control->ToolButtonClicked(QStringLiteral("Grid"));
        control->PushControls();
        control->PushControls();
        testsupport::saveRecord(*control);
        return control->HostHandle();
    };

    aux(args({Variant(std::int16_t(3)), Variant(host)}));
    EXPECT_EQ(control->HostCallback(), host);
    EXPECT_EQ(exercise(), 4242) << "the host's window stands for the control";
    for (const char *name : {"OnViewChanged", "OnPullData", "OnPushData", "Handle"})
        EXPECT_TRUE(host->calls.contains(QString::fromLatin1(name))) << name;

    // An empty object reference is still an object, and it removes the callback. The number 5
    // further down is not one and is ignored.
    aux(args({Variant(std::int16_t(3)), Variant(nullptr)}));
    EXPECT_FALSE(control->HostCallback());
    // Without a callback the control answers with its own window, and the empty list below shows
    // that the removed host is not asked even for its handle.
    EXPECT_EQ(exercise(), rok2::hwndOf(control.get()));
    EXPECT_TRUE(host->calls.isEmpty()) << host->calls.join(u',').toStdString();

    // A value that is no object leaves the callback as it is.
    aux(args({Variant(std::int16_t(3)), Variant(host)}));
    aux(args({Variant(std::int16_t(3)), Variant(std::int32_t(5))}));
    EXPECT_EQ(control->HostCallback(), host);

    // A callback without "Handle" leaves the control its own window.
    aux(args({Variant(std::int16_t(3)), Variant(std::make_shared<MuteCallback>())}));
    // The control asks for a member that is not there. That failure is its own affair: the
    // caller's error number must stay at 77.
    vb::Err().setNumber(77);
    EXPECT_EQ(control->HostHandle(), rok2::hwndOf(control.get()));
    EXPECT_EQ(vb::Err().Number(), 77);
    vb::Err().Clear();
}

TEST_F(Designer, EachNewColumnIsAppended) {
    const std::int32_t before = control->Columns()->Count();
    const Variant first = aux(args({Variant(std::int16_t(4))}));
    // The service number is accepted as a 16-bit or a 32-bit integer.
    const Variant second = aux(args({Variant(std::int32_t(4))}));
    // The call returns the new column itself, so the host can go on to set it up; below, the same
    // object is found in the collection.
    auto one = first.objectAs<Column>();
    auto two = second.objectAs<Column>();
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    EXPECT_EQ(control->Columns()->Count(), before + 2);
    // The columns that opening the table had made are counted as well, not only the two added
    // here.
    EXPECT_EQ(control->DesignedColumns(), before + 2);
    // Positions start at 1, so the first new column stands at before + 1.
    EXPECT_EQ(control->Columns()->Item(before + 1), one);
    EXPECT_EQ(control->Columns()->Item(before + 2), two);
}

TEST_F(Designer, TheSizeGripServiceStoresModeAndWindow) {
    // The steps build on each other. An argument that is missing or is no number leaves its stored
    // value alone, while the other one is still taken: "x" with 78 keeps mode 1 and changes the
    // window, and 0 with "y" does the reverse.
    const struct {
        Variant v;
        std::int32_t mode, window;
    } steps[] = {
        {args({Variant(std::int16_t(5)), Variant(std::int32_t(2)), Variant(std::int32_t(77))}), 2,
         77},
        {args({Variant(std::int16_t(5)), Variant(std::int32_t(1))}), 1, 77}, // keeps the window
        {args({Variant(std::int16_t(5)), Variant("x"), Variant(std::int32_t(78))}), 1, 78},
        {args({Variant(std::int16_t(5)), Variant(std::int32_t(0)), Variant("y")}), 0, 78},
        {args({Variant(std::int16_t(5)), Variant(std::int16_t(2)), Variant(std::int32_t(0))}), 2,
         0}, // back to the parent form's window
    };
    for (const auto &s : steps) {
        EXPECT_TRUE(aux(s.v).isEmpty());
        EXPECT_EQ(control->GripMode(), s.mode);
        EXPECT_EQ(control->DesignerWindow(), s.window);
    }
}

TEST_F(Designer, TheSizeGripFollowsItsModeAndTheWatchedWindow) {
    // Mode 0 follows the control's AutoResize, 1 hides the grip and 2 shows it; an unknown mode
    // such as 7 hides it. The later cases pair each mode with the AutoResize value that would give
    // the opposite result in mode 0, so the mode alone must have decided.
    const struct {
        std::int32_t mode;
        std::int32_t autoResize;
        bool shown;
    } cases[] = {
        {0, Both, true},  // automatic: a control that sizes with its form
        {0, None, false}, // automatic, but the control keeps its size
        {1, Both, false}, {2, None, true}, {7, Both, false},
    };
    for (const auto &c : cases) {
        control->setAutoResize(c.autoResize);
        aux(args({Variant(std::int16_t(5)), Variant(c.mode)}));
        EXPECT_EQ(control->SizeGrip().isVisible(), c.shown) << c.mode << " " << c.autoResize;
        if (c.shown) {
            // At the toolbar's right end, bottom-aligned with it.
            const QRect grip = control->SizeGrip().geometry();
            // QRect counts its right and bottom edges as the last pixel inside, hence the width
            // and the height less 1.
            EXPECT_EQ(grip.right(), control->ToolBar().width() - 1);
            EXPECT_EQ(grip.bottom(), control->ToolBar().height() - 1);
        }
    }
    // A maximised window cannot be sized by a grip.
    QWidget designer;
    designer.showMaximized();
    // Mode 2 would show the grip, so it is the state of the watched window that hides it.
    aux(args(
        {Variant(std::int16_t(5)), Variant(std::int32_t(2)), Variant(rok2::hwndOf(&designer))}));
    EXPECT_FALSE(control->SizeGrip().isVisible());
    designer.showNormal();
    // No window is passed, so the one stored before is kept, and the call looks at its state
    // again.
    aux(args({Variant(std::int16_t(5)), Variant(std::int32_t(2))}));
    EXPECT_TRUE(control->SizeGrip().isVisible()) << "the same window, no longer maximised";
}

TEST_F(Designer, TheFormAreaInPixels) {
    auto *mark = control->findChild<QWidget *>(QStringLiteral("cmdRsMark"));
    ASSERT_TRUE(mark);
    // At 15 twips a pixel: left 30 twips, top 45, width 240 and height 300.
    mark->setGeometry(2, 3, 16, 20);
    // Measured and not written as a number, because the width of a scroll bar depends on the
    // style.
    const int barWidth = control->RecordScrollBar().width();
    const Variant area = aux(args({Variant(std::int16_t(6))}));
    ASSERT_TRUE(area.isArray());
    // The host gets an array typed as Single, not an array of Variants.
    EXPECT_EQ(area.varType(), vb::vbArray | vb::vbSingle);
    EXPECT_EQ(area.lBound(), 0);
    EXPECT_EQ(area.uBound(), 3);
    // The area starts where the mark ends: left 2 plus width 16 gives 18. Top and height, 3 and
    // 20, are those of the mark.
    EXPECT_EQ(area.at(0), Variant(18.0f));
    EXPECT_EQ(area.at(1), Variant(3.0f));
    // The control is 600 wide; the mark, the scroll bar and 2 more pixels are taken off. With a
    // bar 17 wide that leaves 565.
    EXPECT_EQ(area.at(2), Variant(float(600 - 16 - barWidth - 2)));
    EXPECT_EQ(area.at(3), Variant(20.0f));
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(area.at(i).varType(), vb::vbSingle);
}

TEST_F(Designer, TheControlsWindows) {
    EXPECT_EQ(aux(args({Variant(std::int16_t(7))})), Variant(rok2::hwndOf(control.get())));
    EXPECT_EQ(aux(args({Variant(std::int16_t(8))})), Variant(std::int32_t(0)))
        << "the toolbar hosts no native toolbar window";

    QWidget &toolbar = control->ToolBar();
    // A child of another class comes first, so a search that took the first native child without
    // comparing its class would be caught.
    rok2::NativeWindowFactory::create(0, QStringLiteral("Button"), QString(), rok2::WS_CHILD,
                                      QRect(0, 0, 10, 10), &toolbar);
    EXPECT_EQ(aux(args({Variant(std::int16_t(8))})), Variant(std::int32_t(0)))
        << "a window of another class is not the toolbar";
    QWidget *native =
        rok2::NativeWindowFactory::create(0, QStringLiteral("ToolbarWindow32"), QString(),
                                          rok2::WS_CHILD, QRect(0, 0, 10, 10), &toolbar);
    ASSERT_TRUE(native);
    // The toolbar window is found although it is the second child.
    EXPECT_EQ(aux(args({Variant(std::int16_t(8))})), Variant(rok2::hwndOf(native)));
}

TEST_F(Designer, TheKeyServiceWorksLikeAKeyPress) {
    QStringList events;
    control->BeforeRequery.connect([&](bool &) { events << "BeforeRequery"; });
    control->AfterRequery.connect([&](bool &) { events << "AfterRequery"; });
    // Both events are due by the time the call returns, as the lists are compared without waiting.
    const QStringList requery{"BeforeRequery", "AfterRequery"};

    // Key code 116 is F5, and the 0 after it means that no Shift, Ctrl or Alt is held.
    EXPECT_TRUE(
        aux(args({Variant(std::int16_t(9)), Variant(std::int32_t(116)), Variant(std::int16_t(0))}))
            .isEmpty());
    EXPECT_EQ(events, requery) << "F5";

    events.clear();
    control->setFocus();
    // A real key press must give the same events as the service did, which is why the list was
    // cleared before it.
    QTest::keyClick(control.get(), Qt::Key_F5);
    EXPECT_EQ(events, requery) << "a real F5";

    events.clear();
    // All three calls are made before the one check, and none of them may start a requery. A
    // missing shift state is not taken as 0.
    aux(args({Variant(std::int16_t(9)), Variant(std::int32_t(116)), Variant(std::int16_t(1))}));
    aux(args({Variant(std::int16_t(9)), Variant(std::int32_t(116))}));
    aux(args({Variant(std::int16_t(9)), Variant("F5"), Variant(std::int16_t(0))}));
    EXPECT_TRUE(events.isEmpty()) << "Shift+F5, a missing shift state, a key that is no number";
}
