/*
 * Checks that a grid can be driven by member name through callByName, that failures surface as
 * numbered errors, and that shared handles and Qt parents agree on who deletes the widget. The
 * first test mixes calls by name with direct calls on the same grid, so both views must show the
 * same state.
 */
#include "gridtesting.h"

#include "platform/com/dispatch.h"
#include "platform/vb/err.h"

#include <gtest/gtest.h>

using namespace forms;
using com::callByName;
using vb::Variant;

TEST(GridDispatch, LateBoundCallsReachTheMembers) {
    FlexGridPtr grid = FlexGrid::create();
    com::ObjectPtr object = grid;
    callByName(object, u"Cols", com::InvokePropertyPut, {Variant(4)});
    // Member names match without regard to case, and a 16-bit value is accepted as well as a
    // 32-bit one.
    callByName(object, u"rows", com::InvokePropertyPut, {Variant(std::int16_t(3))});
    callByName(object, u"TextMatrix", com::InvokePropertyPut,
               {Variant(0), Variant(2), Variant("Name")});
    callByName(object, u"ColWidth", com::InvokePropertyPut, {Variant(2), Variant(1200)});
    callByName(object, u"ColAlignment", com::InvokePropertyPut, {Variant(3), Variant(6)});
    // Tabs split the text into columns. The grid has 3 rows, so this becomes row 3; inserting
    // "first" at row 1 then pushes it to row 4 and makes 5 rows.
    callByName(object, u"AddItem", com::InvokeMethod, {Variant("a\tb\tc")});
    callByName(object, u"AddItem", com::InvokeMethod, {Variant("first"), Variant(1)});
    EXPECT_EQ(grid->Rows(), 5);
    EXPECT_EQ(grid->TextMatrix(0, 2), QStringLiteral("Name"));
    EXPECT_EQ(grid->TextMatrix(1, 0), QStringLiteral("first"));
    EXPECT_EQ(grid->TextMatrix(4, 2), QStringLiteral("c"));
    EXPECT_EQ(callByName(object, u"ColWidth", com::InvokePropertyGet, {Variant(2)}), Variant(1200));
    EXPECT_EQ(callByName(object, u"ColAlignment", com::InvokePropertyGet, {Variant(3)}),
              Variant(6));
    EXPECT_EQ(callByName(object, u"TextMatrix", com::InvokePropertyGet, {Variant(4), Variant(1)}),
              Variant("b"));

    int entered = 0;
    grid->EnterCell.connect([&] { ++entered; });
    // Moving the current cell by name raises EnterCell just once, and Text then reads row 4 in the
    // current column.
    callByName(object, u"Row", com::InvokePropertyPut, {Variant(4)});
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(callByName(object, u"Text", com::InvokePropertyGet), Variant("b"));
    callByName(object, u"CellBackColor", com::InvokePropertyPut, {Variant(255)});
    EXPECT_EQ(grid->CellBackColor(), 255);

    // Objects are assigned with PropertyPutRef. The getter must return the same object, and
    // assigning null must read back as Nothing.
    auto picture = std::make_shared<StdPicture>(QPixmap(4, 4));
    callByName(object, u"CellPicture", com::InvokePropertyPutRef, {Variant(picture)});
    EXPECT_EQ(callByName(object, u"CellPicture", com::InvokePropertyGet).object(), picture);
    callByName(object, u"CellPicture", com::InvokePropertyPutRef, {Variant(nullptr)});
    EXPECT_TRUE(callByName(object, u"CellPicture", com::InvokePropertyGet).isNothing());
}

TEST(GridDispatch, FailuresComeAsRunTimeErrors) {
    FlexGridPtr grid = FlexGrid::create();
    com::ObjectPtr object = grid;
    const struct {
        const char16_t *member;
        com::InvokeKind kind;
        com::Arguments args;
        int error;
    } cases[] = {
        {u"NoSuchMember", com::InvokeMethod, {}, 438},
        {u"MouseRow", com::InvokePropertyPut, {Variant(1)}, 438},
        {u"TextMatrix", com::InvokePropertyGet, {Variant(9), Variant(0)}, 30009},
        {u"TextMatrix", com::InvokePropertyGet, {Variant(0)}, 449},
        {u"Rows", com::InvokePropertyPut, {Variant("many")}, 13},
        {u"RemoveItem", com::InvokeMethod, {Variant(1)}, 30015},
        {u"CellPicture", com::InvokePropertyPutRef, {Variant("x")}, 13},
    };
    for (const auto &c : cases) {
        // Starts at 0 so that a call that raises nothing fails the comparison, since the expected
        // numbers are all nonzero.
        int error = 0;
        try {
            callByName(object, c.member, c.kind, c.args);
        } catch (const vb::VbError &e) {
            error = e.number();
        }
        EXPECT_EQ(error, c.error) << QString::fromUtf16(c.member).toStdString();
    }
}

TEST(GridDispatch, TheHandleLeavesAWidgetDeletedWithItsParentAlone) {
    auto parent = std::make_unique<QWidget>();
    FlexGridPtr grid = FlexGrid::create(parent.get());
    // QPointer becomes null when the widget is destroyed, so it shows the deletion without owning
    // anything.
    QPointer<FlexGrid> watch(grid.get());
    // Deletes the grid as a child while the handle still refers to it; releasing the handle
    // afterwards must do nothing more.
    parent.reset();
    EXPECT_TRUE(watch.isNull());
    grid.reset(); // must not delete twice

    auto parent2 = std::make_unique<QWidget>();
    FlexGridPtr grid2 = FlexGrid::create(parent2.get());
    QPointer<FlexGrid> watch2(grid2.get());
    // The reverse order: the handle goes first and deletes the grid, and Qt removes a destroyed
    // child from its parent, so parent2 does not delete it again.
    grid2.reset();
    EXPECT_TRUE(watch2.isNull()) << "the last handle deletes a live widget";
}
