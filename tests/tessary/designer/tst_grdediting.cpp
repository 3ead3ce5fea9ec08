// Editing in the grid as the user does it: clicking cells, typing, moving
// with Tab and the arrows, ticking check-box cells, and leaving the grid.
#include "tests/tessary/designer/grdfixture.h"

#include <QDir>
#include <QScrollBar>

namespace {

using testsupport::GrdFixture;
using vb::Variant;

class GrdEditing : public GrdFixture {
protected:
    void SetUp() override {
        GrdFixture::SetUp();
        control->setCols(3);
        control->setRows(3);
        control->setValue(Variant::array(
            {Variant::array({"Name", "Size", "Key"}, 1), Variant::array({"id", "4", ""}, 1),
             Variant::array({"name", "50", ""}, 1), Variant::array({"kind", "1", ""}, 1)},
            0));
        control->setVarType(2, 5);
        control->setVarType(3, 11);
        control->Change.connect([this] { changes.emplace_back(control->Row(), control->col()); });
    }
    std::vector<std::pair<int, int>> changes;
};

TEST_F(GrdEditing, TypingIntoACellWritesItWhenTheCellIsLeft) {
    clickCell(1, 1);
    ASSERT_TRUE(editorVisible());
    EXPECT_EQ(editorText(), "id");
    type("code");
    EXPECT_FALSE(changes.empty()); // every character tells the host
    EXPECT_EQ(cellText(1, 1), "id");
    changes.clear();
    key(Qt::Key_Tab);
    EXPECT_EQ(cellText(1, 1), "code"); // the whole text was selected and replaced
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(control->Row(), control->col()), std::make_pair(1, 2));
    EXPECT_EQ(editorText(), "4");
    // Leaving an unchanged cell writes nothing.
    changes.clear();
    key(Qt::Key_Down);
    EXPECT_TRUE(changes.empty());
    type("12.5");
    clickCell(3, 1);
    EXPECT_EQ(control->Value(2, 2), Variant(12.5));
}

TEST_F(GrdEditing, KeysMoveTheEditorWithinTheDataCells) {
    control->setCaptionCol(true);
    control->setText(1, 0, "1");
    struct Case {
        int row, col;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int toRow, toCol;
    } cases[] = {
        {1, 1, Qt::Key_Tab, {}, 1, 2},
        {1, 2, Qt::Key_Tab, Qt::ShiftModifier, 1, 1},
        {1, 1, Qt::Key_Backtab, Qt::ShiftModifier, 1, 1}, // never onto the caption column
        {1, 1, Qt::Key_Left, {}, 1, 1},
        {1, 1, Qt::Key_Right, {}, 1, 2},
        {1, 1, Qt::Key_Up, {}, 1, 1},
        {2, 1, Qt::Key_Up, {}, 1, 1},
        {3, 2, Qt::Key_Down, {}, 3, 2},
        {2, 2, Qt::Key_Down, {}, 3, 2},
    };
    for (const Case &c : cases) {
        // Entered afresh, with its whole text selected: a click on the
        // editor already open there would only place the caret.
        if (editorVisible() && control->Row() == c.row && control->col() == c.col)
            clickCell(c.row == 3 ? 2 : 3, c.col);
        clickCell(c.row, c.col);
        ASSERT_TRUE(editorVisible());
        key(c.key, c.modifiers);
        EXPECT_EQ(std::make_pair(control->Row(), control->col()), std::make_pair(c.toRow, c.toCol))
            << "from " << c.row << "," << c.col << " key " << c.key;
        EXPECT_TRUE(editorVisible());
        EXPECT_EQ(editorText(), cellText(c.toRow, c.toCol));
    }
    // With the caret inside the text, Left and Right move the caret only.
    control->setText(1, 1, "id");
    clickCell(2, 1);
    clickCell(1, 1);
    key(Qt::Key_End);
    key(Qt::Key_Left);
    EXPECT_EQ(control->col(), 1);
    type("X");
    key(Qt::Key_Tab);
    EXPECT_EQ(cellText(1, 1), "iXd");
    // Without a caption row the first data row is inner row 0, and Up reaches it.
    control->setCaptionRow(false);
    clickCell(2, 1);
    key(Qt::Key_Up);
    EXPECT_EQ(control->Row(), 1);
    EXPECT_TRUE(editorVisible());
    EXPECT_EQ(editorText(), cellText(1, 1));
}

TEST_F(GrdEditing, ClickingCheckBoxCellsCyclesTheirValue) {
    struct Case {
        bool nullAllowed;
        Variant start;
        std::vector<Variant> cycle;
    } cases[] = {
        {true, vb::Null, {false, true, vb::Null, false}},
        {false, false, {true, false, true}},
    };
    for (const Case &c : cases) {
        control->setNullAllowed(3, c.nullAllowed);
        control->setValue(c.start, 2, 3);
        for (const Variant &expected : c.cycle) {
            changes.clear();
            clickCell(2, 3);
            EXPECT_EQ(control->Value(2, 3), expected) << c.nullAllowed;
            EXPECT_EQ(changes.size(), 1u);
            EXPECT_FALSE(editorVisible());
        }
        clickCell(1, 1); // away, so that the next click enters the cell again
    }
    // Keys do not toggle; a read-only Boolean column gets a locked editor.
    clickCell(1, 3);
    const Variant before = control->Value(1, 3);
    key(Qt::Key_Space);
    EXPECT_EQ(control->Value(1, 3), before);
    control->setReadOnly(3, true);
    clickCell(3, 3);
    EXPECT_TRUE(editorVisible());
    EXPECT_EQ(control->Value(3, 3), Variant(false));
}

TEST_F(GrdEditing, AHostCanKeepAColumnFreeOfEditors) {
    control->BeforeCellEditorEnter.connect([this](bool &cancel) { cancel = control->col() == 2; });
    clickCell(1, 1);
    type("x");
    clickCell(1, 2);
    EXPECT_FALSE(editorVisible());
    EXPECT_EQ(cellText(1, 1), "x"); // the previous cell is committed all the same
    clickCell(2, 1);
    EXPECT_TRUE(editorVisible());
}

TEST_F(GrdEditing, FocusElsewhereLeavesTheEditorOverItsCellWithTheTextWritten) {
    clickCell(2, 1);
    type("title");
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(focused(), other);
    EXPECT_TRUE(editorVisible());
    EXPECT_EQ(cellText(2, 1), "title");
    EXPECT_EQ(control->Value(2, 1), Variant("title"));
}

TEST_F(GrdEditing, ScrollingMovesOrClosesTheEditor) {
    control->setRows(30);
    clickCell(3, 1);
    ASSERT_TRUE(editorVisible());
    const int before = control->txtEdi()->y();
    int entered = 0;
    control->BeforeCellEditorEnter.connect([&](bool &) { ++entered; });
    grid().verticalScrollBar()->setValue(grid().verticalScrollBar()->value() + 1);
    EXPECT_TRUE(editorVisible());
    EXPECT_LT(control->txtEdi()->y(), before); // it went up with its cell
    EXPECT_EQ(entered, 1);
    grid().verticalScrollBar()->setValue(grid().verticalScrollBar()->maximum());
    EXPECT_FALSE(editorVisible());
}

TEST_F(GrdEditing, EditorSitsOverItsCell) {
    control->setColWidths(Variant::array({Variant(1800), Variant(900), Variant(600)}, 1));
    control->setNullAllowed(3, true);
    control->setValue(true, 1, 3);
    control->setValue(false, 2, 3);
    clickCell(2, 1);
    type("a longer name");
    const QRect cell = grid().cellRect(2, 0);
    const QRect editor = control->txtEdi()->geometry();
    const QPoint cellInControl = grid().viewport()->mapTo(control.get(), cell.topLeft());
    EXPECT_LE(std::abs(editor.left() - cellInControl.x()), 2);
    EXPECT_LE(std::abs(editor.top() - cellInControl.y()), 2);
    EXPECT_LE(std::abs(editor.width() - cell.width()), 2);
    const QString png = QDir(TESSARY_GRAB_FOLDER).filePath("grd_editing.png");
    ASSERT_TRUE(window->grab().save(png));
}

} // namespace
