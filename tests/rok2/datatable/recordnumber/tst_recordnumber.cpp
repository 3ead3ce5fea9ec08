/*
 * Drives a data table's record number box over a SQLite table of 100 rows whose Id equals the
 * row's position, so that an Id read back is itself the record number. A test opens the box by the
 * scroll bar's focus, by Ctrl+G, by dragging the thumb or by a direct call, then compares the
 * scroll bar's value with the record shown or current. The closing of the box is checked after
 * processEvents has let pending events run.
 */
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/frmvscpos.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dvwfixture.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// A data table over a hundred numbered records, in the grid view.
class RecordNumber : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        // At 96 dots per inch a pixel is 15 twips, so sizes do not depend on the machine's
        // display. The override outlives the fixture unless TearDown resets it.
        forms::setLogicalDpiOverride(96, 96);
        con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("n.sqlite")));
        con->Execute(QStringLiteral("CREATE TABLE N (Id INTEGER PRIMARY KEY, Name TEXT)"));
        // The query counts i from 1 to 100 and uses it for both columns, giving (1, n1) up to
        // (100, n100).
        con->Execute(
            QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                           "FROM c WHERE i < 100) INSERT INTO N SELECT i, 'n' || i FROM c"));
        window.resize(700, 400);
        site = form->Controls().Site(table, QStringLiteral("dvw1"));
        site->setVisible(true);
        // A second widget that can take the focus, which LosingTheFocusClosesTheBoxWithoutMoving
        // needs to pull it out of the box.
        other = new QLineEdit(&window);
        other->move(0, 350);
        table->resize(500, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        // Widgets report hasFocus() only in an active window. A failed ASSERT in SetUp also keeps
        // the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        testsupport::openTable(*table, con, QStringLiteral("N"));
        table->GridControl().setFocus();
        QCoreApplication::processEvents();
    }
    void TearDown() override { forms::setLogicalDpiOverride(0, 0); }

    // Null means that the box is closed, and the tests use it that way. Ask again after each step
    // instead of keeping the pointer, since Enter, Escape or a change of focus can end the box.
    // The cast is unchecked.
    frmVscPos *box() const { return static_cast<frmVscPos *>(table->RecordNumberBox()); }
    // Opens the box as the scroll bar's focus does, types and ends with a key.
    void type(const QString &text, Qt::Key end = Qt::Key_Return) {
        // Opening can fail, and the ASSERT then leaves this helper but not the calling test, which
        // goes on to its own checks.
        table->RecordScrollFocus();
        ASSERT_TRUE(box());
        box()->txtVscPos->setText(text);
        QTest::keyClick(box()->txtVscPos, end);
        QCoreApplication::processEvents();
    }
    std::int32_t current() const {
        return vb::CLng(table->Recordset()->Fields()->Item(QStringLiteral("Id"))->Value());
    }

    // Members are destroyed in reverse order: the form was given the window's address and goes
    // before it, and the folder is removed last, after the connection member is released.
    QTemporaryDir dir;
    ado::ConnectionPtr con;
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
    forms::ExtenderPtr site;
    // Owned by the window as its child, so it is not deleted here.
    QLineEdit *other = nullptr;
};

struct TypedCase {
    const char *name;
    const char *typed;
    int expected; // the scroll bar's value afterwards; 0: the maximum
};

class TypedNumbers : public RecordNumber, public ::testing::WithParamInterface<TypedCase> {};

} // namespace

TEST_P(TypedNumbers, EnterGoesToTheTypedRecord) {
    const TypedCase &c = GetParam();
    type(QString::fromLatin1(c.typed));
    QScrollBar &bar = table->RecordScrollBar();
    // Records count from 1, which leaves 0 free to stand for the maximum. The maximum is read
    // after typing because typing can change it.
    EXPECT_EQ(bar.value(), c.expected ? c.expected : bar.maximum());
    EXPECT_FALSE(box()) << "the box closes";
    // Row 0 holds the captions and column 1 the Id, so this cell names the record at the top of
    // the window.
    EXPECT_EQ(vb::CLng(table->GridControl().TextMatrix(1, 1)), bar.value())
        << "the window's top record";
}

// The last argument turns a case's name into the test's suffix, so names may hold only letters,
// digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(Numbers, TypedNumbers,
                         ::testing::Values(TypedCase{"InRange", "40", 40},
                                           TypedCase{"BelowTheFirst", "0", 1},
                                           // Rounded to the nearest whole number.
                                           TypedCase{"WithAFraction", "12.7", 13},
                                           // Beyond the records: the bar stops at its end.
                                           TypedCase{"BeyondTheEnd", "500", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecordNumber, BeyondTheEndTheRangeGrowsOnlyToTheRecordsThatAreThere) {
    QScrollBar &bar = table->RecordScrollBar();
    const int lines = table->VisibleLines();
    type(QStringLiteral("500"));
    // If 12 lines were visible, the bar would end at 100 - 12 + 2 + 1 = 91, however large the
    // typed number.
    EXPECT_EQ(bar.maximum(), 100 - lines + 2 + 1) << "the records, a window and the new line";
    EXPECT_EQ(bar.value(), bar.maximum());
}

TEST_F(RecordNumber, TextThatIsNoNumberKeepsTheBoxAndEscapeClosesIt) {
    QScrollBar &bar = table->RecordScrollBar();
    // Kept to show that neither the refused Enter nor the Escape moves the bar.
    const int before = bar.value();
    type(QStringLiteral("abc"));
    ASSERT_TRUE(box()) << "Enter on a text is refused";
    EXPECT_TRUE(box()->isVisible());
    QTest::keyClick(box()->txtVscPos, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box());
    EXPECT_EQ(bar.value(), before);
}

TEST_F(RecordNumber, LosingTheFocusClosesTheBoxWithoutMoving) {
    QScrollBar &bar = table->RecordScrollBar();
    const int before = bar.value();
    table->RecordScrollFocus();
    ASSERT_TRUE(box());
    box()->txtVscPos->setText(QStringLiteral("60"));
    // The typed 60 is dropped here, whereas Enter would have gone to that record.
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(box());
    EXPECT_EQ(bar.value(), before);
}

TEST_F(RecordNumber, CtrlGOpensTheBoxWithTheNumberSelected) {
    QTest::keyClick(&table->GridControl(), Qt::Key_G, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_TRUE(box());
    EXPECT_EQ(box()->txtVscPos->text(), QStringLiteral("1"));
    EXPECT_EQ(box()->txtVscPos->selectedText(), QStringLiteral("1"));
    EXPECT_TRUE(box()->txtVscPos->hasFocus());
    // Ctrl+G in the box closes it again.
    QTest::keyClick(box()->txtVscPos, Qt::Key_G, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box());
    EXPECT_TRUE(table->GridControl().hasFocus()) << "back in the grid";

    // Right after a scroll the bar hands the focus on, as after a click on it.
    table->RecordScrollBar().setValue(7);
    QTest::keyClick(&table->GridControl(), Qt::Key_G, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box());
    EXPECT_TRUE(table->GridControl().hasFocus())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "none");
}

TEST_F(RecordNumber, DraggingTheThumbShowsTheNumberUnderItAndMovesOnRelease) {
    QScrollBar &bar = table->RecordScrollBar();
    // While the slider is down, setSliderPosition emits sliderMoved as a mouse drag does, so no
    // real mouse events are needed.
    bar.setSliderDown(true);
    bar.setSliderPosition(30);
    ASSERT_TRUE(box());
    EXPECT_EQ(box()->txtVscPos->text(), QStringLiteral("30"));
    EXPECT_EQ(vb::CLng(table->GridControl().TextMatrix(1, 1)), 1) << "nothing moved yet";
    const int boxTop = box()->y();
    bar.setSliderPosition(60);
    EXPECT_GT(box()->y(), boxTop) << "the box follows the thumb";
    // Releasing is what commits the move: the bar's value and the grid's top record both become
    // 60.
    bar.setSliderDown(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.value(), 60);
    EXPECT_EQ(vb::CLng(table->GridControl().TextMatrix(1, 1)), 60);
    EXPECT_FALSE(box());
}

TEST_F(RecordNumber, AtTheEndTheBoxShowsTheCount) {
    QScrollBar &bar = table->RecordScrollBar();
    bar.setValue(bar.maximum());
    table->ShowRecordNumberBox();
    ASSERT_TRUE(box());
    // The first number is the bar's end and the second the count of records: with a maximum of 91
    // the text would be "91 - 100".
    EXPECT_EQ(box()->txtVscPos->text(), QString::number(bar.maximum()) + QStringLiteral(" - 100"));
}

TEST_F(RecordNumber, InTheFormViewTheTypedNumberIsTheCurrentRecord) {
    table->setView(FormView);
    type(QStringLiteral("42"));
    // In this view the typed number picks the current record, so the Id comes from the recordset
    // and not from the grid's top row.
    EXPECT_EQ(current(), 42);
    EXPECT_EQ(table->RecordScrollBar().value(), 42);
}
