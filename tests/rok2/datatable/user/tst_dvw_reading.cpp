// Reading and moving in a data table as a user does: what a cell shows is the
// value or visibly less of it, and the record the user works on goes where
// the user looks.

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/twips.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/frmvscpos.h"
#include "rok2/fields/txt.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include "tests/support/dvwuserfixture.h"
#include "tests/support/eventsrun.h"

#include <algorithm>

using namespace CorvaneVm2;
using testsupport::DvwUser;

namespace {

// Drives a data table with real mouse and key events and compares what the user would see with the
// grid's own texts, the current record and the database. Tests on wide values build a two-row
// table through WideValues, while those on moving between records use DvwUser with numbered
// records. ShownText is what a cell paints and TextMatrix the whole value behind it, so the pair
// tells a cut value from a complete one. The order within a test matters: the table is opened
// first, then input is sent, and queued events are processed before geometry or focus is read.
const QString ReadingPictures = QStringLiteral(OUTPUT_FOLDER);

class DvwReadingTest : public ::testing::Test {
protected:
    // The DPI is fixed at 96 before a test body creates its window, so the pixel sizes don't
    // depend on the screen the run happens on.
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        forms::setLogicalDpiOverride(96, 96);
    }
    void TearDown() override { forms::setLogicalDpiOverride(0, 0); }
    QTemporaryDir dir;
};

// A table of wide values beside a narrow one.
struct WideValues {
    // The member order matters: the host form is declared after the connection, so it is destroyed
    // first, while this struct still holds the connection.
    explicit WideValues(const QString &folder)
        : file(QDir(folder).filePath(QStringLiteral("wide.sqlite"))) {
        con = testsupport::openNewDatabase(file);
        con->Execute(QStringLiteral("CREATE TABLE W (Id INTEGER PRIMARY KEY, Pi REAL, "
                                    "Amount REAL, HireDate DATETIME, Note TEXT, N INTEGER)"));
        // Row 1 holds the values that are hard to fit, with a Note of 300 letters, and row 2 holds
        // short ones. A column can thus be seen cutting one value while showing its neighbour
        // whole.
        con->Execute(
            QStringLiteral(
                "INSERT INTO W VALUES (1, 3.14159265358979, 99999999.99, '2024-01-08 09:30:00', "
                "'%1', 7), (2, 2.5, 12.5, '2023-12-31 23:59:59', 'short', 8)")
                .arg(QString(300, QLatin1Char('x'))));
    }
    bool open() {
        host.window.resize(1200, 300);
        host.table->resize(1180, 280);
        return testsupport::showAndOpen(host, con, QStringLiteral("W"), QStringLiteral("Id"));
    }
    forms::FlexGrid &grid() { return host.table->GridControl(); }
    // The index is looked up by name on each call and serves directly as the grid's column number.
    int col(const QString &name) { return host.table->Columns()->Item(name)->Index(); }

    QString file;
    ado::ConnectionPtr con;
    testsupport::HostForm host{QStringLiteral("frmWide"), QSize(1200, 300), QSize(1180, 280)};
};

// Empty text is refused explicitly because std::all_of is true for an empty range; a blank cell
// would otherwise pass as a cut number.
bool allHashes(const QString &text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('#'); });
}

// The box texts of the form view, top to bottom.
QStringList formTexts(const DvwUser &user) {
    QStringList texts;
    for (QLineEdit *box : user.formBoxes())
        texts << box->text();
    return texts;
}

} // namespace

TEST_F(DvwReadingTest, ColumnsOpenWideEnoughForTheirHeadingAndFirstValues) {
    WideValues wide(dir.path());
    ASSERT_TRUE(wide.open());
    forms::FlexGrid &grid = wide.grid();
    // Note is left out because its 300 letters are meant to be cut; it has its own checks below.
    for (const char *name : {"Pi", "Amount", "HireDate", "N"}) {
        SCOPED_TRACE(name);
        const int c = wide.col(QString::fromLatin1(name));
        // Row 0 is the heading and rows 1 and 2 are the two records, so a heading that is cut
        // fails as well.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(grid.ShownText(row, c), grid.TextMatrix(row, c)) << "row " << row;
    }
    // The values are those of the database, whole.
    EXPECT_TRUE(grid.TextMatrix(1, wide.col(QStringLiteral("Pi"))).startsWith(u"3.14159265"));
    // In 2024-01-08 09:30:00 the digits 30 occur only in the minutes, so this shows that the time
    // is kept without fixing the date format.
    EXPECT_TRUE(grid.TextMatrix(1, wide.col(QStringLiteral("HireDate"))).contains(u"30"));
    EXPECT_EQ(wide.host.table->Columns()->Item(QStringLiteral("N"))->Width(), 1000)
        << "a column of short values keeps the standard width";

    // A long text opens the column only up to a width that leaves room for
    // the others, and shows that it goes on.
    const int note = wide.col(QStringLiteral("Note"));
    EXPECT_LT(grid.cellRect(1, note).width(), grid.viewport()->width() / 2);
    const QString shown = grid.ShownText(1, note);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Dropping the last character removes the ellipsis, and what is left must be the beginning of
    // the stored text.
    EXPECT_TRUE(grid.TextMatrix(1, note).startsWith(shown.chopped(1)));
    EXPECT_EQ(grid.ShownText(2, note), QStringLiteral("short"));
    wide.host.window.grab().save(
        QDir(ReadingPictures).filePath(QStringLiteral("grid-wide-values.png")));
}

// The two kinds of value are cut differently. The first digits of 99999999.99 would read as a
// smaller amount, so a number turns into hashes, while the beginning of a date or text still reads
// as a beginning.
TEST_F(DvwReadingTest, AValueTooWideForTheWidthSetShowsItIsCut) {
    WideValues wide(dir.path());
    ASSERT_TRUE(wide.open());
    forms::FlexGrid &grid = wide.grid();
    const struct {
        const char *column;
        bool number; // shown as '#' when cut, else ending in an ellipsis
    } cases[] = {{"Pi", true}, {"Amount", true}, {"HireDate", false}, {"Note", false}};
    std::vector<std::int32_t> set;
    for (const auto &c : cases) {
        const ColumnPtr column = wide.host.table->Columns()->Item(QString::fromLatin1(c.column));
        column->setWidth(500);
        // The width is read back rather than assumed to be 500, so the check after the requery
        // compares with what the column really took.
        set.push_back(column->Width());
    }
    // The widths the host set hold after a requery.
    wide.host.table->Refresh();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.column);
        const ColumnPtr column = wide.host.table->Columns()->Item(QString::fromLatin1(c.column));
        EXPECT_EQ(column->Width(), set[i]);
        const QString whole = grid.TextMatrix(1, column->Index());
        const QString shown = grid.ShownText(1, column->Index());
        // A value that still fits has no cut form to check, so the case stops here if 500 was wide
        // enough.
        ASSERT_NE(shown, whole);
        if (c.number) {
            EXPECT_TRUE(allHashes(shown)) << shown.toStdString();
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << "the start of the value";
        }
    }
    wide.host.window.grab().save(
        QDir(ReadingPictures).filePath(QStringLiteral("grid-cut-values.png")));
}

TEST_F(DvwReadingTest, AWidthTheUserDraggedHoldsAfterARequery) {
    WideValues wide(dir.path());
    ASSERT_TRUE(wide.open());
    forms::FlexGrid &grid = wide.grid();
    const int c = wide.col(QStringLiteral("Pi"));
    const QRect heading = grid.cellRect(0, c);
    // The border at the heading's right edge, dragged to the left.
    const QPoint border(heading.right(), heading.center().y());
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, border);
    QTest::mouseMove(grid.viewport(), border - QPoint(heading.width() / 2, 0));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                        border - QPoint(heading.width() / 2, 0));
    QApplication::processEvents();
    // The width is measured after the drag instead of computed from the mouse path, so the test
    // doesn't depend on how the grid rounds or offsets the drop.
    const int dragged = grid.cellRect(0, c).width();
    ASSERT_LT(dragged, heading.width()) << "the drag narrowed the column";
    EXPECT_TRUE(allHashes(grid.ShownText(1, c)));
    wide.host.table->Refresh();
    EXPECT_EQ(grid.cellRect(0, c).width(), dragged);
}

TEST_F(DvwReadingTest, DraggingTheThumbTakesTheRecordAlong) {
    DvwUser user(dir.path(), 100);
    ASSERT_TRUE(user.open());
    // Starting on record 2 gives a known place that differs from where the drag ends, so the later
    // change of record can only come from the movement.
    user.clickCell(2, 2);
    ASSERT_EQ(user.currentId(), 2);
    QScrollBar &bar = user.scrollBar();
    const QRect thumb = user.scrollBarPart(QStyle::SC_ScrollBarSlider);
    ASSERT_FALSE(thumb.isEmpty());
    const QPoint from = thumb.center();
    // The thumb travels a third of the bar's height, which in a table of 100 records must carry
    // the view past record 10.
    const QPoint to = from + QPoint(0, bar.height() / 3);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i) {
        // The moves are built by hand so that they report the left button as held, which
        // QScrollBar needs to keep dragging. For a travel of 80 pixels the four steps fall at 20,
        // 40, 60 and 80.
        QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 4,
                         bar.mapToGlobal(from + (to - from) * i / 4), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&bar, &move);
    }
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
    // The first column of a shown row is its Id, and the Ids run with the positions, so this
    // number serves both as record and as place in the view.
    const int top = user.shownRows().first().first().toInt();
    ASSERT_GT(top, 10) << "the window moved";
    EXPECT_EQ(user.currentId(), top) << "the record at the window's top";
    EXPECT_EQ(user.cursorId(), top);
    EXPECT_TRUE(user.showsDatabase());
    user.press(Qt::Key_Down);
    EXPECT_EQ(user.currentId(), top + 1) << "Down goes on from there";
    EXPECT_TRUE(user.showsDatabase());
    // The arrows of the bar move the view only.
    user.clickScrollBar(QStyle::SC_ScrollBarAddLine);
    // The current record is still the one Down reached, although the view has moved on by a line.
    EXPECT_EQ(user.currentId(), top + 1);
    EXPECT_TRUE(user.showsDatabase());
}

TEST_F(DvwReadingTest, CtrlGTakesTheRecordToTheNumberTyped) {
    const struct {
        const char *typed;
        // The record expected after Return: 500 lies beyond the 100 records and ends on the last
        // one.
        int current;
    } cases[] = {{"40", 40}, {"1", 1}, {"99", 99}, {"500", 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh folder gives each case its own database and table, so no position carries over
        // from the number typed before.
        QTemporaryDir folder;
        DvwUser user(folder.path(), 100);
        ASSERT_TRUE(user.open());
        user.clickCell(3, 2);
        user.press(Qt::Key_G, Qt::ControlModifier);
        // The cast is unchecked and relies on the box being a frmVscPos. A null pointer stays null
        // through it, so the assertion below still catches a box that did not open.
        auto *box = static_cast<frmVscPos *>(user.table().RecordNumberBox());
        ASSERT_TRUE(box && box->txtVscPos->hasFocus());
        user.type(QString::fromLatin1(c.typed));
        user.press(Qt::Key_Return);
        EXPECT_FALSE(user.table().RecordNumberBox());
        EXPECT_EQ(user.currentId(), c.current);
        EXPECT_EQ(user.cursorId(), c.current);
        EXPECT_TRUE(user.showsDatabase());
        user.press(Qt::Key_Up);
        // Up goes one record back but stops at the first: 40 gives 39, 500 gives 99, and 1 stays
        // 1.
        EXPECT_EQ(user.currentId(), std::max(c.current - 1, 1));
        EXPECT_TRUE(user.showsDatabase());
    }
}

TEST_F(DvwReadingTest, TheFormViewChangesRecordByKeys) {
    DvwUser user(dir.path(), 30);
    ASSERT_TRUE(user.open());
    user.clickToolButton(QStringLiteral("Form"));
    // Read once before any edit, this copy is the reference both for the records shown and for the
    // final comparison.
    const QList<QStringList> db = user.databaseRows();
    // Ids start at 1 and the list at 0, so record 30 is compared with entry 29. Only the first
    // three boxes are compared, and the scroll bar must agree with the record.
    auto expectShows = [&](int id, const char *what) {
        EXPECT_EQ(user.currentId(), id) << what;
        EXPECT_EQ(formTexts(user).mid(0, 3), db.at(id - 1)) << what;
        EXPECT_EQ(user.scrollBar().value(), id) << what;
    };
    const QList<QLineEdit *> boxes = user.formBoxes();
    // The Name box is recognised by record 1's text, so this must run before the record changes.
    // The iterator stays valid because the list it points into is a constant local; the same box
    // is then expected to keep the focus through all the steps.
    auto name = std::find_if(boxes.begin(), boxes.end(),
                             [](QLineEdit *e) { return e->text() == u"Name 1"; });
    ASSERT_NE(name, boxes.end());
    QTest::mouseClick(*name, Qt::LeftButton);
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int current;
    } steps[] = {
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 2},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, 3},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 2},
        {"Ctrl+Up", Qt::Key_Up, Qt::ControlModifier, 1},
        {"Page Up on the first", Qt::Key_PageUp, Qt::NoModifier, 1},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 30},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 1},
    };
    // The steps build on one another, going from record 1 through 2, 3, 2, 1, 1 and 30 back to 1.
    // The edit below depends on ending at record 1.
    for (const auto &s : steps) {
        user.press(s.key, s.modifiers);
        expectShows(s.current, s.what);
        EXPECT_TRUE((*name)->hasFocus()) << s.what << ": the focus stays in the field";
    }
    // An edit is saved by the key that leaves the record.
    (*name)->selectAll();
    user.type(QStringLiteral("Edited"));
    user.press(Qt::Key_PageDown);
    EXPECT_EQ(user.currentId(), 2);
    EXPECT_EQ(user.databaseRows().at(0).at(1), QStringLiteral("Edited"));
    // Record 1 is skipped because its Name was just changed; the records from the second on must
    // equal the earlier copy.
    EXPECT_EQ(user.databaseRows().mid(1), db.mid(1)) << "nothing else changed";
    user.grab(ReadingPictures, QStringLiteral("form-keys"));
}

TEST_F(DvwReadingTest, AValueThatCannotBeReadIsSaidAtOnceNamingTheField) {
    // Neither 13 nor 45 can be a month, so the date fails in either order of day and month. 12x5
    // begins with digits, so a conversion that stopped at the first bad letter would wrongly
    // accept it as 12.
    const struct {
        const char *column;
        const char *typed;
        const char *said;
    } cases[] = {{"HireDate", "13/45/2024", "HireDate: 13/45/2024 is not a date"},
                 {"Amount", "12x5", "Amount: 12x5 is not a number"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        QTemporaryDir folder;
        WideValues wide(folder.path());
        ASSERT_TRUE(wide.open());
        const QList<QStringList> before =
            testsupport::sqliteRows(wide.file, QStringLiteral("SELECT * FROM W ORDER BY Id"));
        forms::ScriptedAnswerer answers;
        // A question the script has no answer for becomes a test failure carrying its reason.
        answers.setFailureHandler(
            [](const QString &why) { ADD_FAILURE() << "unexpected: " << why.toStdString(); });
        // A single OK is scripted, for the one message this case expects.
        answers.answerMessage(forms::vbOK);
        forms::FlexGrid &grid = wide.grid();
        const int col = wide.col(QString::fromLatin1(c.column));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid.cellRect(1, col).center());
        QApplication::processEvents();
        txt *editor = wide.host.table->CellEditor();
        ASSERT_TRUE(editor && editor->isVisible());
        // Keys go to the widget that has the focus, as they would from a keyboard, not to the
        // editor object itself.
        QWidget *box = QApplication::focusWidget();
        ASSERT_TRUE(box);
        // Selecting everything first makes the typed text replace the stored value instead of
        // being added to it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        // Down would normally leave the record, which forces the typed text to be converted. The
        // checks below show that the move is refused.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_EQ(answers.asked().size(), 1u) << "said at once";
        const forms::Prompt &said = answers.asked().front();
        EXPECT_TRUE(said.text.contains(QString::fromLatin1(c.said))) << said.text.toStdString();
        EXPECT_TRUE(said.buttons & forms::vbExclamation);
        // The user is still in the cell with what was typed.
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->Text(), QString::fromLatin1(c.typed));
        // The recordset must still stand on record 1, so the failed conversion did not let Down
        // through.
        EXPECT_EQ(vb::CLng(wide.host.table->Recordset()
                               ->Fields()
                               ->Item(vb::Variant(QStringLiteral("Id")))
                               ->Value()),
                  1);
        // The closed box gives the activation back to the form, as the
        // window manager of a desktop does.
        wide.host.window.activateWindow();
        (void)QTest::qWaitForWindowActive(&wide.host.window);
        QApplication::processEvents();
        // Nothing late: a resize and a repaint say nothing more.
        wide.host.table->resize(wide.host.table->size() - QSize(40, 0));
        grid.viewport()->repaint();
        testsupport::runQueuedWork();
        EXPECT_EQ(answers.asked().size(), 1u) << "said once";
        // Escape twice gives the record back as stored.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The record is only required to be unchanged after both presses, so nothing is asserted
        // between them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(wide.host.table->Dirty());
        EXPECT_EQ(answers.asked().size(), 1u);
        // The rows are read from the database file itself, which shows that the refused text never
        // reached storage.
        EXPECT_EQ(testsupport::sqliteRows(wide.file, QStringLiteral("SELECT * FROM W ORDER BY Id")),
                  before);
    }
}
