/*
 * Checks how a FlexGrid keeps its rows, columns, cells and cursor when they are added, removed,
 * resized, filled or addressed wrongly. Some tests start from gridtesting::setUp, where a cell's
 * text is its row and column joined by a dot, so 2.3 stands in row 2, column 3. Calls that must be
 * refused go through errorOf, which gives the number of the raised error for comparison. The steps
 * inside a test build on each other, since the size and cursor left by one call decide what the
 * next one sees.
 */
#include "gridtesting.h"

#include "platform/vb/err.h"

#include <gtest/gtest.h>

using namespace forms;

namespace {

// Reads a column from top to bottom, headings included, so one comparison checks the number of
// rows as well as their order.
QStringList column(const FlexGrid &grid, int col) {
    QStringList texts;
    for (int r = 0; r < grid.Rows(); ++r)
        texts << grid.TextMatrix(r, col);
    return texts;
}

} // namespace

TEST(GridStructure, StartsWithOneHeadingRowAndColumnAroundOneCell) {
    FlexGrid grid;
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Cols(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_EQ(grid.LeftCol(), 1);
    EXPECT_EQ(grid.ColWidth(0), 960);
    EXPECT_EQ(grid.TextMatrix(1, 1), QString());
}

TEST(GridStructure, AddItemSplitsAtTabsAndInsertsWhereAsked) {
    FlexGrid grid;
    grid.setCols(3);
    // Leaves the heading row alone, so the first AddItem lands in row 1.
    grid.setRows(1);
    grid.AddItem(QStringLiteral("*1\tAlice\tParis"));
    grid.AddItem(QStringLiteral("\tBob"));
    // The index is the place the new row takes: Bob moves from row 2 to row 3. The fourth field
    // has no column to go to, as there are three, and is dropped without an error.
    grid.AddItem(QStringLiteral("x\tCarol\tRome\tbeyond the last column"), 2);
    // An empty item still makes a row. Inserted at 1, it pushes Alice to 2, Carol to 3 and Bob to
    // 4.
    grid.AddItem(QString(), 1);
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(column(grid, 1), (QStringList{"", "", "Alice", "Carol", "Bob"}));
    EXPECT_EQ(column(grid, 2), (QStringList{"", "", "Paris", "Rome", ""}));
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("*1"));
    // The five rows are numbered 0 to 4, so an insertion at 6 would leave a gap.
    EXPECT_EQ(errorOf([&] { grid.AddItem(QStringLiteral("x"), 6); }), 30009);
}

TEST(GridStructure, RemoveItemKeepsTheHeadingsAndTheLastRow) {
    FlexGrid grid;
    grid.setRows(4);
    for (int r = 0; r < 4; ++r)
        grid.setTextMatrix(r, 1, QString::number(r));
    // The cursor stands on the last row, so removing a row above it leaves index 3 outside the
    // grid; with three rows left it has to become 2.
    grid.setRow(3);
    grid.RemoveItem(2);
    EXPECT_EQ(column(grid, 1), (QStringList{"0", "1", "3"}));
    EXPECT_EQ(grid.Row(), 2) << "the cursor stays inside the grid";
    EXPECT_EQ(errorOf([&] { grid.RemoveItem(0); }), 30009) << "a heading";
    EXPECT_EQ(errorOf([&] { grid.RemoveItem(3); }), 30009);
    grid.RemoveItem(1);
    // Row 1 exists here, so the refusal has its own number, 30015, and not the 30009 of a bad row
    // index.
    EXPECT_EQ(errorOf([&] { grid.RemoveItem(1); }), 30015) << "the last row that is not fixed";
    EXPECT_EQ(column(grid, 1), (QStringList{"0", "3"}));
}

TEST(GridStructure, IndexesOutsideTheGridRaise) {
    // The calls share one grid of two by two, so 2 is the first index past either edge. A bad row
    // gives 30009, a bad column 30010, and a value that a property cannot take gives 380.
    FlexGrid grid;
    const struct {
        const char *what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"row below", [&] { grid.TextMatrix(-1, 0); }, 30009},
        {"row beyond", [&] { grid.setTextMatrix(2, 0, QString()); }, 30009},
        {"col beyond", [&] { grid.TextMatrix(0, 2); }, 30010},
        {"Row", [&] { grid.setRow(2); }, 30009},
        {"Col", [&] { grid.setCol(-1); }, 30010},
        {"ColWidth", [&] { grid.ColWidth(5); }, 30010},
        {"RowHeight", [&] { grid.setRowHeight(7, 300); }, 30009},
        {"negative Rows", [&] { grid.setRows(-1); }, 380},
        {"FixedRows above Rows", [&] { grid.setFixedRows(3); }, 380},
        {"FillStyle", [&] { grid.setFillStyle(2); }, 380},
        {"ColAlignment", [&] { grid.setColAlignment(1, 10); }, 380},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(c.call), c.error) << c.what;
}

TEST(GridStructure, ShrinkingDropsCellsAndKeepsTheCursorInside) {
    FlexGrid grid;
    gridtesting::setUp(grid, 10, 5);
    grid.setRow(8);
    grid.setCol(4);
    grid.setCols(3);
    grid.setRows(6);
    // Six rows leave 5 as the highest index and three columns leave 2, so the cursor goes from 8,4
    // to 5,2.
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.Col(), 2);
    // Growing back to the old size shows that the cut cells lost their text and were not merely
    // out of reach, while 2.2, which stayed inside throughout, keeps its own.
    grid.setCols(5);
    grid.setRows(10);
    EXPECT_EQ(grid.TextMatrix(2, 4), QString()) << "a dropped column comes back empty";
    EXPECT_EQ(grid.TextMatrix(8, 1), QString());
    EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("2.2"));

    // A single row is still enough for the one heading row, which leaves the cursor no place but
    // row 0. With no rows at all the fixed count has to drop too.
    grid.setRows(1);
    EXPECT_EQ(grid.FixedRows(), 1) << "rows may all be headings";
    EXPECT_EQ(grid.Row(), 0);
    grid.setRows(0);
    EXPECT_EQ(grid.FixedRows(), 0);
}

TEST(GridStructure, FixedRowsAndColsMoveTheCursorOffTheHeadings) {
    FlexGrid grid;
    gridtesting::setUp(grid, 10, 5);
    grid.setFixedRows(2);
    grid.setFixedCols(2);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.TopRow(), 2);
    EXPECT_EQ(grid.LeftCol(), 2);
    // Giving up the heading columns does not pull the cursor back; it only makes column 0 a place
    // the view can be scrolled to.
    grid.setFixedCols(0);
    EXPECT_EQ(grid.Col(), 2);
    grid.setLeftCol(0);
    EXPECT_EQ(grid.LeftCol(), 0);
}

TEST(GridStructure, TextAndFormattingGoToTheCellOrTheWholeSelection) {
    FlexGrid grid;
    gridtesting::setUp(grid, 6, 4);
    grid.setRow(1);
    grid.setCol(1);
    // Together with the cursor at 1,1 this selects rows 1 to 2 and columns 1 to 3, six cells.
    grid.setRowSel(2);
    grid.setColSel(3);
    // Until the fill style is changed, text and formatting reach the cursor's cell only, so 2,3 at
    // the far corner keeps its text.
    grid.setText(QStringLiteral("single"));
    grid.setCellFontBold(true);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("single"));
    EXPECT_EQ(grid.TextMatrix(2, 3), QStringLiteral("2.3"));

    grid.setFillStyle(flexFillRepeat);
    grid.setText(QStringLiteral("all"));
    grid.setCellBackColor(255);
    grid.setCellFontStrikeThrough(true);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(grid.TextMatrix(r, c), QStringLiteral("all")) << r << "," << c;
    EXPECT_EQ(grid.TextMatrix(3, 1), QStringLiteral("3.1"));

    // The Cell properties are read at the cursor, so it moves to the far corner of the old
    // selection to see what arrived there.
    grid.setRow(2);
    grid.setCol(3);
    EXPECT_EQ(grid.CellBackColor(), 255);
    EXPECT_TRUE(grid.CellFontStrikeThrough());
    EXPECT_FALSE(grid.CellFontBold()) << "bold went to the first cell only";
    grid.setRow(3);
    EXPECT_EQ(grid.CellBackColor(), 0) << "0: the grid's own colour";
    EXPECT_EQ(grid.CellAlignment(), flexAlignGeneral) << "the column's when the cell has none";

    grid.Clear();
    grid.setRow(2);
    EXPECT_EQ(grid.Text(), QString());
    EXPECT_EQ(grid.CellBackColor(), 0);
    EXPECT_FALSE(grid.CellFontStrikeThrough());
    EXPECT_EQ(grid.Rows(), 6) << "clearing keeps the structure";
}

TEST(GridStructure, PicturesAreKeptByIdentity) {
    FlexGrid grid;
    QPixmap pixmap(11, 11);
    pixmap.fill(Qt::black);
    // Both pictures come from the same pixmap and look alike. Comparing shared pointers compares
    // the objects they point to by address, so the grid must hand back the very object it was
    // given, not a copy.
    auto checked = std::make_shared<StdPicture>(pixmap);
    auto unchecked = std::make_shared<StdPicture>(pixmap);
    grid.setCellPictureAlignment(flexAlignCenterCenter);
    grid.setCellPicture(checked);
    EXPECT_EQ(grid.CellPicture(), checked);
    EXPECT_NE(grid.CellPicture(), unchecked);
    EXPECT_EQ(grid.CellPictureAlignment(), flexAlignCenterCenter);
    grid.setCellPicture(nullptr);
    EXPECT_EQ(grid.CellPicture(), nullptr);
}

TEST(GridStructure, RowAndColumnSettings) {
    FlexGrid grid;
    grid.setCols(4);
    // As a column, -1 sets the columns together; as a width, further down, it brings back the
    // default of 960 and not the 600 set here.
    grid.setColWidth(-1, 600);
    grid.setColWidth(2, 0);
    EXPECT_EQ(grid.ColWidth(0), 600);
    EXPECT_EQ(grid.ColWidth(2), 0);
    grid.setColWidth(3, -1);
    EXPECT_EQ(grid.ColWidth(3), 960) << "-1 gives the default back";
    grid.setRowHeight(1, 450);
    EXPECT_EQ(grid.RowHeight(1), 450);
    grid.setColAlignment(2, flexAlignRightTop);
    EXPECT_EQ(grid.ColAlignment(2), flexAlignRightTop);
    EXPECT_EQ(grid.FixedAlignment(2), flexAlignRightTop) << "headings follow until set";
    grid.setFixedAlignment(2, flexAlignCenterCenter);
    EXPECT_EQ(grid.FixedAlignment(2), flexAlignCenterCenter);
    grid.setRowData(1, 42);
    grid.setColData(3, -7);
    EXPECT_EQ(grid.RowData(1), 42);
    EXPECT_EQ(grid.ColData(3), -7);
}

TEST(GridStructure, ManyRowsCostOnlyWhatIsWritten) {
    FlexGrid grid;
    gridtesting::setUp(grid, 2, 4);
    // The last of 200001 rows has index 200000. Removing row 100000 later moves its text up to
    // 199999.
    grid.setRows(200001);
    grid.setTextMatrix(200000, 3, QStringLiteral("last"));
    grid.setTopRow(199990);
    EXPECT_EQ(grid.TextMatrix(200000, 3), QStringLiteral("last"));
    EXPECT_TRUE(grid.RowIsVisible(200000));
    EXPECT_EQ(grid.TextMatrix(100000, 3), QString());
    grid.RemoveItem(100000);
    EXPECT_EQ(grid.TextMatrix(199999, 3), QStringLiteral("last"));
}
