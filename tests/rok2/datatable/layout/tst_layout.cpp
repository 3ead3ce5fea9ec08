/*
 * Checks how a data table is placed on its form and how it treats columns that are not bound to
 * any database. The fixture sites the table and keeps the extender, which holds its position and
 * size, so a test can move an edge from outside and see how the table responds.
 */
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace CorvaneVm2;

namespace {

class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 400); // 9000 x 6000 twips at 96 dpi
        extender = form->Controls().Site(control, QStringLiteral("dvw1"));
        extender->Move(300, 300, 6000, 3000);
        extender->setVisible(true);
    }
    double scaleWidth() { return form->ScaleWidth(); }
    double scaleHeight() { return form->ScaleHeight(); }

    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> control = forms::makeControl<dvw>();
    forms::ExtenderPtr extender;
};

} // namespace

TEST_F(Layout, RightAndBottomKeepTheDistancesToTheParentsEdges) {
    // With a form 9000 twips wide, Right starts at 9000 - 300 - 6000 = 2700. Setting it to 600
    // keeps the left edge and widens the table to 8100.
    EXPECT_FLOAT_EQ(control->Right(), float(scaleWidth() - 300 - 6000));
    EXPECT_FLOAT_EQ(control->Bottom(), float(scaleHeight() - 300 - 3000));
    control->setRight(600);
    EXPECT_DOUBLE_EQ(extender->Width(), scaleWidth() - 600 - 300);
    control->setBottom(900);
    EXPECT_DOUBLE_EQ(extender->Height(), scaleHeight() - 900 - 300);

    // From here Right is remembered, not worked out from the current width, and painting puts the
    // width back. Bottom is still computed, as only the horizontal direction is on.
    control->setAutoResize(Horizontal);
    extender->setWidth(1500); // other code moves the edge
    EXPECT_FLOAT_EQ(control->Right(), 600.0f) << "the stored distance";
    EXPECT_FLOAT_EQ(control->Bottom(), float(scaleHeight() - 300 - extender->Height()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    control->repaint();
    EXPECT_DOUBLE_EQ(extender->Width(), scaleWidth() - 600 - 300) << "the next paint restores it";

    // A distance as large as the form would leave a width of -300.
    EXPECT_EQ(errorOf([&] { control->setRight(float(scaleWidth())); }), 380)
        << "a negative width is refused";
}

TEST_F(Layout, SizeParentRemembersTheDesignSize) {
    control->setSizeParent(Vertical);
    EXPECT_EQ(control->SizeParent(), Vertical);
    const double width = form->Width(), height = form->Height();
    form->Move(0, 0, width + 1500, height + 1500);
    // Only the vertical direction was chosen, so the form keeps its 1500 extra twips of width.
    control->SizeParent(true);
    EXPECT_DOUBLE_EQ(form->Height(), height) << "the height comes back";
    EXPECT_DOUBLE_EQ(form->Width(), width + 1500) << "the width does not";
    control->setSizeParent(None);
    EXPECT_EQ(control->SizeParent(true), None);
}

TEST_F(Layout, ActiveColumnCellResizingAndHeldLeftColumn) {
    for (int i = 0; i < 4; ++i) {
        ColumnPtr c = std::make_shared<Column>();
        control->Columns()->Add(c, {}, QStringLiteral("c%1").arg(i));
    }
    // An index lowered by 10000 picks a column by its place in Columns: -9997 means item 3.
    control->SetActiveColumn(QString(), std::int16_t(3 - 10000));
    EXPECT_EQ(control->ActiveColumn(), control->Columns()->Item(3));
    // A name and an index together are refused, as is a null column below.
    EXPECT_EQ(errorOf([&] { control->SetActiveColumn(QStringLiteral("x"), 1); }), 5);
    EXPECT_EQ(errorOf([&] { control->setActiveColumn(nullptr); }), 91);
    control->setActiveColumn(control->Columns()->Item(2));
    EXPECT_EQ(control->ActiveColumn(), control->Columns()->Item(2));

    control->setAllowCellResizing(Both);
    EXPECT_EQ(control->GridControl().AllowUserResizing(), Both) << "at run time at once";

    forms::FlexGrid &grid = control->GridControl();
    grid.setCols(30);
    // Holds left column 1; the scroll to column 10 is undone when the hold ends.
    control->KeepLeftCol(true);
    grid.setLeftCol(10);
    control->KeepLeftCol(false);
    EXPECT_EQ(grid.LeftCol(), 1);
    EXPECT_FALSE(control->ColumnListCurrent());
}
