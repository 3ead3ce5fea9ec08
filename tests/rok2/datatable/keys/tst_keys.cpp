/*
 * Sends key presses to a data table bound to a small SQLite table and checks which record, column
 * and scroll position come out. The fixture sites the table on a form, shows the window, opens the
 * database table and waits until fetching has ended, so that a test starts on record 1. The tests
 * then press keys and compare the recordset's current record with the grid's cursor and the scroll
 * bar. Where a list of steps gives ids, each step starts where the one before it ended, so
 * reordering the steps changes the expected numbers.
 */
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dvwfixture.h"
#include "tests/support/tablefixture.h"
#include "tests/support/testfield.h"
#include "tests/support/tablewaits.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// Ids run from 1 to this number without gaps, so an id is also the record's position. It must
// exceed the visible lines by more than five, which the row-key test asserts before it scrolls.
constexpr int RecordCount = 30;

// The table with the record-number box set by the test.
class KeyedTable : public dvw {
public:
    using dvw::dvw;
    void setRecordNumberBox(QWidget *box) { mfrmVscPos = box; }
};

class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("k.sqlite")));
        con->Execute(QStringLiteral(
            "CREATE TABLE T (Id INTEGER PRIMARY KEY, A TEXT, B TEXT, C TEXT, D TEXT)"));
        // The recursive query counts i from 1 up to 30 and inserts a row for each number, so row 2
        // holds 2, a2, b2, c2, d2. Expected cell values can therefore be worked out from the id.
        con->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                    "FROM n WHERE i < %1) INSERT INTO T SELECT i, 'a' || i, "
                                    "'b' || i, 'c' || i, 'd' || i FROM n")
                         .arg(RecordCount));
        // These tests drive the grid without the cell editor (its text rules
        // are tested with the editor); check-box cells keep their mode.
        control->BeforeCellEditorEnter.connect([this](bool &fCancel) {
            // Cancels the editor when there is no active column or the active one is no check-box
            // column. The null test comes first because it guards the call after it.
            fCancel = !control->ActiveColumn() || !control->ActiveColumn()->IsCheckBoxColumn();
        });
        form->Controls().Site(control, QStringLiteral("dvw1"));
        control->resize(600, 220);
        window.show();
        // The grid can take the keyboard focus only in an active window, so the tests cannot begin
        // before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        testsupport::openTable(*control, con, QStringLiteral("T"));
        // State is a set of bits, so only the fetching bit is looked at. Without the wait, a test
        // could scroll or jump to the end before all 30 records had arrived.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !(control->Recordset()->State() & ado::adStateFetching); }));
        control->setRecordCount(control->RecordCount());
        // The ids the tests expect are counted from this starting record.
        ASSERT_EQ(currentId(), 1);
    }

    // Reads the id from the recordset and not from the grid's text, so comparing it with the
    // grid's row checks two separate things.
    int currentId() const {
        return vb::CLng(control->Recordset()->Fields()->Item(Variant("Id"))->Value());
    }
    ColumnPtr column(const char *name) const {
        return control->Columns()->Item(Variant(QString::fromLatin1(name)));
    }
    // Gives an empty string when no column is active, so a comparison with a column name fails
    // instead of dereferencing null.
    QString activeColumn() const {
        return control->ActiveColumn() ? control->ActiveColumn()->Name() : QString();
    }
    // A real key press on the grid, which has the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        forms::FlexGrid &grid = control->GridControl();
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key(key), modifiers);
        // A save or delete the key started has ended.
        testsupport::untilTablesSaved();
    }
    // Counts with a query of its own and not through the table's recordset, so a row that is only
    // marked for deletion is still counted.
    int count() const {
        auto rs = con->Execute(QStringLiteral("SELECT COUNT(*) FROM T"));
        return vb::CLng(rs->Fields()->Item(0)->Value());
    }

    // Members are destroyed from the last to the first: the control goes before the form, the form
    // before the window it was built on, and the directory with the database file goes last.
    QTemporaryDir dir;
    ado::ConnectionPtr con;
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<KeyedTable> control = forms::makeControl<KeyedTable>();
};

} // namespace

TEST_F(Keys, RowKeysMoveTheCurrentRecord) {
    QScrollBar &bar = control->RecordScrollBar();
    const int lines = control->VisibleLines();
    // The test needs room to move inside the window and records left below it. Pressing Down lines
    // + 3 times from record 1 ends on record lines + 4, which must still lie before the last
    // record.
    ASSERT_GT(lines, 3);
    ASSERT_LT(lines + 5, RecordCount) << "the table is taller than the window";
    // Page Down is expected to move by the scroll bar's own page step, so the expected id follows
    // the window's height instead of a fixed number.
    const int page = bar.pageStep();
    const struct {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        int id;
    } steps[] = {
        {"Up on the first record", Qt::Key_Up, Qt::NoModifier, 1},
        {"Down", Qt::Key_Down, Qt::NoModifier, 2},
        {"Down", Qt::Key_Down, Qt::NoModifier, 3},
        {"Up", Qt::Key_Up, Qt::NoModifier, 2},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 2 + page},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 2},
        {"Ctrl+Shift+Home has a key too many", Qt::Key_Home,
         Qt::ControlModifier | Qt::ShiftModifier, 2},
        {"Shift+Down too", Qt::Key_Down, Qt::ShiftModifier, 2},
        {"Alt+Up too", Qt::Key_Up, Qt::AltModifier, 2},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 1},
    };
    for (const auto &s : steps) {
        press(s.key, s.modifiers);
        EXPECT_EQ(currentId(), s.id) << s.what;
        // The grid moves its own cursor on arrow keys and the table moves the record. Both must
        // end on the same row, also for the combinations that are to be ignored.
        EXPECT_EQ(control->GridControl().Row(), control->CurrentGridRow()) << s.what;
    }
    EXPECT_EQ(bar.value(), 1);

    // Down past the window's end scrolls it and keeps the cursor on its row.
    for (int i = 0; i < lines + 3; ++i)
        press(Qt::Key_Down);
    // With 10 visible lines, 13 presses lead from record 1 to record 14. Row 0 is the heading, so
    // the cursor stops on row 9, the last one, and the top record is 14 - 8 = 6.
    EXPECT_EQ(currentId(), lines + 4);
    EXPECT_EQ(control->CurrentGridRow(), lines - 1);
    EXPECT_EQ(bar.value(), 6);
    // This Up stays inside the window, so only the record changes.
    press(Qt::Key_Up);
    EXPECT_EQ(currentId(), lines + 3);

    // Up on the window's first row scrolls it back by one record.
    for (int i = 0; i < lines && control->GridControl().Row() > 1; ++i)
        press(Qt::Key_Up);
    // The loop ends on the first data row after at most as many presses as there are lines. The
    // top record is still 6 here, so there is something above to scroll to.
    ASSERT_EQ(control->GridControl().Row(), 1);
    const int top = bar.value();
    const int id = currentId();
    press(Qt::Key_Up);
    EXPECT_EQ(bar.value(), top - 1);
    EXPECT_EQ(currentId(), id - 1);
    EXPECT_EQ(control->GridControl().Row(), 1);

    // Ctrl+End scrolls to the end of the table and goes to the last record,
    // and a second one moves nothing.
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(currentId(), RecordCount);
    // Checks the text in the grid as well, since a correct recordset position does not prove that
    // the window's rows were filled with the last records.
    EXPECT_EQ(
        control->GridControl().TextMatrix(control->GridControl().Row(), column("Id")->Index()),
        QString::number(RecordCount));
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(currentId(), RecordCount);

    // Goes back from the far end, so both the record and the window have to travel the whole
    // table.
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(currentId(), 1);
    EXPECT_EQ(bar.value(), 1);
}

TEST_F(Keys, ColumnKeysLandOnEditableVisibleColumns) {
    // Leaves A and B as the only columns a key may land on: Id and C are read-only, and D is
    // editable but has no width.
    column("Id")->setReadOnly(true);
    column("C")->setReadOnly(true);
    column("D")->setWidth(0);
    // End stops on B because C and D do not qualify. Ctrl+Enter goes to the next record and to its
    // first usable column, so two presses lead from record 1 to 2 and then 3, both on A.
    const struct {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *column;
        int id;
    } steps[] = {
        {"End", Qt::Key_End, Qt::NoModifier, "B", 1},
        {"Right stays with the cell while no editor is shown", Qt::Key_Right, Qt::NoModifier, "B",
         1},
        {"Home", Qt::Key_Home, Qt::NoModifier, "A", 1},
        {"End again", Qt::Key_End, Qt::NoModifier, "B", 1},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, "A", 2},
        {"Ctrl+Enter on the keypad", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "A",
         3},
    };
    for (const auto &s : steps) {
        press(s.key, s.modifiers);
        EXPECT_EQ(activeColumn(), QString::fromLatin1(s.column)) << s.what;
        EXPECT_EQ(control->GridControl().Col(), column(s.column)->Index()) << s.what;
        EXPECT_EQ(currentId(), s.id) << s.what;
    }

    // Now no column is both editable and visible. Home and End then fall back to grid column 1
    // instead of leaving the cursor where it was or off the grid.
    for (const char *name : {"A", "B"})
        column(name)->setReadOnly(true);
    for (int key : {Qt::Key_End, Qt::Key_Home}) {
        press(key);
        EXPECT_EQ(control->GridControl().Col(), 1) << "nothing editable: column 1";
    }
}

TEST_F(Keys, DownAtTheEndGoesOnToTheNewRecordLine) {
    press(Qt::Key_End, Qt::ControlModifier);
    QList<int> ids{currentId()};
    // The loop is limited to 30 presses, so a Down that fails to reach the new-record line ends in
    // a failed check and not in an endless loop. Ids are collected only outside add mode, since
    // the new line is not one of the stored records.
    for (int i = 0; i < RecordCount && control->Recordset()->EditMode() != ado::adEditAdd; ++i) {
        press(Qt::Key_Down);
        EXPECT_LT(control->GridControl().Row(), control->GridControl().Rows());
        if (control->Recordset()->EditMode() != ado::adEditAdd)
            ids << currentId();
    }
    EXPECT_EQ(control->Recordset()->EditMode(), ado::adEditAdd);
    EXPECT_EQ(ids.last(), RecordCount);
    for (qsizetype i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1) << "one record a key";
}

TEST_F(Keys, OnAnEditableCheckBoxCellTheCellKeysStepAndWrap) {
    column("Id")->setReadOnly(true);
    column("C")->setReadOnly(true);
    column("D")->setWidth(0);
    // Check-box columns are the ones the fixture's handler lets into cell mode. That makes Left,
    // Right and Enter act here, while Right does nothing in the column-key test.
    for (const char *name : {"A", "B"}) {
        auto format = std::make_shared<com::StdDataFormat>();
        format->setType(com::StdDataFormat::fmtCheckbox);
        column(name)->setDataFormat(format);
    }
    // The column is chosen by its index, with the name left empty; the call takes one or the
    // other.
    control->SetActiveColumn(QString(), std::int16_t(column("A")->Index()));
    // Left and Right stop at the ends of the row, but Enter wraps. From B on record 1 it goes to A
    // on record 2, and Shift+Enter goes from there back to B on record 1.
    const struct {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *column;
        int id;
    } steps[] = {
        {"Right", Qt::Key_Right, Qt::NoModifier, "B", 1},
        {"Right after the last editable column", Qt::Key_Right, Qt::NoModifier, "B", 1},
        {"Left", Qt::Key_Left, Qt::NoModifier, "A", 1},
        {"Left before the first editable column", Qt::Key_Left, Qt::NoModifier, "A", 1},
        {"Enter", Qt::Key_Return, Qt::NoModifier, "B", 1},
        {"Enter at the end of the row", Qt::Key_Return, Qt::NoModifier, "A", 2},
        {"Shift+Enter at the start of the row", Qt::Key_Return, Qt::ShiftModifier, "B", 1},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, "A", 1},
    };
    for (const auto &s : steps) {
        press(s.key, s.modifiers);
        EXPECT_EQ(activeColumn(), QString::fromLatin1(s.column)) << s.what;
        EXPECT_EQ(currentId(), s.id) << s.what;
    }
}

TEST_F(Keys, NoKeyActsWhileTheRecordNumberBoxIsOpen) {
    int requeries = 0;
    control->BeforeRequery.connect([&](bool &) { ++requeries; });
    QWidget box(control.get());
    box.show();
    // The test hides the box later without taking the pointer away, so it is the box's being
    // visible that blocks the keys, not its being set.
    control->setRecordNumberBox(&box);
    for (int key : {Qt::Key_Down, Qt::Key_F5, Qt::Key_End})
        press(key);
    EXPECT_EQ(currentId(), 1);
    EXPECT_EQ(requeries, 0);
    box.hide();
    // The same key that was ignored above now moves the record, which shows that the earlier
    // presses were held back and not lost for another reason.
    press(Qt::Key_Down);
    EXPECT_EQ(currentId(), 2);
}

TEST_F(Keys, KeysOnATableWithoutRecordsDoNoHarm) {
    QWidget host;
    auto bare = forms::makeControl<dvw>();
    auto hostForm = std::make_shared<forms::Form>(&host);
    hostForm->Controls().Site(bare, QStringLiteral("dvw2"));
    for (std::int16_t key : {38, 40, 34, 33, 36, 35, 13, 27, 116, 187, 189, 189, 123}) {
        for (std::int16_t shift : {0, 1, 2, 4}) {
            // A fresh copy goes into each call, so whatever the handler does to its argument, the
            // next shift state starts again from the listed code.
            std::int16_t code = key;
            bare->KeyDownHandler(code, shift);
            // Visual Basic style errors are recorded in Err, so a handler that swallowed one would
            // still be noticed here.
            EXPECT_EQ(vb::Err().Number(), 0) << key << " " << shift;
        }
    }
    EXPECT_FALSE(bare->DeletePending()) << "nothing to mark for deletion";
    EXPECT_FALSE(bare->Recordset());
}

TEST_F(Keys, UndoKeysRestoreTheChangedValue) {
    const struct {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Esc", Qt::Key_Escape, Qt::NoModifier},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
        {"Alt+Backspace", Qt::Key_Backspace, Qt::AltModifier},
    };
    // Every pass makes the record dirty again, because the key of the pass before has restored it.
    // The expected a1 is the stored text of record 1.
    for (const auto &k : keys) {
        control->SetActiveColumn(QString(), std::int16_t(column("A")->Index()));
        column("A")->setValue(QStringLiteral("changed"));
        ASSERT_TRUE(control->Dirty()) << k.what;
        press(k.key, k.modifiers);
        EXPECT_FALSE(control->Dirty()) << k.what;
        EXPECT_EQ(column("A")->Value(), Variant("a1")) << k.what;
    }
}

TEST_F(Keys, RecordCommandKeys) {
    // The database count goes 30, 30, 29, 28, 28. The first Ctrl+minus only marks the record and
    // the second deletes it; Esc takes the mark back, so the next case again needs two presses.
    const struct {
        const char *what;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        int rowsAfter;
        bool pending;
    } cases[] = {
        {"Ctrl+minus marks", {{Qt::Key_Minus, Qt::ControlModifier}}, RecordCount, true},
        {"Esc withdraws the mark", {{Qt::Key_Escape, Qt::NoModifier}}, RecordCount, false},
        {"Ctrl+minus twice deletes",
         {{Qt::Key_Minus, Qt::ControlModifier}, {Qt::Key_Minus, Qt::ControlModifier}},
         RecordCount - 1,
         false},
        {"the keypad's minus too",
         {{Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier},
          {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier}},
         RecordCount - 2,
         false},
        {"minus without Ctrl does nothing",
         {{Qt::Key_Minus, Qt::NoModifier}},
         RecordCount - 2,
         false},
    };
    for (const auto &c : cases) {
        for (const auto &[key, modifiers] : c.keys)
            press(key, modifiers);
        EXPECT_EQ(count(), c.rowsAfter) << c.what;
        EXPECT_EQ(control->DeletePending(), c.pending) << c.what;
    }

    press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(control->Recordset()->EditMode(), ado::adEditAdd) << "Ctrl+plus adds a record";
}

TEST_F(Keys, ControlsPlacedInsideTheTableKeepTheirKeys) {
    auto field = forms::makeControl<TestField>();
    // The third argument places the field inside the table and not directly on the form, so its
    // keys could also reach the table.
    form->Controls().Site(field, QStringLiteral("txtA"), control->Extender());
    field->show();
    field->edit->setFocus();
    QTest::keyClicks(field->edit, QStringLiteral("ab"));
    // Sent straight to the text box, because press() would move the focus to the grid. The record
    // must stay and Esc must not undo the typed text.
    for (int key : {Qt::Key_Down, Qt::Key_Escape, Qt::Key_PageDown})
        QTest::keyClick(field->edit, Qt::Key(key));
    EXPECT_EQ(currentId(), 1);
    EXPECT_EQ(field->edit->text(), QStringLiteral("ab"));
}

TEST_F(Keys, OnADesignSurfaceKeysAreTheDesignersAndOnlyAHostsCallActs) {
    int requeries = 0;
    control->BeforeRequery.connect([&](bool &) { ++requeries; });
    // Takes the form out of user mode, where the same F5 press must no longer requery.
    form->setUserMode(false);
    press(Qt::Key_F5);
    EXPECT_EQ(requeries, 0);
    // The counter is still 0 after the key press and becomes 1 with this call, so the host's route
    // works while the keyboard's is shut.
    control->Aux(Variant::array(
        {Variant(std::int16_t(9)), Variant(std::int16_t(116)), Variant(std::int16_t(0))}));
    EXPECT_EQ(requeries, 1);
}

TEST_F(Keys, EachPressRunsTheHandlerOnce) {
    // From the grid (which also moves its cursor on its own) and from the
    // control itself.
    press(Qt::Key_Down);
    EXPECT_EQ(currentId(), 2);
    // Here the control itself gets the key, not its grid. If either route ran the handler twice,
    // the ids would skip a record instead of going 1, 2, 3.
    control->setFocus();
    QTest::keyClick(control.get(), Qt::Key_Down);
    EXPECT_EQ(currentId(), 3);
    EXPECT_EQ(control->GridControl().Row(), 3);
}
