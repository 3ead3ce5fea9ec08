/*
 * Checks which events a FlexGrid raises, in what order, and where the cursor and selection end up.
 * The table-driven part runs each MoveCase on a grid of its own: the action runs once a Recorder
 * is attached, then the recorded strings and the four cursor values are compared. The separate
 * tests below cover what a fixed list can't: handlers that change the key, move the cursor or
 * shrink the grid while an event is running, and positions, column resizing and focus reasons.
 * Set-up and focus come before the Recorder, so that their events stay out of the lists.
 */
#include "gridtesting.h"

#include <gtest/gtest.h>

using namespace forms;
using gridtesting::centreOf;
using gridtesting::Recorder;

namespace {

// Something done to a fresh grid (current cell 1,1; rows 1 to about 9 in
// view) and the events it must raise, in order.
struct MoveCase {
    // Becomes part of the test's name through the lambdas at the end of each suite, so it must be
    // unique within its suite and hold only letters, digits and underscores.
    const char *name;
    std::function<void(FlexGrid &)> act;
    QStringList events;
    struct {
        int row, col, rowSel, colSel;
    } cursor; // where the current cell and the selection's corner end
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages,
// instead of a dump of the struct's bytes.
void PrintTo(const MoveCase &c, std::ostream *os) {
    *os << c.name;
}

// The event goes to the viewport, not the grid, so the cell's centre is taken in viewport
// coordinates.
void click(FlexGrid &grid, int row, int col, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, centreOf(grid, row, col));
}

// With a modifier, QTest also presses and releases the modifier key itself. That is why a
// Shift+Right case expects KeyDown 16/1 before KeyDown 39/1 and KeyUp 16/0 at the end.
void key(FlexGrid &grid, Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(&grid, k, modifiers);
}

class Moves : public ::testing::TestWithParam<MoveCase> {};

} // namespace

TEST_P(Moves, RaiseTheirEventsInOrder) {
    const MoveCase &c = GetParam();
    FlexGrid grid;
    gridtesting::setUp(grid);
    // Focus is set before the Recorder exists, so the lists need no entry for it.
    grid.setFocus();
    Recorder recorder(grid);
    c.act(grid);
    // "Scroll *" stands for a scroll to wherever the font's row height leads.
    QStringList expected = c.events;
    // The wildcard takes over the recorded text at the same index: a recorded "Scroll 12" turns
    // "Scroll *" into "Scroll 12". If another event stands there, or the recording is shorter, the
    // wildcard stays and the comparison below fails.
    for (qsizetype i = 0; i < expected.size() && i < recorder.events.size(); ++i)
        if (expected[i] == QLatin1String("Scroll *") &&
            recorder.events[i].startsWith(QLatin1String("Scroll ")))
            expected[i] = recorder.events[i];
    // These are EXPECT checks, so a wrong event list still lets the cursor values be reported.
    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(grid.Row(), c.cursor.row);
    EXPECT_EQ(grid.Col(), c.cursor.col);
    EXPECT_EQ(grid.RowSel(), c.cursor.rowSel);
    EXPECT_EQ(grid.ColSel(), c.cursor.colSel);
}

// Moves made through properties. Changing the current cell raises LeaveCell, EnterCell,
// RowColChange and SelChange in that order; changing only the selection's corner raises SelChange
// alone, and setting the top row raises only Scroll.
INSTANTIATE_TEST_SUITE_P(
    ByCode, Moves,
    ::testing::Values(
        MoveCase{"Row",
                 [](FlexGrid &g) { g.setRow(3); },
                 {"LeaveCell 1,1", "EnterCell 3,1", "RowColChange", "SelChange 3,1"},
                 {3, 1, 3, 1}},
        MoveCase{"Col",
                 [](FlexGrid &g) { g.setCol(4); },
                 {"LeaveCell 1,1", "EnterCell 1,4", "RowColChange", "SelChange 1,4"},
                 {1, 4, 1, 4}},
        MoveCase{"SameRowRaisesNothing", [](FlexGrid &g) { g.setRow(1); }, {}, {1, 1, 1, 1}},
        MoveCase{"OntoAHeading",
                 [](FlexGrid &g) { g.setRow(0); },
                 {"LeaveCell 1,1", "EnterCell 0,1", "RowColChange", "SelChange 0,1"},
                 {0, 1, 0, 1}},
        MoveCase{"FarRowDoesNotScroll",
                 [](FlexGrid &g) { g.setRow(18); },
                 {"LeaveCell 1,1", "EnterCell 18,1", "RowColChange", "SelChange 18,1"},
                 {18, 1, 18, 1}},
        MoveCase{"SelectionCorner",
                 [](FlexGrid &g) {
                     // Each setter raises its own SelChange, so the corner passes through 4,1 on
                     // its way to 4,3 while the current cell stays at 1,1.
                     g.setRowSel(4);
                     g.setColSel(3);
                 },
                 {"SelChange 4,1", "SelChange 4,3"},
                 {1, 1, 4, 3}},
        MoveCase{
            "RowCollapsesTheSelection",
            [](FlexGrid &g) {
                // The selection first spans 1,1 to 4,1. Setting Row then carries the corner along,
                // so both ends land on 2,1 and nothing of the span is left.
                g.setRowSel(4);
                g.setRow(2);
            },
            {"SelChange 4,1", "LeaveCell 1,1", "EnterCell 2,1", "RowColChange", "SelChange 2,1"},
            {2, 1, 2, 1}},
        MoveCase{"TopRow", [](FlexGrid &g) { g.setTopRow(5); }, {"Scroll 5"}, {1, 1, 1, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

// The same moves made with mouse and keyboard. The cell events fall between the press and the
// release, and a left click ends with Click after MouseUp.
INSTANTIATE_TEST_SUITE_P(
    ByUser, Moves,
    ::testing::Values(
        MoveCase{"ClickOnACell",
                 [](FlexGrid &g) { click(g, 3, 2); },
                 {"MouseDown 1", "LeaveCell 1,1", "EnterCell 3,2", "RowColChange", "SelChange 3,2",
                  "MouseUp 1", "Click"},
                 {3, 2, 3, 2}},
        MoveCase{"ClickOnTheCurrentCell",
                 [](FlexGrid &g) { click(g, 1, 1); },
                 {"MouseDown 1", "MouseUp 1", "Click"},
                 {1, 1, 1, 1}},
        MoveCase{"RightClickMovesNothing",
                 [](FlexGrid &g) {
                     // Calls QTest directly because click() is fixed to the left button. The right
                     // button is reported as 2, raises no Click and leaves the cursor at 1,1.
                     QTest::mouseClick(g.viewport(), Qt::RightButton, {}, centreOf(g, 3, 2));
                 },
                 {"MouseDown 2", "MouseUp 2"},
                 {1, 1, 1, 1}},
        MoveCase{"ShiftClickExtends",
                 [](FlexGrid &g) { click(g, 3, 3, Qt::ShiftModifier); },
                 {"MouseDown 1", "SelChange 3,3", "MouseUp 1", "Click"},
                 {1, 1, 3, 3}},
        MoveCase{"RowHeadingSelectsTheRow",
                 [](FlexGrid &g) { click(g, 4, 0); },
                 {"MouseDown 1", "LeaveCell 1,1", "EnterCell 4,1", "RowColChange", "SelChange 4,4",
                  "MouseUp 1", "Click"},
                 {4, 1, 4, 4}},
        MoveCase{"ColumnHeadingSelectsTheColumn",
                 [](FlexGrid &g) { click(g, 0, 3); },
                 {"MouseDown 1", "LeaveCell 1,1", "EnterCell 1,3", "RowColChange", "SelChange 19,3",
                  "MouseUp 1", "Click"},
                 {1, 3, 19, 3}},
        MoveCase{"DragSelects",
                 [](FlexGrid &g) {
                     // The press makes 2,1 the current cell with the full run of cell events. The
                     // move that follows only stretches the selection to 3,2, hence a lone
                     // SelChange, and Row and Col stay at 2,1.
                     QTest::mousePress(g.viewport(), Qt::LeftButton, {}, centreOf(g, 2, 1));
                     QTest::mouseMove(g.viewport(), centreOf(g, 3, 2));
                     QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, centreOf(g, 3, 2));
                 },
                 {"MouseDown 1", "LeaveCell 1,1", "EnterCell 2,1", "RowColChange", "SelChange 2,1",
                  "SelChange 3,2", "MouseUp 1", "Click"},
                 {2, 1, 3, 2}},
        MoveCase{"KeyDown",
                 [](FlexGrid &g) { key(g, Qt::Key_Down); },
                 {"KeyDown 40/0", "LeaveCell 1,1", "EnterCell 2,1", "RowColChange", "SelChange 2,1",
                  "KeyUp 40/0"},
                 {2, 1, 2, 1}},
        MoveCase{"KeyRightStepsOverHiddenColumns",
                 [](FlexGrid &g) {
                     // A width of 0 hides column 2, so Right from 1,1 lands on 1,3. The width
                     // change itself adds nothing to the expected events.
                     g.setColWidth(2, 0);
                     key(g, Qt::Key_Right);
                 },
                 {"KeyDown 39/0", "LeaveCell 1,1", "EnterCell 1,3", "RowColChange", "SelChange 1,3",
                  "KeyUp 39/0"},
                 {1, 3, 1, 3}},
        MoveCase{"KeyUpOnTheFirstRowStays",
                 [](FlexGrid &g) { key(g, Qt::Key_Up); },
                 {"KeyDown 38/0", "KeyUp 38/0"},
                 {1, 1, 1, 1}},
        MoveCase{"ShiftKeyExtends",
                 [](FlexGrid &g) { key(g, Qt::Key_Right, Qt::ShiftModifier); },
                 {"KeyDown 16/1", "KeyDown 39/1", "SelChange 1,2", "KeyUp 39/1", "KeyUp 16/0"},
                 {1, 1, 1, 2}},
        MoveCase{"CtrlEndGoesToTheLastCellAndScrolls",
                 [](FlexGrid &g) { key(g, Qt::Key_End, Qt::ControlModifier); },
                 {"KeyDown 17/2", "KeyDown 35/2", "LeaveCell 1,1", "Scroll *", "EnterCell 19,4",
                  "RowColChange", "SelChange 19,4", "KeyUp 35/2", "KeyUp 17/0"},
                 {19, 4, 19, 4}},
        MoveCase{"CharacterKey",
                 [](FlexGrid &g) { QTest::keyClick(&g, Qt::Key_A); },
                 {"KeyDown 65/0", "KeyPress 97", "KeyUp 65/0"},
                 {1, 1, 1, 1}},
        MoveCase{"EnterKey",
                 [](FlexGrid &g) { QTest::keyClick(&g, Qt::Key_Return); },
                 {"KeyDown 13/0", "KeyPress 13", "KeyUp 13/0"},
                 {1, 1, 1, 1}},
        MoveCase{"KeypadPlus",
                 [](FlexGrid &g) { QTest::keyClick(&g, Qt::Key_Plus, Qt::KeypadModifier); },
                 {"KeyDown 107/0", "KeyPress 43", "KeyUp 107/0"},
                 {1, 1, 1, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

// Unlike setRow, which leaves the view alone, a cursor key brings the new cell into view. The
// Scroll comes after LeaveCell and before EnterCell, so an EnterCell handler already sees the
// scrolled grid.
TEST(GridEvents, DownFromTheLastRowInViewScrollsBetweenLeavingAndEntering) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.setFocus();
    int last = 1;
    // How many rows fit depends on the font, so the last row that lies wholly inside the viewport
    // is looked up rather than written down.
    while (last + 1 < grid.Rows() &&
           grid.cellRect(last + 1, 1).bottom() < grid.viewport()->height())
        ++last;
    // Done before the Recorder is attached, so that only the key's own events are compared.
    grid.setRow(last);
    Recorder recorder(grid);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(recorder.events,
              (QStringList{"KeyDown 40/0", QStringLiteral("LeaveCell %1,1").arg(last), "Scroll 2",
                           QStringLiteral("EnterCell %1,1").arg(last + 1), "RowColChange",
                           QStringLiteral("SelChange %1,1").arg(last + 1), "KeyUp 40/0"}));
    EXPECT_TRUE(grid.RowIsVisible(last + 1));
    // One step down moves the top row from 1 to 2, which pushes row 1 out of view.
    EXPECT_FALSE(grid.RowIsVisible(1));
}

TEST(GridEvents, KeyDownHandlerSwallowsOrChangesTheKeyByReference) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.setFocus();
    grid.setRow(5);
    // The grid acts on the value the handler leaves in key: 0 cancels the move, and another code
    // is carried out in place of the pressed one. From 5,1, Down therefore stays on row 5, and
    // Left, turned into 38, goes to row 4 without changing the column.
    grid.KeyDown.connect([](std::int16_t &key, std::int16_t &) {
        if (key == 40)
            key = 0; // Down is the handler's own
        else if (key == 37)
            key = 38; // Left acts as Up
    });
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 5);
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.Col(), 1);
}

TEST(GridEvents, HandlersMayMoveTheCursorAgainWhileTheyRun) {
    // A refused cell is held when left and taken back when the next one is
    // entered, the way a host keeps the user in a cell whose value it refused.
    FlexGrid grid;
    gridtesting::setUp(grid);
    // Set while the handler moves the cursor itself, as setRow and setCol raise LeaveCell and
    // EnterCell again from inside EnterCell.
    bool moving = false;
    std::optional<std::pair<int, int>> held;
    QStringList log;
    grid.LeaveCell.connect([&] {
        // Cells left on the way back are not noted, so held is still empty when the outer handler
        // finishes.
        if (!moving)
            held = std::pair(grid.Row(), grid.Col());
    });
    grid.EnterCell.connect([&] {
        // Logged before the guard, so the nested entries show up as well.
        log << QStringLiteral("EnterCell %1,%2").arg(grid.Row()).arg(grid.Col());
        if (moving || !held)
            return;
        moving = true;
        // Copied out before the reset, since the optional may not be dereferenced once it is
        // empty.
        const auto back = *held;
        held.reset();
        // Row and column are set one after the other, each a move of its own: from 4,3 the cursor
        // goes to 1,3 and then to 1,1, which gives the last two entries of the log.
        grid.setRow(back.first);
        grid.setCol(back.second);
        moving = false;
    });
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOf(grid, 4, 3));
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(log, (QStringList{"EnterCell 4,3", "EnterCell 1,3", "EnterCell 1,1"}));
}

TEST(GridEvents, MousePositionAndDoubleClick) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    QPointF down;
    grid.MouseDown.connect([&](std::int16_t &, std::int16_t &, float &x, float &y) {
        down = {x, y};
    });
    const QPoint at = centreOf(grid, 2, 3);
    // Two moves, as a move to where the mouse already is sends nothing.
    QTest::mouseMove(grid.viewport(), at + QPoint(1, 1));
    QTest::mouseMove(grid.viewport(), at);
    EXPECT_EQ(grid.MouseRow(), 2);
    EXPECT_EQ(grid.MouseCol(), 3);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    // Attached after the single click, so the counts cover the double click alone.
    Recorder recorder(grid);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(recorder.events.count(QStringLiteral("DblClick")), 1);
    // The first press and release of a double click are a click; the
    // release that ends it is none.
    EXPECT_EQ(recorder.events.count(QStringLiteral("Click")), 1);
    EXPECT_LT(recorder.events.indexOf(QStringLiteral("Click")),
              recorder.events.indexOf(QStringLiteral("DblClick")));
    // MouseDown reports positions from the grid's own corner, while the point was chosen in the
    // viewport, so the viewport's offset is added before converting at 15 twips per pixel.
    const QPoint inGrid = grid.viewport()->mapTo(&grid, at);
    EXPECT_FLOAT_EQ(float(down.x()), float(inGrid.x() * 15)) << "X in twips from the grid's edge";
    EXPECT_FLOAT_EQ(float(down.y()), float(inGrid.y() * 15));
}

TEST(GridEvents, UserResizesAColumnByItsHeadingEdge) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    grid.setAllowUserResizing(flexResizeColumns);
    const QRect heading = grid.cellRect(0, 2);
    // QRect::right() is the last pixel inside the heading, so one more is the border to column 3.
    // Dragging there resizes column 2, the one on its left.
    const QPoint edge(heading.right() + 1, heading.center().y());
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(grid.viewport(), edge + QPoint(30, 0));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, edge + QPoint(30, 0));
    // Widths are in twips: a heading 64 pixels wide dragged by 30 would give (64 + 30) * 15 =
    // 1410.
    EXPECT_EQ(grid.ColWidth(2), (heading.width() + 30) * 15);
    EXPECT_EQ(grid.Col(), 1) << "resizing does not move the cursor";

    grid.setAllowUserResizing(flexResizeNone);
    // The column has grown, so its edge is looked up again before the same drag is tried with
    // resizing off.
    const QRect wider = grid.cellRect(0, 2);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, QPoint(wider.right() + 1, edge.y()));
    QTest::mouseMove(grid.viewport(), QPoint(wider.right() + 40, edge.y()));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(wider.right() + 40, edge.y()));
    EXPECT_EQ(grid.cellRect(0, 2).width(), wider.width());
}

// The events are built by hand and sent straight to the grid, so the test needs neither a shown
// window nor real focus. Changes caused by window activation or a popup must stay silent.
TEST(GridEvents, FocusEventsComeWithMovesBetweenControlsOnly) {
    FlexGrid grid;
    QStringList log;
    grid.GotFocus.connect([&] { log << QStringLiteral("GotFocus"); });
    grid.LostFocus.connect([&] { log << QStringLiteral("LostFocus"); });
    const struct {
        QEvent::Type type;
        Qt::FocusReason reason;
        const char *expected; // nullptr: nothing
    } cases[] = {
        {QEvent::FocusIn, Qt::TabFocusReason, "GotFocus"},
        {QEvent::FocusOut, Qt::MouseFocusReason, "LostFocus"},
        {QEvent::FocusIn, Qt::OtherFocusReason, "GotFocus"},
        {QEvent::FocusOut, Qt::ActiveWindowFocusReason, nullptr},
        {QEvent::FocusIn, Qt::ActiveWindowFocusReason, nullptr},
        {QEvent::FocusOut, Qt::PopupFocusReason, nullptr},
    };
    for (const auto &c : cases) {
        log.clear();
        QFocusEvent event(c.type, c.reason);
        // sendEvent delivers before it returns, so the log is complete when it is compared.
        QCoreApplication::sendEvent(&grid, &event);
        EXPECT_EQ(log, c.expected ? QStringList{QLatin1String(c.expected)} : QStringList())
            << c.type << "/" << c.reason;
    }
}

TEST(GridEvents, AGridShrunkWhileTheCellIsLeftKeepsTheCursorInside) {
    FlexGrid grid;
    gridtesting::setUp(grid);
    // Runs in the middle of setRow(12), when the target row is already chosen. Five rows leave 0
    // to 4, so the cursor and the selection's corner must end on 4 and not on the vanished row 12.
    grid.LeaveCell.connect([&] { grid.setRows(5); });
    grid.setRow(12);
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.RowSel(), 4);
    EXPECT_NO_THROW(grid.Text());
}
