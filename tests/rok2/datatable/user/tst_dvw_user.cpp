// The data table's grid as a user meets it: clicks and keys on the shown
// widgets, and after each step what the grid shows against the database.

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/twips.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/frmtxtzoom.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/frmerror.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

#include "tests/support/dvwuserfixture.h"

#include <functional>

using namespace CorvaneVm2;
using testsupport::DvwUser;

namespace {

const QString Pictures = QStringLiteral(OUTPUT_FOLDER);

class DvwUserTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useServersIn(SERVER_FOLDER); }
    void TearDown() override { forms::setLogicalDpiOverride(0, 0); }
    QTemporaryDir dir;
};

struct Step {
    const char *what;
    std::function<void(DvwUser &)> act;
    int current; // the current record's Id afterwards; 0: not checked
};

void runSteps(DvwUser &user, const std::vector<Step> &steps, const QString &where = QString()) {
    for (const Step &s : steps) {
        s.act(user);
        EXPECT_TRUE(user.showsDatabase(where)) << s.what;
        if (s.current > 0) {
            EXPECT_EQ(user.currentId(), s.current) << s.what;
            EXPECT_EQ(user.cursorId(), s.current) << s.what << ": the cursor row";
        }
    }
}

void key(DvwUser &u, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    u.press(k, m);
}

// The host moves the table's recordset and tells the table.
void hostSync(DvwUser &u, int id) {
    u.table().Sync(vb::Variant(std::int32_t(id)), QStringLiteral("Id"));
}
void hostMoveLast(DvwUser &u) {
    u.table().Recordset()->MoveLast();
    u.table().Sync();
}
void hostFind(DvwUser &u, int id) {
    u.table().Recordset()->Find(QStringLiteral("Id = %1").arg(id), 0, ado::adSearchForward,
                                vb::Variant(std::int32_t(ado::adBookmarkFirst)));
    u.table().Sync();
}

// Runs the steps on a table of 50 records shown at each logical resolution.
void atEachDpi(std::initializer_list<double> dpis, const std::function<void(DvwUser &)> &steps) {
    for (const double dpi : dpis) {
        SCOPED_TRACE(dpi);
        forms::setLogicalDpiOverride(dpi, dpi);
        QTemporaryDir folder;
        DvwUser user(folder.path(), 50);
        ASSERT_TRUE(user.open());
        steps(user);
    }
}

} // namespace

TEST_F(DvwUserTest, MovesShowTheDatabasesRows) {
    DvwUser user(dir.path(), 100);
    ASSERT_TRUE(user.open());
    const int lines = user.table().VisibleLines();
    ASSERT_GE(lines, 6);
    ASSERT_TRUE(user.showsDatabase());
    const int page = user.scrollBar().pageStep();
    const int last = 100;
    runSteps(user,
             {
                 {"click on row 2", [](DvwUser &u) { u.clickCell(2); }, 2},
                 {"Down", [](DvwUser &u) { key(u, Qt::Key_Down); }, 3},
                 {"click on row 1", [](DvwUser &u) { u.clickCell(1); }, 1},
                 {"click on row 4, City", [](DvwUser &u) { u.clickCell(4, 3); }, 4},
                 {"Up", [](DvwUser &u) { key(u, Qt::Key_Up); }, 3},
                 {"Page Down", [](DvwUser &u) { key(u, Qt::Key_PageDown); }, 3 + page},
                 {"Down past the window",
                  [&](DvwUser &u) {
                      for (int i = 0; i < lines; ++i)
                          key(u, Qt::Key_Down);
                  },
                  3 + page + lines},
                 {"Ctrl+End", [](DvwUser &u) { key(u, Qt::Key_End, Qt::ControlModifier); }, 0},
                 {"Ctrl+Home", [](DvwUser &u) { key(u, Qt::Key_Home, Qt::ControlModifier); }, 1},
                 {"Sync to record 50", [](DvwUser &u) { hostSync(u, 50); }, 50},
                 {"Down after Sync", [](DvwUser &u) { key(u, Qt::Key_Down); }, 51},
                 {"Ctrl+Home after Sync",
                  [](DvwUser &u) { key(u, Qt::Key_Home, Qt::ControlModifier); }, 1},
                 {"MoveLast by the host", [](DvwUser &u) { hostMoveLast(u); }, last},
                 {"Ctrl+Home after MoveLast",
                  [](DvwUser &u) { key(u, Qt::Key_Home, Qt::ControlModifier); }, 1},
                 {"Find by the host", [](DvwUser &u) { hostFind(u, 70); }, 70},
                 {"Up after Find", [](DvwUser &u) { key(u, Qt::Key_Up); }, 69},
                 {"scroll arrow down",
                  [](DvwUser &u) { u.clickScrollBar(QStyle::SC_ScrollBarAddLine); }, 0},
                 {"scroll page up",
                  [](DvwUser &u) { u.clickScrollBar(QStyle::SC_ScrollBarSubPage); }, 0},
                 {"click on row 3 after scrolling", [](DvwUser &u) { u.clickCell(3); }, 0},
             });
    EXPECT_EQ(user.currentId(), user.shownRows().at(2).first().toInt());
    user.grab(Pictures, QStringLiteral("grid-moves"));
}

TEST_F(DvwUserTest, EndOfTheTableFillsTheWindowFromAbove) {
    DvwUser user(dir.path(), 40);
    ASSERT_TRUE(user.open());
    const int lines = user.table().VisibleLines();
    key(user, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(user.showsDatabase());
    const QList<QStringList> shown = user.shownRows();
    // The last records and the new-record line fill the window.
    EXPECT_EQ(shown.size(), lines - 1);
    EXPECT_EQ(shown.at(shown.size() - 2).first(), QStringLiteral("40"));
    EXPECT_TRUE(shown.last().join(QString()).isEmpty()) << "the new-record line";
    EXPECT_EQ(user.scrollBar().value(), user.scrollBar().maximum());
    user.grab(Pictures, QStringLiteral("grid-end"));
    key(user, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(user.showsDatabase());
    EXPECT_EQ(user.currentId(), 1);
    EXPECT_EQ(user.scrollBar().value(), 1);
}

// Ctrl+End goes to the last record itself, not to the first record of the
// last page, whatever the table's size and wherever the window stood: the
// cursor and the window's last record row show it, and an edited record is
// saved on the way.
TEST_F(DvwUserTest, CtrlEndGoesToTheLastRecordItself) {
    for (const int records : {1, 3, 40, 275, 304}) {
        SCOPED_TRACE(records);
        QTemporaryDir folder;
        DvwUser user(folder.path(), records);
        ASSERT_TRUE(user.open());
        const QList<QStringList> before = user.databaseRows();
        const auto atTheLast = [&](const char *what) {
            SCOPED_TRACE(what);
            EXPECT_EQ(user.currentId(), records);
            EXPECT_EQ(user.cursorId(), records);
            ASSERT_FALSE(user.recordRows().isEmpty());
            EXPECT_EQ(user.recordRows().last().first(), QString::number(records))
                << "the window's last record row";
            EXPECT_TRUE(user.showsDatabase());
        };
        key(user, Qt::Key_End, Qt::ControlModifier);
        atTheLast("from the first record");
        key(user, Qt::Key_End, Qt::ControlModifier);
        atTheLast("again");
        // The window stands at the end already, the cursor on its first row.
        user.clickCell(1);
        key(user, Qt::Key_End, Qt::ControlModifier);
        atTheLast("from the window's first row");
        EXPECT_EQ(user.databaseRows(), before) << "moving changed no record";
        if (records == 1)
            continue; // the last record is the first: there is no other to go to
        // A record being edited is saved as the cursor leaves it.
        key(user, Qt::Key_Home, Qt::ControlModifier);
        user.clickCell(1, 2);
        key(user, Qt::Key_A, Qt::ControlModifier);
        user.type(QStringLiteral("Edited"));
        key(user, Qt::Key_End, Qt::ControlModifier);
        atTheLast("from an edited record");
        EXPECT_EQ(user.databaseRows().first().at(1), QStringLiteral("Edited"));
        EXPECT_EQ(user.databaseRows().mid(1), before.mid(1));
    }
}

// Ctrl+End while a large table's keys still arrive goes to the last record
// read so far, and on to the last record of all as soon as every key is
// there; a user who moved on meanwhile stays where he went.
TEST_F(DvwUserTest, CtrlEndWhileTheKeysStillArrive) {
    constexpr int Records = 20000;
    DvwUser user(dir.path(), Records);
    ASSERT_TRUE(user.open());
    // A condition the engine takes its time over for every row: its keys
    // arrive over a second or so.
    const QString where = QStringLiteral("length(hex(zeroblob(8000 + Id % 2))) > 0");
    auto fetching = [&] { return bool(user.table().Recordset()->State() & ado::adStateFetching); };
    for (const bool movesOn : {false, true}) {
        SCOPED_TRACE(movesOn ? "the user moves on" : "the user stays");
        // F5 keeps the view: from the top, the keys needed first are few.
        key(user, Qt::Key_Home, Qt::ControlModifier);
        user.table().setFilter(where);
        user.table().Refresh();
        // A filtered table opens in the background: its first rows first.
        user.refreshed();
        ASSERT_TRUE(fetching());
        key(user, Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(fetching()) << "the keys arrived too fast for this test";
        const int soFar = user.currentId();
        EXPECT_GT(soFar, 1);
        EXPECT_LT(soFar, Records);
        EXPECT_EQ(user.cursorId(), soFar);
        EXPECT_EQ(user.table().CurrentGridRow(), user.table().VisibleLines() - 1)
            << "on the window's last whole row";
        EXPECT_TRUE(user.showsDatabase(where));
        if (movesOn)
            key(user, Qt::Key_Home, Qt::ControlModifier);
        user.settle();
        const int expected = movesOn ? 1 : Records;
        EXPECT_EQ(user.currentId(), expected);
        EXPECT_EQ(user.cursorId(), expected);
        if (!movesOn) {
            EXPECT_EQ(user.recordRows().last().first(), QString::number(Records));
            EXPECT_EQ(user.scrollBar().value(), user.scrollBar().maximum());
            user.grab(Pictures, QStringLiteral("grid-end-after-fetch"));
        }
        EXPECT_TRUE(user.showsDatabase(where));
    }
}

TEST_F(DvwUserTest, ShortAndEmptyTables) {
    const struct {
        int records;
        int rows; // shown rows, the new-record line included
    } cases[] = {{3, 4}, {1, 2}, {0, 1}};
    for (const auto &c : cases) {
        QTemporaryDir folder;
        DvwUser user(folder.path(), c.records);
        ASSERT_TRUE(user.open());
        SCOPED_TRACE(c.records);
        EXPECT_EQ(user.shownRows().size(), c.rows);
        EXPECT_TRUE(user.showsDatabase());
        for (int row = 2; row <= c.records; ++row) {
            user.clickCell(row);
            EXPECT_EQ(user.currentId(), row);
            EXPECT_TRUE(user.showsDatabase()) << "after a click on row " << row;
            key(user, Qt::Key_Up);
            EXPECT_EQ(user.currentId(), row - 1);
            EXPECT_TRUE(user.showsDatabase()) << "after Up from row " << row;
        }
        if (c.records == 0) {
            // A new record is started on the only line.
            EXPECT_EQ(user.table().Recordset()->EditMode(), ado::adEditAdd);
            EXPECT_EQ(user.table().CurrentGridRow(), 1);
        }
    }
}

TEST_F(DvwUserTest, EditAndSave) {
    DvwUser user(dir.path(), 30);
    ASSERT_TRUE(user.open());
    auto storedName = [&](int id) {
        return testsupport::sqliteRows(user.file,
                                       QStringLiteral("SELECT Name FROM T WHERE Id = %1").arg(id))
            .value(0)
            .value(0);
    };
    user.clickCell(3, 2);
    txt *editor = user.table().CellEditor();
    ASSERT_TRUE(editor && editor->isVisible());
    key(user, Qt::Key_A, Qt::ControlModifier);
    user.type(QStringLiteral("Edited"));
    key(user, Qt::Key_Down);
    EXPECT_EQ(storedName(3), QStringLiteral("Edited"));
    EXPECT_TRUE(user.showsDatabase());
    EXPECT_EQ(user.currentId(), 4);

    // A new record on the new-record line, saved by leaving it.
    key(user, Qt::Key_End, Qt::ControlModifier);
    const int newLine = user.grid().Rows() - 1;
    user.clickCell(newLine, 2);
    EXPECT_EQ(user.table().Recordset()->EditMode(), ado::adEditAdd);
    user.type(QStringLiteral("Fresh"));
    key(user, Qt::Key_Up);
    EXPECT_EQ(storedName(31), QStringLiteral("Fresh"));
    EXPECT_TRUE(user.showsDatabase());
    user.grab(Pictures, QStringLiteral("grid-edited"));
}

// A click on the grey area below the last row is a click on no cell: it
// changes nothing, and every key typed then goes to the current cell, the
// first one as well. Before, the first key went to the grid and was lost,
// and the rest replaced the cell's text and was saved. Also after a new
// record was saved on the new-record line.
TEST_F(DvwUserTest, KeysTypedAfterAClickBelowTheRowsAllReachTheCurrentCell) {
    DvwUser user(dir.path(), 3);
    ASSERT_TRUE(user.open());
    auto storedNames = [&] {
        QStringList names;
        for (const QStringList &row :
             testsupport::sqliteRows(user.file, QStringLiteral("SELECT Name FROM T ORDER BY Id")))
            names << row.value(0);
        return names;
    };
    // Key by key as a keyboard types: each key goes to the focus of its time.
    auto typeKeyByKey = [](const QString &text) {
        for (const QChar c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QApplication::processEvents();
        }
    };
    auto clickBelowTheRows = [&] {
        const int last = user.grid().Rows() - 1;
        const QRect cell = user.grid().cellRect(last, 2);
        const QPoint below(cell.center().x(), cell.bottom() + 3 * cell.height());
        ASSERT_LT(below.y(), user.grid().viewport()->height()) << "no room below the rows";
        ASSERT_LT(user.grid().rowAt(below.y()), 0) << "the point lies on a row";
        QTest::mouseClick(user.grid().viewport(), Qt::LeftButton, {}, below);
        QApplication::processEvents();
    };

    user.clickCell(2, 2);
    key(user, Qt::Key_Escape);
    clickBelowTheRows();
    // The click changed nothing: the cell stays current and unchanged.
    EXPECT_EQ(user.grid().Row(), 2);
    EXPECT_EQ(user.grid().Col(), 2);
    EXPECT_FALSE(user.table().Dirty());
    txt *editor = user.table().CellEditor();
    typeKeyByKey(QStringLiteral("Zq"));
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->Text(), QStringLiteral("Zq"));
    key(user, Qt::Key_Down);
    EXPECT_EQ(storedNames(), (QStringList{"Name 1", "Zq", "Name 3"}));
    EXPECT_TRUE(user.showsDatabase());

    // A new record saved, then the same.
    const int newLine = user.grid().Rows() - 1;
    user.clickCell(newLine, 2);
    user.type(QStringLiteral("Fresh"));
    key(user, Qt::Key_Up);
    ASSERT_EQ(storedNames(), (QStringList{"Name 1", "Zq", "Name 3", "Fresh"}));
    clickBelowTheRows();
    typeKeyByKey(QStringLiteral("Dabc"));
    key(user, Qt::Key_Down);
    EXPECT_EQ(storedNames().mid(0, 3), (QStringList{"Name 1", "Zq", "Dabc"}));
    EXPECT_TRUE(user.showsDatabase());
}

// A new record typed cell by cell: each Tab keeps what was typed and goes
// on to the next cell, and leaving the line saves every value.
TEST_F(DvwUserTest, ANewRecordTypedAcrossItsCells) {
    DvwUser user(dir.path(), 3);
    ASSERT_TRUE(user.open());
    const int newLine = user.grid().Rows() - 1;
    user.clickCell(newLine, 2);
    // The click opens the cell's editor, as on any other line.
    ASSERT_TRUE(user.table().CellEditor() && user.table().CellEditor()->isVisible());
    user.type(QStringLiteral("Ann"));
    key(user, Qt::Key_Tab);
    EXPECT_EQ(user.grid().Col(), 3);
    EXPECT_EQ(user.grid().TextMatrix(newLine, 2), QStringLiteral("Ann"));
    user.type(QStringLiteral("Oslo"));
    // Shift+Tab goes back with both values kept.
    key(user, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(user.grid().Col(), 2);
    EXPECT_EQ(user.grid().TextMatrix(newLine, 3), QStringLiteral("Oslo"));
    ASSERT_TRUE(user.table().CellEditor() && user.table().CellEditor()->isVisible());
    EXPECT_EQ(user.table().CellEditor()->Text(), QStringLiteral("Ann"));
    key(user, Qt::Key_Up);
    EXPECT_EQ(testsupport::sqliteRows(user.file, QStringLiteral("SELECT Name, City FROM T WHERE "
                                                                "Id = 4")),
              (QList<QStringList>{{QStringLiteral("Ann"), QStringLiteral("Oslo")}}));
    EXPECT_TRUE(user.showsDatabase());
}

// The toolbar's New Record, then a click on a cell of the new record: what
// is typed there is the new record's, with no error on the way.
TEST_F(DvwUserTest, ANewRecordStartedFromTheToolbar) {
    DvwUser user(dir.path(), 30);
    ASSERT_TRUE(user.open());
    forms::ScriptedAnswerer answers;
    answers.setFailureHandler([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
    user.clickToolButton(QStringLiteral("New"));
    const int newLine = user.grid().Row();
    EXPECT_EQ(newLine, user.grid().Rows() - 1);
    EXPECT_EQ(user.table().Recordset()->EditMode(), ado::adEditAdd);
    user.clickCell(newLine, 3);
    ASSERT_TRUE(user.table().CellEditor() && user.table().CellEditor()->isVisible());
    user.type(QStringLiteral("Rome"));
    key(user, Qt::Key_Backtab, Qt::ShiftModifier);
    user.type(QStringLiteral("Bo"));
    key(user, Qt::Key_Up);
    EXPECT_EQ(testsupport::sqliteRows(user.file, QStringLiteral("SELECT Name, City FROM T WHERE "
                                                                "Id = 31")),
              (QList<QStringList>{{QStringLiteral("Bo"), QStringLiteral("Rome")}}));
    EXPECT_TRUE(user.showsDatabase());
    EXPECT_TRUE(answers.asked().empty());
}

// The walk that grows the record-count estimate reads ahead two pages; near
// the end of the records it stops at the last one, with no error shown.
TEST_F(DvwUserTest, AWalkPastTheLastRecordStopsThere) {
    DvwUser user(dir.path(), 30);
    ASSERT_TRUE(user.open());
    forms::ScriptedAnswerer answers;
    answers.setFailureHandler([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
    user.table().MoveNavBy(100);
    user.table().MoveNavBy(-100);
    EXPECT_TRUE(answers.asked().empty());
    // The grid still follows the user's moves.
    key(user, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(user.showsDatabase());
}

// A click on the scroll bar's arrow while a new record waits at the end
// leaves the window where it is; entering the new record's cell afterwards
// keeps the scroll bar on the window's top record.
TEST_F(DvwUserTest, TheScrollBarFollowsTheWindowFilledFromTheEnd) {
    DvwUser user(dir.path(), 30);
    ASSERT_TRUE(user.open());
    user.clickToolButton(QStringLiteral("New"));
    ASSERT_TRUE(user.showsDatabase());
    user.clickScrollBar(QStyle::SC_ScrollBarAddLine);
    EXPECT_TRUE(user.showsDatabase());
    user.clickCell(user.grid().Rows() - 1, 3);
    EXPECT_TRUE(user.showsDatabase());
    user.type(QStringLiteral("Rome"));
    key(user, Qt::Key_Up);
    EXPECT_EQ(
        testsupport::sqliteRows(user.file, QStringLiteral("SELECT City FROM T WHERE Id = 31")),
        (QList<QStringList>{{QStringLiteral("Rome")}}));
    EXPECT_TRUE(user.showsDatabase());
    // The next arrow moves the window by one record.
    const int top = user.scrollBar().value();
    user.clickScrollBar(QStyle::SC_ScrollBarSubLine);
    EXPECT_EQ(user.scrollBar().value(), top - 1);
    EXPECT_TRUE(user.showsDatabase());
}

// In the form view Tab goes from one field's box to the next one's.
TEST_F(DvwUserTest, TabInTheFormViewGoesToTheNextBox) {
    DvwUser user(dir.path(), 3);
    ASSERT_TRUE(user.open());
    user.clickToolButton(QStringLiteral("Form"));
    const QList<QLineEdit *> boxes = user.formBoxes();
    ASSERT_GE(boxes.size(), 3);
    QTest::mouseClick(boxes[1], Qt::LeftButton);
    ASSERT_TRUE(boxes[1]->hasFocus());
    EXPECT_EQ(boxes[1]->text(), QStringLiteral("Name 1"));
    key(user, Qt::Key_Tab);
    EXPECT_TRUE(boxes[2]->hasFocus());
    EXPECT_EQ(boxes[2]->text(), QStringLiteral("City 1"));
}

TEST_F(DvwUserTest, FilterShowsTheMatchingRows) {
    DvwUser user(dir.path(), 100);
    ASSERT_TRUE(user.open());
    const QString where = QStringLiteral("City = 'City 3'");
    user.table().setFilter(where);
    user.table().Refresh();
    user.settle();
    runSteps(user,
             {
                 {"filtered", [](DvwUser &) {}, 3},
                 {"Down", [](DvwUser &u) { key(u, Qt::Key_Down); }, 10},
                 {"Page Down", [](DvwUser &u) { key(u, Qt::Key_PageDown); }, 0},
                 {"Ctrl+End", [](DvwUser &u) { key(u, Qt::Key_End, Qt::ControlModifier); }, 0},
                 {"Ctrl+Home", [](DvwUser &u) { key(u, Qt::Key_Home, Qt::ControlModifier); }, 3},
             },
             where);
}

TEST_F(DvwUserTest, ScrollingClosesTheEditorOverAnotherRecord) {
    DvwUser user(dir.path(), 100);
    ASSERT_TRUE(user.open());
    user.clickCell(2, 2);
    txt *editor = user.table().CellEditor();
    ASSERT_TRUE(editor && editor->isVisible());
    const struct {
        QStyle::SubControl part;
        bool editorShown; // the current record still has a row
    } steps[] = {
        {QStyle::SC_ScrollBarAddLine, true},
        {QStyle::SC_ScrollBarAddLine, false},
        {QStyle::SC_ScrollBarAddPage, false},
        {QStyle::SC_ScrollBarSubPage, false},
    };
    for (const auto &s : steps) {
        user.clickScrollBar(s.part);
        EXPECT_TRUE(user.showsDatabase());
        EXPECT_EQ(user.currentId(), 2);
        EXPECT_EQ(editor->isVisible(), s.editorShown);
        if (editor->isVisible()) {
            // Over the current record's cell.
            const int row = user.table().CurrentGridRow();
            ASSERT_GT(row, 0);
            const QRect cell = user.grid().cellRect(row, 2);
            const QPoint centre =
                user.grid().viewport()->mapFrom(&user.table(), editor->geometry().center());
            EXPECT_TRUE(cell.contains(centre));
            EXPECT_EQ(user.grid().TextMatrix(row, 1), QStringLiteral("2"));
        }
    }
}

TEST_F(DvwUserTest, ANewConnectionLeavesAGridThatTakesClicks) {
    DvwUser user(dir.path(), 20);
    ASSERT_TRUE(user.open());
    // A requery keeps the column the user works in.
    user.clickCell(2, 3);
    key(user, Qt::Key_F5);
    user.settle();
    EXPECT_TRUE(user.showsDatabase());
    EXPECT_EQ(user.table().ActiveColumn()->Name(), QStringLiteral("City"));

    user.table().setConnection(
        testsupport::openNewDatabase(dir.filePath(QStringLiteral("o.sqlite"))));
    ASSERT_FALSE(user.table().Recordset());
    user.clickCell(3, 2);
    user.clickCell(4, 0); // the record-mark column
    key(user, Qt::Key_Down);
    // Back on the first connection the record-mark column selects again.
    user.table().setConnection(user.con);
    user.table().Refresh();
    user.settle();
    EXPECT_TRUE(user.showsDatabase());
    user.clickCell(3, 0);
    EXPECT_EQ(user.currentId(), 3);
    EXPECT_EQ(user.grid().Col(), 0);
    EXPECT_EQ(user.grid().ColSel(), user.grid().Cols() - 1);
}

TEST_F(DvwUserTest, VisibleLinesCountsTheRowsShown) {
    atEachDpi({96.0, 120.0}, [](DvwUser &user) {
        forms::FlexGrid &grid = user.grid();
        const int lines = user.table().VisibleLines();
        // Every line starts inside the grid, all but the last end inside it.
        const int height = grid.viewport()->height();
        ASSERT_GT(lines, 1);
        ASSERT_LT(lines, grid.Rows() + 1);
        for (int row = 1; row < lines; ++row) {
            const QRect r = grid.cellRect(row, 1);
            ASSERT_FALSE(r.isNull()) << row;
            EXPECT_LE(r.bottom(), height) << row;
        }
        EXPECT_FALSE(grid.cellRect(lines, 1).isNull());
        const int rowHeight = grid.cellRect(1, 1).height();
        EXPECT_GE(grid.cellRect(1, 1).top() + lines * rowHeight, height) << "no line more fits";

        // The host sets it: the window takes what the grid can show.
        com::callByName(user.host.table, u"VisibleLines", com::InvokePropertyPut,
                        {vb::Variant(std::int16_t(3))});
        // The lines asked for, and the one more that the grid has room for.
        EXPECT_EQ(user.table().VisibleLines(), 4);
        EXPECT_EQ(user.shownRows().size(), 4);
        EXPECT_TRUE(user.showsDatabase());
        EXPECT_EQ(
            vb::CLng(com::callByName(user.host.table, u"VisibleLines", com::InvokePropertyGet)), 4);
    });
}

TEST_F(DvwUserTest, ARefusedSaveKeepsTheUserOnTheRecord) {
    const struct {
        const char *what;
        bool cancelInHandler; // else the database refuses
    } cases[] = {{"the host cancels BeforeUpdate", true}, {"the database refuses", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        DvwUser user(folder.path(), 20);
        user.con->Execute(
            QStringLiteral("CREATE TRIGGER NoBad BEFORE UPDATE ON T WHEN NEW.Name = 'bad' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        ASSERT_TRUE(user.open());
        if (c.cancelInHandler)
            user.table().BeforeUpdate.connect([](bool &fCancel) { fCancel = true; });
        // The database's refusal is shown once for the key, once for the
        // click.
        forms::ScriptedAnswerer answers;
        const std::size_t dialogs = c.cancelInHandler ? 0 : 2;
        for (std::size_t i = 0; i < dialogs; ++i)
            answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
                auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
                ASSERT_TRUE(dialog);
                dialog->cmdCmd(1)->click();
            });
        user.clickCell(3, 2);
        key(user, Qt::Key_A, Qt::ControlModifier);
        user.type(QStringLiteral("bad"));
        key(user, Qt::Key_Down);
        EXPECT_EQ(user.currentId(), 3);
        EXPECT_EQ(user.cursorId(), 3);
        EXPECT_TRUE(user.table().Dirty()) << "the typed value stays";
        EXPECT_EQ(user.databaseRows().at(2).at(1), QStringLiteral("Name 3"));
        EXPECT_EQ(user.shownRows().at(3), user.databaseRows().at(3)) << "the row below";
        user.clickCell(5, 2);
        EXPECT_EQ(user.currentId(), 3) << "a click elsewhere is refused too";
        EXPECT_EQ(answers.asked().size(), dialogs);
        if (!c.cancelInHandler)
            continue;
        // Back in the cell, a value the save takes lets the user go on.
        user.table().BeforeUpdate.disconnectAll();
        user.clickCell(3, 2);
        key(user, Qt::Key_A, Qt::ControlModifier);
        user.type(QStringLiteral("good"));
        key(user, Qt::Key_Down);
        EXPECT_EQ(user.databaseRows().at(2).at(1), QStringLiteral("good"));
        EXPECT_EQ(user.currentId(), 4);
        EXPECT_TRUE(user.showsDatabase());
    }
}

TEST_F(DvwUserTest, EscapeTwiceAfterARefusedSaveRestoresTheRecord) {
    // What the database refuses the typed name for, and how the user tries
    // to leave the record.
    const QString unique = QStringLiteral("CREATE UNIQUE INDEX NameOnce ON T (Name)");
    const QString trigger =
        QStringLiteral("CREATE TRIGGER NoBad BEFORE UPDATE ON T WHEN NEW.Name = 'bad' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const struct {
        const char *what;
        QString constraint;
        QString typed;
        bool byClick; // else by the Down key
    } cases[] = {{"UNIQUE, Down", unique, QStringLiteral("Name 5"), false},
                 {"UNIQUE, a click", unique, QStringLiteral("Name 5"), true},
                 {"a trigger, Down", trigger, QStringLiteral("bad"), false},
                 {"a trigger, a click", trigger, QStringLiteral("bad"), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        DvwUser user(folder.path(), 20);
        user.con->Execute(c.constraint);
        ASSERT_TRUE(user.open());
        forms::ScriptedAnswerer answers;
        answers.setFailureHandler(
            [](const QString &why) { ADD_FAILURE() << "unexpected: " << why.toStdString(); });
        answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
            ASSERT_TRUE(dialog);
            dialog->cmdCmd(1)->click();
        });
        user.clickCell(3, 2);
        // The mark of the clean current record, as the user sees it.
        const QRect markCell = user.grid().cellRect(3, 0);
        const QImage cleanMark = user.grid().viewport()->grab(markCell).toImage();
        key(user, Qt::Key_A, Qt::ControlModifier);
        user.type(c.typed);
        if (c.byClick)
            user.clickCell(6, 2);
        else
            key(user, Qt::Key_Down);
        ASSERT_EQ(answers.asked().size(), 1u) << "the refusal is shown";
        ASSERT_EQ(user.currentId(), 3);
        ASSERT_TRUE(user.table().Dirty());
        EXPECT_NE(user.grid().viewport()->grab(markCell).toImage(), cleanMark)
            << "the mark of an edited record";

        key(user, Qt::Key_Escape); // the cell's edit
        key(user, Qt::Key_Escape); // the record's edit
        EXPECT_FALSE(user.table().Dirty());
        EXPECT_EQ(user.table().Recordset()->EditMode(), ado::adEditNone);
        EXPECT_EQ(user.shownRows().at(2), user.databaseRows().at(2)) << "the stored values again";
        EXPECT_EQ(user.table().CellEditor()->Text(), QStringLiteral("Name 3"));
        EXPECT_EQ(user.grid().viewport()->grab(markCell).toImage(), cleanMark)
            << "the mark of a clean current record";
        EXPECT_TRUE(user.showsDatabase());

        // Leaving the record saves nothing and asks nothing.
        key(user, Qt::Key_Down);
        EXPECT_EQ(user.currentId(), 4);
        user.clickCell(6, 2);
        EXPECT_EQ(user.currentId(), 6);
        EXPECT_EQ(answers.asked().size(), 1u) << "no second save was tried";
        EXPECT_TRUE(user.showsDatabase());
        EXPECT_EQ(user.databaseRows().at(2).at(1), QStringLiteral("Name 3"));
    }
}

TEST_F(DvwUserTest, EditorAndZoomStandOverTheCell) {
    atEachDpi({96.0, 120.0, 100.0, 144.0}, [](DvwUser &user) {
        forms::FlexGrid &grid = user.grid();
        const int line = grid.GridLines() == 0 ? 0 : 1;
        const struct { int row, col; } cells[] = {{3, 2}, {5, 3}, {1, 2}};
        for (const auto &c : cells) {
            SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col);
            user.clickCell(c.row, c.col);
            txt *editor = user.table().CellEditor();
            ASSERT_TRUE(editor && editor->isVisible());
            // The editor covers the cell up to its grid lines.
            const QRect cell = grid.cellRect(c.row, c.col);
            const QRect shown(grid.viewport()->mapFrom(editor->parentWidget(), editor->pos()),
                              editor->size());
            // It starts at the cell's corner, as high as the cell, and
            // ends a little before the cell's right line.
            EXPECT_EQ(shown.topLeft(), cell.topLeft());
            EXPECT_EQ(shown.height(), cell.height() - line);
            EXPECT_LE(shown.right(), cell.right() - line);
            EXPECT_GE(shown.right(), cell.right() - line - 2);
        }
        // The zoom of a long text opens under the cell, flush with its left;
        // a text wider than the room there wraps.
        for (const int length : {40, 120}) {
            SCOPED_TRACE(length);
            user.clickCell(4, 2);
            user.type(QString(length, QLatin1Char('x')));
            key(user, Qt::Key_F4);
            auto *zoom = user.table().TextZoom();
            ASSERT_TRUE(zoom && zoom->isVisible());
            const QRect cell = user.grid().cellRect(4, 2);
            const QPoint under = grid.viewport()->mapToGlobal(cell.bottomLeft());
            const QRect screen = zoom->screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(zoom->frameGeometry()));
            EXPECT_EQ(zoom->pos(), under);
            if (length == 120) {
                // Wider than the room: wrapped at half the screen's width.
                EXPECT_LE(zoom->width(), std::max(CorvaneVm2::frmTxtZoom::DesignSize().width(),
                                                  screen.width() / 2));
                EXPECT_GT(static_cast<CorvaneVm2::frmTxtZoom *>(zoom)
                              ->txt1->document()
                              ->firstBlock()
                              .layout()
                              ->lineCount(),
                          1);
            }
            if (forms::twipsPerPixelX() == 12.0 && length == 40)
                user.grab(Pictures, QStringLiteral("grid-zoom-120dpi"));
            key(user, Qt::Key_Escape);
            key(user, Qt::Key_Escape);
        }
    });
}

TEST_F(DvwUserTest, ARequeryKeepsTheView) {
    DvwUser user(dir.path(), 100);
    ASSERT_TRUE(user.open());
    user.clickCell(2, 3);
    key(user, Qt::Key_PageDown);
    key(user, Qt::Key_PageDown);
    user.clickCell(3, 3);
    const int current = user.currentId();
    const int top = user.scrollBar().value();
    ASSERT_GT(top, 1);
    ASSERT_TRUE(user.showsDatabase());
    const QList<QStringList> before = user.shownRows();

    key(user, Qt::Key_F5);
    user.settle();
    EXPECT_EQ(user.scrollBar().value(), top);
    EXPECT_EQ(user.shownRows(), before);
    EXPECT_TRUE(user.showsDatabase());
    EXPECT_EQ(user.currentId(), current);
    EXPECT_EQ(user.cursorId(), current);
    EXPECT_EQ(user.grid().Row(), 3);
    EXPECT_EQ(user.table().ActiveColumn()->Name(), QStringLiteral("City"));

    // The restored window goes on like any other.
    runSteps(user,
             {
                 {"Down", [](DvwUser &u) { key(u, Qt::Key_Down); }, current + 1},
                 {"Ctrl+End", [](DvwUser &u) { key(u, Qt::Key_End, Qt::ControlModifier); }, 0},
                 {"Ctrl+Home", [](DvwUser &u) { key(u, Qt::Key_Home, Qt::ControlModifier); }, 1},
             });
}

TEST_F(DvwUserTest, ColumnsOfTheSameNameShowTheirOwnFields) {
    // A join's result often has two fields of one name: each column shows
    // the field at its own place, not the first one of that name.
    DvwUser user(dir.path(), 5);
    user.con->Execute(QStringLiteral("CREATE TABLE C (Id INTEGER PRIMARY KEY, Name TEXT)"));
    user.con->Execute(
        QStringLiteral("INSERT INTO C SELECT Id, 'Town ' || (Id * 10) FROM T WHERE Id <= 5"));
    user.host.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&user.host.window));
    testsupport::openTable(user.table(), user.con, QStringLiteral("T JOIN C ON C.Id = T.Id"),
                           QStringLiteral("T.Id"), QStringLiteral("T.Id, T.Name, C.Name"));
    user.settle();
    const QList<QStringList> db = testsupport::sqliteRows(
        user.file, QStringLiteral("SELECT T.Id, T.Name, C.Name FROM T JOIN C ON C.Id = T.Id "
                                  "ORDER BY T.Id"));
    ASSERT_EQ(db.size(), 5);
    auto shown = [&] {
        QList<QStringList> rows = user.shownRows();
        while (!rows.isEmpty() && rows.last().join(QString()).isEmpty())
            rows.removeLast();
        return rows;
    };
    EXPECT_EQ(shown(), db);
    user.clickCell(3, 3);
    user.press(Qt::Key_Down);
    EXPECT_EQ(shown(), db) << "after a click and a move";
    EXPECT_EQ(user.grid().TextMatrix(user.grid().Row(), 3), db.at(3).at(2));
}

// The grid keeps what it drew of the values it showed: paging away and back
// shows the database's rows each time, and the first window again looks as
// it did when the table opened.
TEST_F(DvwUserTest, PagingAwayAndBackPaintsTheFirstWindowAgain) {
    DvwUser user(dir.path(), 100);
    ASSERT_TRUE(user.open());
    const auto picture = [&] { return user.grid().viewport()->grab().toImage(); };
    const QImage first = picture();
    const QList<QStringList> firstRows = user.shownRows();
    key(user, Qt::Key_PageDown);
    ASSERT_TRUE(user.showsDatabase());
    EXPECT_NE(user.shownRows(), firstRows);
    EXPECT_NE(picture(), first);
    key(user, Qt::Key_PageDown);
    ASSERT_TRUE(user.showsDatabase());
    key(user, Qt::Key_Home, Qt::ControlModifier);
    ASSERT_TRUE(user.showsDatabase());
    EXPECT_EQ(user.shownRows(), firstRows);
    EXPECT_EQ(user.currentId(), 1);
    EXPECT_EQ(picture(), first);
    user.grab(Pictures, QStringLiteral("grid-paged-back"));
}

// A new record the database refuses: the caret stands in the cell the
// refusal is about, what the user types next goes there and mends it, and
// Escape twice drops the new record without a question. A new record
// starts in its first cell that takes typing, wherever the user was before.
TEST_F(DvwUserTest, ARefusedNewRecordKeepsTheCaretInTheCellItIsAbout) {
    const struct {
        const char *what;
        const char *name; // typed into Name before the save; empty: nothing
        const char *mend; // typed into the cell the refusal is about
        bool discard;     // Escape twice instead of mending
    } cases[] = {{"NOT NULL, mended", "", "Ann", false},
                 {"UNIQUE, mended", "Name 2", "Bea", false},
                 {"NOT NULL, dropped", "", "", true},
                 {"UNIQUE, dropped", "Name 2", "", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        DvwUser user(folder.path(), 3);
        for (const char *sql :
             {"ALTER TABLE T RENAME TO Old",
              "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE, City TEXT)",
              "INSERT INTO T SELECT * FROM Old", "DROP TABLE Old"})
            user.con->Execute(QString::fromLatin1(sql));
        ASSERT_TRUE(user.open());
        const QList<QStringList> before = user.databaseRows();
        forms::ScriptedAnswerer answers;
        answers.setFailureHandler(
            [](const QString &why) { ADD_FAILURE() << "unexpected: " << why.toStdString(); });
        QString said;
        answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
            ASSERT_TRUE(dialog);
            said = dialog->txtDescription()->toPlainText();
            dialog->cmdCmd(1)->click();
        });
        user.clickCell(2, 3); // the user worked in City last
        user.clickToolButton(QStringLiteral("New"));
        const int newLine = user.grid().Row();
        ASSERT_EQ(newLine, user.grid().Rows() - 1);
        txt *editor = user.table().CellEditor();
        ASSERT_TRUE(editor && editor->isVisible());
        EXPECT_FALSE(editor->Locked());
        const int first = user.grid().Col();
        EXPECT_LT(first, 3) << "the new record starts in its first cell that takes typing";
        // To Name, typed or left empty, then City.
        while (user.grid().Col() < 2)
            key(user, Qt::Key_Tab);
        user.type(QString::fromLatin1(c.name));
        key(user, Qt::Key_Tab);
        ASSERT_EQ(user.grid().Col(), 3);
        user.type(QStringLiteral("Oslo"));
        key(user, Qt::Key_Up); // leaving the record saves it
        ASSERT_EQ(answers.asked().size(), 1u) << "the refusal is shown once";
        EXPECT_TRUE(said.contains(QStringLiteral("Name"))) << said.toStdString();
        EXPECT_EQ(user.grid().Row(), newLine) << "the user stays on the new record";
        EXPECT_EQ(user.grid().Col(), 2) << "the caret is in the cell the refusal is about";
        ASSERT_TRUE(editor->isVisible());
        EXPECT_FALSE(editor->Locked());
        EXPECT_EQ(editor->Text(), QString::fromLatin1(c.name)) << "what was typed stays";
        EXPECT_EQ(user.grid().TextMatrix(newLine, 3), QStringLiteral("Oslo"));
        EXPECT_EQ(user.databaseRows(), before);
        if (c.discard) {
            key(user, Qt::Key_Escape);
            key(user, Qt::Key_Escape);
            EXPECT_EQ(answers.asked().size(), 1u) << "no question";
            EXPECT_EQ(user.table().Recordset()->EditMode(), ado::adEditNone);
            EXPECT_TRUE(user.showsDatabase());
            EXPECT_EQ(user.recordRows(), before);
            EXPECT_EQ(user.databaseRows(), before);
            continue;
        }
        key(user, Qt::Key_A, Qt::ControlModifier);
        user.type(QString::fromLatin1(c.mend));
        key(user, Qt::Key_Up);
        EXPECT_EQ(answers.asked().size(), 1u);
        QList<QStringList> expected = before;
        expected << QStringList{QStringLiteral("4"), QString::fromLatin1(c.mend),
                                QStringLiteral("Oslo")};
        EXPECT_EQ(user.databaseRows(), expected);
        EXPECT_TRUE(user.showsDatabase());
    }
}
