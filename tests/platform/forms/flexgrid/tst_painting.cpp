#include "gridtesting.h"

#include "platform/forms/olecolor.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace forms;

namespace {

// The grid as drawn, in viewport pixels.
QImage shot(FlexGrid &grid) {
    return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor at(const QImage &image, const QPoint &p) {
    return image.pixelColor(p);
}

QColor window(const FlexGrid &grid) {
    return fromOleColor(grid.BackColor(), grid.palette());
}

// The columns of a cell that hold ink (text), as a range; empty when none.
std::pair<int, int> inkColumns(const QImage &image, const QRect &cell, const QColor &back) {
    int first = -1, last = -1;
    for (int x = cell.left() + 1; x < cell.right(); ++x)
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            if (image.pixelColor(x, y) != back) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

TEST(GridPainting, ACellBackColourShowsAtItsCellOnly) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.Clear();
    grid.setRow(2);
    grid.setCol(3);
    grid.setCellBackColor(0x0000FF); // red, as 0x00BBGGRR
    grid.setRow(4);
    const QImage image = shot(grid);
    EXPECT_EQ(at(image, grid.cellRect(2, 3).center()), QColor(Qt::red));
    EXPECT_EQ(at(image, grid.cellRect(2, 2).center()), window(grid));
    EXPECT_EQ(at(image, grid.cellRect(3, 3).center()), window(grid));
    EXPECT_EQ(at(image, grid.cellRect(0, 3).center()),
              fromOleColor(grid.BackColorFixed(), grid.palette()))
        << "headings keep their own colour";
    EXPECT_EQ(at(image, grid.cellRect(2, 3).bottomRight()),
              fromOleColor(grid.GridColor(), grid.palette()))
        << "the grid line is the cell's last pixel";
}

TEST(GridPainting, RepeatFillColoursTheSelectionAndHighlightShowsIt) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.Clear();
    grid.setHighLight(flexHighlightNever);
    grid.setRow(1);
    grid.setCol(1);
    grid.setRowSel(3);
    grid.setColSel(2);
    grid.setFillStyle(flexFillRepeat);
    grid.setCellBackColor(0x00FF00);
    QImage image = shot(grid);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 2; ++c)
            EXPECT_EQ(at(image, grid.cellRect(r, c).center()), QColor(Qt::green)) << r << "," << c;
    EXPECT_EQ(at(image, grid.cellRect(4, 1).center()), window(grid));

    grid.setHighLight(flexHighlightAlways);
    grid.setBackColorSel(0xFF0000); // blue
    image = shot(grid);
    EXPECT_EQ(at(image, grid.cellRect(3, 2).center()), QColor(Qt::blue));
    EXPECT_EQ(at(image, grid.cellRect(1, 1).center()), QColor(Qt::green))
        << "the current cell itself is not highlighted";

    grid.setSelectionMode(flexSelectionByRow);
    image = shot(grid);
    EXPECT_EQ(at(image, grid.cellRect(2, 4).center()), QColor(Qt::blue)) << "whole rows";
}

TEST(GridPainting, ScrolledRowsAreDrawnBelowTheHeadings) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.Clear();
    grid.setRow(6);
    grid.setCellBackColor(0x00FFFF); // yellow
    grid.setRow(1);
    grid.setTopRow(6);
    EXPECT_TRUE(grid.cellRect(1, 1).isNull()) << "scrolled out of view";
    EXPECT_EQ(grid.cellRect(6, 1).top(), grid.cellRect(0, 1).bottom() + 1);
    const QImage image = shot(grid);
    EXPECT_EQ(at(image, grid.cellRect(6, 1).center()), QColor(Qt::yellow));
    EXPECT_TRUE(grid.cellRect(5, 1).isNull());
}

struct AlignCase {
    const char *name;
    int alignment;
    bool inLeftHalf, inRightHalf;
};

void PrintTo(const AlignCase &c, std::ostream *os) {
    *os << c.name;
}

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, PutsTheTextWhereTheColumnSays) {
    const AlignCase &c = GetParam();
    FlexGrid grid;
    gridtesting::setUp(grid, 3, 3);
    grid.Clear();
    grid.setColWidth(1, 3000);
    grid.setColAlignment(1, c.alignment);
    grid.setTextMatrix(2, 1, QStringLiteral("Wm"));
    grid.setTextMatrix(2, 2, QStringLiteral("12"));
    const QImage image = shot(grid);
    const QRect cell = grid.cellRect(2, 1);
    const auto [first, last] = inkColumns(image, cell, window(grid));
    ASSERT_GE(first, 0) << "the text is drawn";
    EXPECT_EQ(first < cell.center().x(), c.inLeftHalf);
    EXPECT_EQ(last > cell.center().x(), c.inRightHalf);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextAlignment,
                         ::testing::Values(AlignCase{"Left", flexAlignLeftCenter, true, false},
                                           AlignCase{"Right", flexAlignRightTop, false, true},
                                           AlignCase{"Centre", flexAlignCenterCenter, true, true},
                                           AlignCase{"GeneralText", flexAlignGeneral, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GridPainting, GeneralAlignmentPutsNumbersRight) {
    FlexGrid grid;
    gridtesting::setUp(grid, 3, 3);
    grid.Clear();
    grid.setColWidth(2, 3000);
    grid.setTextMatrix(2, 2, QStringLiteral("12"));
    const QImage image = shot(grid);
    const QRect cell = grid.cellRect(2, 2);
    EXPECT_GT(inkColumns(image, cell, window(grid)).first, cell.center().x());
}

TEST(GridPainting, ACellPictureIsCentredWhenAsked) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.Clear();
    QPixmap pixmap(6, 6);
    pixmap.fill(Qt::magenta);
    grid.setRow(2);
    grid.setCol(2);
    grid.setCellPictureAlignment(flexAlignCenterCenter);
    grid.setCellPicture(std::make_shared<StdPicture>(pixmap));
    grid.setRow(3);
    const QImage image = shot(grid);
    const QRect cell = grid.cellRect(2, 2).adjusted(0, 0, -1, -1);
    EXPECT_EQ(at(image, cell.center()), QColor(Qt::magenta));
    EXPECT_EQ(at(image, cell.topLeft() + QPoint(1, 1)), window(grid));
    EXPECT_EQ(at(image, cell.center() + QPoint(6, 0)), window(grid));
}

TEST(GridPainting, EqualCellsOfAMergingColumnJoin) {
    FlexGrid grid;
    gridtesting::setUp(grid, 6, 3);
    grid.Clear();
    for (int r = 1; r <= 4; ++r)
        grid.setTextMatrix(r, 1, r <= 3 ? QStringLiteral("A") : QStringLiteral("B"));
    grid.setTextMatrix(1, 2, QStringLiteral("x"));
    grid.setTextMatrix(2, 2, QStringLiteral("x"));
    grid.setMergeCells(flexMergeRestrictRows);
    grid.setMergeCol(1, true);
    grid.setMergeCol(2, true);
    grid.setRow(5);
    const QImage image = shot(grid);
    const QColor line = fromOleColor(grid.GridColor(), grid.palette());
    auto lineBelow = [&](int row, int col) {
        const QRect r = grid.cellRect(row, col);
        return at(image, QPoint(r.left() + 3, r.bottom())) == line;
    };
    EXPECT_FALSE(lineBelow(1, 1));
    EXPECT_FALSE(lineBelow(2, 1));
    EXPECT_TRUE(lineBelow(3, 1)) << "A ends where B begins";
    EXPECT_FALSE(lineBelow(1, 2)) << "x joins under a joined A";
    grid.setMergeCells(flexMergeNever);
    const QImage plain = shot(grid);
    const QRect r = grid.cellRect(1, 1);
    EXPECT_EQ(at(plain, QPoint(r.left() + 3, r.bottom())), line);
}

TEST(GridPainting, FocusRectFollowsTheCurrentCellWhenFocused) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.Clear();
    grid.setFocusRect(flexFocusHeavy);
    grid.setRow(2);
    grid.setCol(2);
    grid.activateWindow();
    grid.setFocus();
    ASSERT_TRUE(grid.hasFocus());
    const QImage image = shot(grid);
    const QRect cell = grid.cellRect(2, 2);
    EXPECT_NE(at(image, cell.topLeft() + QPoint(1, 1)), window(grid)) << "heavy frame";
    EXPECT_EQ(at(image, cell.center()), window(grid));
    grid.setFocusRect(flexFocusNone);
    EXPECT_EQ(at(shot(grid), cell.topLeft() + QPoint(1, 1)), window(grid));
}

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

TEST(GridPainting, NothingIsPaintedWhileRedrawIsOff) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    QCoreApplication::processEvents();
    PaintCounter counter;
    grid.viewport()->installEventFilter(&counter);
    grid.setRedraw(false);
    for (int r = 1; r < 10; ++r)
        grid.setTextMatrix(r, 1, QStringLiteral("changed"));
    grid.setRow(5);
    grid.setCellBackColor(255);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    grid.setRedraw(true);
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
}

namespace {

// A grid with text in every alignment, plain and styled fonts, numbers,
// text wider than its cell and text with a line break, so that one picture
// shows each way a cell's text can be laid out.
void fillVariedGrid(FlexGrid &grid) {
    grid.resize(560, 260);
    grid.setRows(12);
    grid.setCols(6);
    grid.setColWidth(2, 600);
    grid.setColWidth(3, 1800);
    grid.setRowHeight(-1, 400);
    const QString texts[] = {QStringLiteral("Wm"),
                             QStringLiteral("12.5"),
                             QStringLiteral("a text wider than its cell"),
                             QStringLiteral("Zoë – ñ"),
                             QStringLiteral("two\nlines"),
                             QStringLiteral(" -3 ")};
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            grid.setTextMatrix(r, c, texts[(r + c) % 6]);
    for (int c = 1; c < grid.Cols(); ++c)
        grid.setColAlignment(c, (c * 2) % 10);
    for (int r = 1; r < grid.Rows(); ++r) {
        grid.setRow(r);
        grid.setCol(r % 5 + 1);
        grid.setCellAlignment(r % 9);
        grid.setCellFontBold(r % 2 == 0);
        grid.setCellFontItalic(r % 3 == 0);
        grid.setCellFontUnderline(r % 4 == 0);
    }
    grid.setRow(1);
    grid.setCol(1);
    // Two grids are shown side by side: keep focus out of the picture.
    grid.setHighLight(flexHighlightAlways);
    grid.setFocusRect(flexFocusNone);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
}

} // namespace

// The grid keeps its text laid out between paints; what it draws must stay
// what a plain text draw of each cell shows, also after the text, a column
// width or the font changed.
TEST(GridPainting, CachedTextLooksLikeAFreshDraw) {
    FlexGrid grid;
    fillVariedGrid(grid);
    const QImage first = shot(grid);

    FlexGrid fresh;
    fillVariedGrid(fresh);
    EXPECT_EQ(shot(grid), first) << "a second paint draws the same";
    EXPECT_EQ(shot(fresh), first);

    grid.setTextMatrix(3, 3, QStringLiteral("changed"));
    grid.setColWidth(4, 900);
    QFont font = grid.font();
    font.setPointSize(font.pointSize() + 2);
    grid.setFont(font);
    const QImage changed = shot(grid);
    EXPECT_NE(changed, first);
    fresh.setColWidth(4, 900);
    fresh.setFont(font);
    fresh.setTextMatrix(3, 3, QStringLiteral("changed"));
    EXPECT_EQ(shot(fresh), changed);
}

// Cells of equal text share their shaping, per font: values moved between
// cells, a cell turned bold after it was drawn, and texts that come back
// paint exactly as in a grid that was given them at once.
TEST(GridPainting, ValuesMovedBetweenCellsPaintAsInAFreshGrid) {
    FlexGrid grid;
    fillVariedGrid(grid);
    (void)shot(grid);
    // Rows 2 and 7 go bold where they were plain, and plain where bold.
    const auto toggleBold = [](FlexGrid &g) {
        for (const int r : {2, 7}) {
            g.setRow(r);
            g.setCol(3);
            g.setCellFontBold(!g.CellFontBold());
        }
        g.setRow(1);
        g.setCol(1);
    };
    // Every row's texts move one column to the right, and the bold cells turn.
    const auto move = [&](FlexGrid &g) {
        for (int r = 1; r < g.Rows(); ++r) {
            const QString last = g.TextMatrix(r, g.Cols() - 1);
            for (int c = g.Cols() - 1; c > 1; --c)
                g.setTextMatrix(r, c, g.TextMatrix(r, c - 1));
            g.setTextMatrix(r, 1, last);
        }
        toggleBold(g);
    };
    move(grid);
    const QImage moved = shot(grid);

    FlexGrid fresh;
    fillVariedGrid(fresh);
    move(fresh);
    EXPECT_EQ(moved, shot(fresh));

    // Moved all the way round, the grid shows its first texts again.
    for (int i = 1; i < grid.Cols() - 1; ++i)
        move(grid);
    FlexGrid start;
    fillVariedGrid(start);
    for (int i = 0; i < grid.Cols() - 1; ++i)
        toggleBold(start);
    EXPECT_EQ(shot(grid), shot(start));
    EXPECT_NE(shot(grid), moved);
}

// Cells of alike colours next to each other and cells that differ: each
// shows its own background inside its own lines, headings their own lines,
// and the focus frame stays over the lines round it.
TEST(GridPainting, EveryCellShowsItsColourInsideItsLines) {
    FlexGrid grid;
    gridtesting::setUp(grid, 12, 5);
    grid.setGridColor(0x00FF00);      // green
    grid.setGridColorFixed(0xFF0000); // blue
    grid.setHighLight(flexHighlightNever);
    // A chequer in column 2, a run of red in column 3, plain elsewhere.
    auto colourOf = [](int row, int col) -> std::int32_t {
        if (col == 2 && row % 2 == 0)
            return 0x00FFFF; // yellow
        if (col == 3 && row >= 3 && row <= 6)
            return 0x0000FF; // red
        return 0;
    };
    for (int r = 1; r < grid.Rows(); ++r)
        for (int c = 1; c < grid.Cols(); ++c)
            if (const std::int32_t colour = colourOf(r, c)) {
                grid.setRow(r);
                grid.setCol(c);
                grid.setCellBackColor(colour);
            }
    grid.setFocusRect(flexFocusHeavy);
    grid.activateWindow();
    // The user clicks a red cell: the frame goes round it.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(4, 3).center());
    ASSERT_TRUE(grid.hasFocus());
    ASSERT_EQ(grid.Row(), 4);
    const QImage image = shot(grid);
    const QPalette &pal = grid.palette();
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c) {
            const QRect cell = grid.cellRect(r, c);
            if (cell.isNull() || cell.bottom() >= image.height() || cell.right() >= image.width())
                continue;
            const bool fixed = r == 0 || c == 0;
            const std::int32_t own = colourOf(r, c);
            const QColor back = fromOleColor(fixed ? grid.BackColorFixed()
                                             : own ? own
                                                   : grid.BackColor(),
                                             pal);
            const QColor line = fixed ? QColor(Qt::blue) : QColor(Qt::green);
            // Away from the text, which sits in the middle of the cell, and
            // from the focus frame.
            if (r != 4 || c != 3) {
                EXPECT_EQ(at(image, QPoint(cell.left() + 1, cell.bottom() - 1)), back)
                    << r << "," << c;
            }
            EXPECT_EQ(at(image, QPoint(cell.right(), cell.center().y())), line) << r << "," << c;
            EXPECT_EQ(at(image, QPoint(cell.center().x(), cell.bottom())), line) << r << "," << c;
            EXPECT_EQ(at(image, cell.bottomRight()), line) << r << "," << c;
        }
    const QRect current = grid.cellRect(4, 3);
    const QColor frame = fromOleColor(grid.ForeColor(), pal);
    EXPECT_EQ(at(image, current.topLeft() + QPoint(1, 1)), frame);
    EXPECT_EQ(at(image, current.bottomRight() - QPoint(2, 2)), frame);
    EXPECT_EQ(at(image, QPoint(current.center().x(), current.top() + 4)), QColor(Qt::red));
}

// Rows are as high as the grid's font makes them, when the font is set
// before the grid is shown or changed while it shows.
TEST(GridPainting, RowsFollowTheFontAsItChanges) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    const int before = grid.cellRect(1, 1).height();
    int shown = 0;
    for (int r = 1; r < grid.Rows(); ++r)
        shown += grid.RowIsVisible(r) ? 1 : 0;
    QFont bigger = grid.font();
    bigger.setPointSize(bigger.pointSize() * 2);

    FlexGrid bigFromTheStart;
    bigFromTheStart.setFont(bigger);
    gridtesting::setUp(bigFromTheStart);
    grid.setFont(bigger);
    QCoreApplication::processEvents();
    EXPECT_GT(grid.cellRect(1, 1).height(), before);
    EXPECT_EQ(grid.cellRect(1, 1), bigFromTheStart.cellRect(1, 1));
    EXPECT_EQ(grid.RowHeight(3), bigFromTheStart.RowHeight(3));
    int shownNow = 0;
    for (int r = 1; r < grid.Rows(); ++r)
        shownNow += grid.RowIsVisible(r) ? 1 : 0;
    EXPECT_LT(shownNow, shown) << "fewer rows fit";
    EXPECT_EQ(shot(grid), shot(bigFromTheStart));
}

// Rows added while the grid does not draw reach its scroll bar once it
// draws again: the user can go to the last of them.
TEST(GridPainting, TheScrollBarFollowsRowsAddedWhileRedrawIsOff) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.setRedraw(false);
    grid.setRows(200);
    grid.setRows(150);
    grid.setTextMatrix(149, 1, QStringLiteral("last"));
    grid.setRedraw(true);
    QCoreApplication::processEvents();
    QScrollBar *bar = grid.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    grid.activateWindow();
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.Row(), 149);
    EXPECT_TRUE(grid.RowIsVisible(149));
    EXPECT_EQ(bar->value(), bar->maximum()) << "the thumb at the end";
    EXPECT_EQ(grid.TopRow(), grid.FixedRows() + bar->maximum());
    // The bar's arrow takes the user back up one row.
    const QPoint upArrow(bar->width() / 2, 3);
    QTest::mouseClick(bar, Qt::LeftButton, {}, upArrow);
    EXPECT_EQ(bar->value(), bar->maximum() - 1);
    EXPECT_EQ(grid.TopRow(), grid.FixedRows() + bar->maximum() - 1);
}
