/*
 * Checks how the grid turns rows, columns and widths into places on screen and back. Sizes set in
 * twips are compared with pixel rectangles through the factor 15, which holds at 96 dots per inch.
 * Other tests follow the link between cell, top row and scroll bar, and hit testing in a scrolled
 * grid.
 */
#include "gridtesting.h"

#include "platform/forms/twips.h"

#include <QScrollBar>

#include <gtest/gtest.h>

using namespace forms;

TEST(Twips, FollowTheLogicalResolution) {
    const struct {
        double dpi;
        double perPixel;
        int pixelsOf1500;
    } cases[] = {{96, 15, 100}, {120, 12, 125}, {144, 10, 150}};
    for (const auto &c : cases) {
        // An inch has 1440 twips, so 120 dots per inch give 12 twips per pixel and 1500 twips make
        // 125 pixels.
        setLogicalDpiOverride(c.dpi, c.dpi);
        EXPECT_DOUBLE_EQ(twipsPerPixelX(), c.perPixel) << c.dpi;
        EXPECT_DOUBLE_EQ(twipsPerPixelY(), c.perPixel) << c.dpi;
        EXPECT_EQ(twipsToPixelsX(1500), c.pixelsOf1500) << c.dpi;
        EXPECT_DOUBLE_EQ(pixelsToTwipsY(2), 2 * c.perPixel) << c.dpi;
    }
    // Zero drops the override, so the screen's own resolution counts again for whatever runs next.
    setLogicalDpiOverride(0, 0);
    EXPECT_DOUBLE_EQ(twipsPerPixelX(), 15) << "the test screen has 96 dots per inch";
}

TEST(GridGeometry, CellPlaceAndSizeAreTwipsFromTheGridsCorner) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.setColWidth(0, 300);
    grid.setColWidth(1, 1500);
    grid.setColWidth(2, 900);
    grid.setRowHeight(-1, 240);
    grid.setRow(2);
    grid.setCol(2);
    const int frame = grid.viewport()->x();
    // Columns 0 and 1 lie to the left: 300 and 1500 twips are 20 and 100 pixels.
    EXPECT_EQ(grid.CellLeft(), (frame + 20 + 100) * 15);
    EXPECT_EQ(grid.CellTop(), (grid.viewport()->y() + 16 + 16) * 15);
    EXPECT_EQ(grid.CellWidth(), 900 - 15) << "without the grid line";
    EXPECT_EQ(grid.CellHeight(), 240 - 15);
    grid.setGridLines(flexGridNone);
    EXPECT_EQ(grid.CellWidth(), 900);
}

TEST(GridGeometry, ReadingTheCellsPlaceScrollsItIntoView) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.setRow(19);
    grid.setCol(4);
    EXPECT_FALSE(grid.RowIsVisible(19));
    int scrolls = 0;
    grid.Scroll.connect([&] { ++scrolls; });
    // Reading the property scrolls the grid, so the rectangle it is compared with must be fetched
    // afterwards.
    const int top = grid.CellTop();
    EXPECT_EQ(scrolls, 1);
    EXPECT_TRUE(grid.RowIsVisible(19));
    EXPECT_TRUE(grid.ColIsVisible(4));
    EXPECT_EQ(top, (grid.viewport()->y() + grid.cellRect(19, 4).top()) * 15);
    grid.CellLeft();
    EXPECT_EQ(scrolls, 1) << "already in view";
}

TEST(GridGeometry, TopRowStopsWhereTheLastRowIsInView) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.setTopRow(19);
    EXPECT_LT(grid.TopRow(), 19);
    EXPECT_TRUE(grid.RowIsVisible(19));
    EXPECT_FALSE(grid.RowIsVisible(grid.TopRow() - 1));
    const int rows = grid.Rows();
    // The bar counts from the first row that scrolls, so its value is the top row less the fixed
    // rows.
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), grid.TopRow() - grid.FixedRows());
    grid.verticalScrollBar()->setValue(0);
    EXPECT_EQ(grid.TopRow(), 1) << "the scroll bar moves the rows";
    EXPECT_EQ(grid.Rows(), rows);
}

TEST(GridGeometry, HitTestingFindsTheCellUnderAPoint) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.setTopRow(4);
    grid.setLeftCol(2);
    const QRect heading = grid.cellRect(0, 0);
    EXPECT_EQ(grid.rowAt(heading.center().y()), 0);
    EXPECT_EQ(grid.colAt(heading.center().x()), 0);
    const QRect cell = grid.cellRect(5, 3);
    EXPECT_EQ(grid.rowAt(cell.top()), 5);
    EXPECT_EQ(grid.rowAt(cell.bottom()), 5);
    EXPECT_EQ(grid.colAt(cell.left()), 3);
    // The pixel just past the headings belongs to the first scrolled cell, here 4,2.
    EXPECT_EQ(grid.rowAt(heading.bottom() + 1), 4);
    EXPECT_EQ(grid.colAt(heading.right() + 1), 2);
    EXPECT_EQ(grid.rowAt(-1), -1);
}
