/*
 * Drives the editable grid through real windows, mouse clicks and key presses. The fixture fills
 * each cell with its own "row/column" text, so a wrong cell shows at once, and logs the current
 * cell whenever Change is raised. The tests read and write whole arrays, type into the cell
 * editor, and carry the settings through a property bag into a second grid. The last test builds
 * its own window to compare a form being designed, a running form and no form.
 */
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/propertybag.h"
#include "platform/vb/conversions.h"
#include "rok2/propertypages/grd.h"

#include <QLineEdit>
#include <QTest>

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using rok2::grd;
using vb::Variant;

namespace {

// Cells count from 1, as the grid's data columns do.
Variant rowOf(std::vector<Variant> cells) {
    return Variant::array(std::move(cells), 1);
}

class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        g.resize(300, 200);
        g.setCols(2);
        g.setRows(3);
        // Row 0 is the caption row and is filled too.
        for (int r = 0; r <= 3; ++r)
            for (int c = 1; c <= 2; ++c)
                g.setValue(QStringLiteral("%1/%2").arg(r).arg(c), r, c);
        // Connected after the filling, so that cannot add entries. Logging the position at the
        // moment of the event shows whether Change comes before or after the move to another cell.
        g.Change.connect([this] { changes << QStringLiteral("%1,%2").arg(g.Row()).arg(g.Col()); });
        g.show();
        g.activateWindow();
        // Key presses need the active window, not just a visible one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    }
    grd g;
    QStringList changes;
};

TEST_F(Grid, WholeValueWithAndWithoutCaptions) {
    const Variant data = g.Value();
    ASSERT_EQ(data.lBound(), 1);
    ASSERT_EQ(data.uBound(), 3);
    EXPECT_EQ(vb::CStr(data.at(3).at(2)), "3/2");
    // -2 asks for captions as well. That adds row 0, but no column 0, because this grid has no
    // caption column.
    const Variant all = g.Value(-2, -2);
    EXPECT_EQ(all.lBound(), 0);
    EXPECT_EQ(vb::CStr(all.at(0).at(1)), "0/1") << "caption texts in row 0";
    EXPECT_EQ(all.at(0).lBound(), 1) << "no caption column";
}

TEST_F(Grid, WritingAnArrayGrowsAndNeverShrinks) {
    struct Case {
        int rows;
        // The grid starts with 3 rows: one row leaves 3, four rows grow it to 4, and one row again
        // leaves 4.
        int expectedRows;
    } cases[] = {{1, 3}, {4, 4}, {1, 4}};
    for (const Case &c : cases) {
        std::vector<Variant> rows;
        for (int r = 1; r <= c.rows; ++r)
            rows.push_back(rowOf({QStringLiteral("t%1").arg(r), QStringLiteral("v%1").arg(r)}));
        g.setValue(Variant::array(std::move(rows), 1));
        EXPECT_EQ(g.Rows(), c.expectedRows) << c.rows;
        EXPECT_EQ(vb::CStr(g.Value(1, 2)), "v1");
    }
    EXPECT_EQ(vb::CStr(g.Value(2, 1)), "t2") << "row 2 of the earlier array stays";
}

TEST_F(Grid, EditorWritesBackAndRaisesChangeWhenLeft) {
    g.setCol(1);
    // Making a cell current opens the editor on it with the cell's text.
    g.setRow(2);
    ASSERT_TRUE(g.EditorShown());
    EXPECT_EQ(g.txtEdi()->text(), "2/1");
    g.txtEdi()->selectAll();
    QTest::keyClicks(g.txtEdi(), "typed");
    // Tab leaves the cell: the text is written, Change is raised while the position is still 2,1,
    // and only then does the editor move on to column 2.
    QTest::keyClick(g.txtEdi(), Qt::Key_Tab);
    EXPECT_EQ(vb::CStr(g.Value(2, 1)), "typed");
    EXPECT_EQ(changes, QStringList{"2,1"}) << "raised on the edited cell";
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(g.txtEdi()->text(), "2/2");

    QTest::keyClick(g.txtEdi(), Qt::Key_Down); // unchanged text is still written
    EXPECT_EQ(changes.last(), "2,2");
    EXPECT_EQ(g.Row(), 3);
}

TEST_F(Grid, KeysNeverMoveIntoTheFirstInnerColumnOrOutOfTheGrid) {
    g.setCol(2);
    g.setRow(1);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row, col;
    } steps[] = {
        {Qt::Key_Left, {}, 1, 2},  // column 1 is the first inner column
        {Qt::Key_Up, {}, 1, 2},    // row 0 is the caption row
        {Qt::Key_Right, {}, 1, 2}, // no column 3
        {Qt::Key_Down, {}, 2, 2},  {Qt::Key_Tab, Qt::ShiftModifier, 2, 2},
    };
    // Each step starts where the one before ended. Down reaches row 2, and Shift+Tab from there
    // must not step back into column 1.
    for (const auto &s : steps) {
        QTest::keyClick(g.txtEdi(), s.key, s.mods);
        EXPECT_EQ(g.Row(), s.row) << s.key;
        EXPECT_EQ(g.Col(), s.col) << s.key;
    }
}

TEST_F(Grid, ColumnWidthsRoundTripAndEmptyGridRefusesWholeRead) {
    g.setColWidths(Variant::array({Variant(std::int32_t(1500)), Variant(std::int32_t(600))}, 1));
    const Variant w = g.ColWidths();
    EXPECT_EQ(vb::CLng(w.at(1)), 1500);
    EXPECT_EQ(vb::CLng(w.at(2)), 600);
    g.setRows(0);
    // With no data rows there is nothing to return and the read throws, whereas a read that
    // includes captions still yields row 0.
    EXPECT_THROW(g.Value(), std::exception);
    EXPECT_EQ(g.Value(-2, -1).uBound(), 0) << "the caption row alone";
}

TEST_F(Grid, SavedSettingsComeBackInANewGrid) {
    testsupport::useServersIn(SERVER_FOLDER);
    // What the designer typed, and the look the page gave the grid.
    g.setCol(1);
    g.setRow(3);
    g.txtEdi()->selectAll();
    // The comma and the quotation marks would expose a stored form of the cells that separates or
    // quotes them wrongly.
    QTest::keyClicks(g.txtEdi(), "typed, with \"quotes\"");
    // Leaving the cell writes the typed text into the grid; without this key the bag might miss
    // it.
    QTest::keyClick(g.txtEdi(), Qt::Key_Up);
    g.setColWidths(Variant::array({Variant(std::int32_t(1500)), Variant(std::int32_t(600))}, 1));
    g.setBackColor(0xC0FFC0);
    g.setBorderStyle(0);
    QFont bold = g.font();
    bold.setBold(true);
    g.setFont(bold);

    forms::PropertyBag bag;
    g.WriteProperties(bag, g.font());
    const QStringList written = bag.names();
    for (const char *key :
         {"BackColor", "Font", "BorderStyle", "ColWidths", "RowWidths", "Value", "Rows", "Cols"})
        EXPECT_TRUE(written.contains(QString::fromLatin1(key))) << key;
    for (const char *key : {"ForeColor", "Enabled", "CaptionRow", "CaptionCol"})
        EXPECT_FALSE(written.contains(QString::fromLatin1(key))) << key << " is at its default";

    grd copy;
    copy.resize(300, 200);
    copy.ReadProperties(bag, g.font());
    EXPECT_EQ(copy.Rows(), 3);
    EXPECT_EQ(copy.Cols(), 2);
    EXPECT_EQ(vb::CStr(copy.Value(3, 1)), "typed, with \"quotes\"");
    EXPECT_EQ(copy.Value(-2, -2), g.Value(-2, -2)) << "captions and cells";
    EXPECT_EQ(copy.ColWidths(), g.ColWidths());
    EXPECT_EQ(copy.RowWidths(), g.RowWidths());
    EXPECT_EQ(copy.BackColor(), 0xC0FFC0);
    // ForeColor was not written to the bag, so this value is the default supplied on reading.
    EXPECT_EQ(copy.ForeColor(), std::int32_t(0x80000008));
    EXPECT_EQ(copy.BorderStyle(), 0);
    EXPECT_TRUE(copy.Font().bold());
    EXPECT_TRUE(copy.Enabled());

    // A bag that lacks everything gives a grid at its defaults.
    grd fresh;
    fresh.ReadProperties(forms::PropertyBag(), fresh.font());
    EXPECT_EQ(fresh.Rows(), 2);
    EXPECT_EQ(fresh.Cols(), 1);
    EXPECT_TRUE(fresh.CaptionRow());
    EXPECT_FALSE(fresh.CaptionCol());
}

// On a form being designed, a heading click that selects every data row of
// the last column makes the heading cell current; a running form or no form
// at all leaves the selection as the click made it.
TEST(GridOnAForm, AHeadingClickTakesTheHeadingCellOnlyWhileTheFormIsDesigned) {
    enum Host { Designed, Running, NoForm };
    for (const Host host : {Designed, Running, NoForm}) {
        SCOPED_TRACE(int(host));
        QWidget window;
        window.resize(300, 200);
        std::shared_ptr<forms::Form> form;
        if (host != NoForm) {
            form = std::make_shared<forms::Form>(&window);
            // User mode is on for a running form and off for one being designed.
            form->setUserMode(host == Running);
        }
        auto *page = new QWidget(&window);
        page->resize(300, 200);
        auto *grid = new grd(page);
        grid->resize(300, 200);
        grid->setCols(2);
        grid->setRows(2);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The mouse click has to land on the viewport of the inner grid, whose own cell
        // coordinates give the position.
        forms::FlexGrid *g = grid->findChild<forms::FlexGrid *>();
        ASSERT_TRUE(g);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->cellRect(0, 1).center());
        EXPECT_EQ(std::pair(g->Row(), g->Col()),
                  host == Designed ? std::pair(0, 0) : std::pair(1, 1));
        // Unloaded inside the pass, before the window it was built on is destroyed.
        if (form)
            form->Unload();
    }
}

} // namespace
