/*
 * Takes a data table through Refresh with a table name, an SQL text or a recordset from the host
 * as its source, and checks the columns, grid rows, cursor and events that result. The host sets a
 * connection and a source, which locks the data, and Refresh then opens the recordset, fits the
 * columns to its fields and fills the grid. A refresh that succeeds or is cancelled unlocks the
 * data, while a failed one leaves them locked. NewActiveRecord needs a painted window, so the
 * tests show the window at the point where they want that event to be possible.
 */
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/com/classfactory.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/toolbar.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "platform/vb/regional.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/basweakreference.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dvwfixture.h"
#include "tests/support/dvwuserfixture.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// The hexadecimal value is too large for a signed 32-bit number, so the cast makes it negative:
// 0x80040208 becomes -2147220984. Comparisons have to use the signed form.
constexpr std::int32_t errNoConnection = std::int32_t(0x80040208u);
constexpr std::int32_t errCannotOpen = std::int32_t(0x80040209u);

// Sites the control and logs its events but opens nothing, so each test sets its own connection
// and source. The members are declared so that the window outlives the form and the folder
// outlives the connection.
class Refresh : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        file = dir.filePath(QStringLiteral("shop.sqlite"));
        con = testsupport::openNewDatabase(file);
        // The fields differ in type so that the columns made from them differ in alignment, check
        // box and write protection.
        con->Execute(QStringLiteral(
            "CREATE TABLE Product (ProductId INTEGER PRIMARY KEY AUTOINCREMENT, "
            "Name VARCHAR(40) NOT NULL, Price DOUBLE, Added DATETIME, InStock BOOLEAN)"));
        con->Execute(QStringLiteral(
            "INSERT INTO Product (Name, Price, Added, InStock) VALUES "
            "('Tea', 4.5, '2024-01-02 10:00:00', 1), ('Rye', 3.1, '2024-02-03 11:00:00', 0), "
            "('Milk', 1.2, '2024-03-04 12:00:00', 1)"));

        window.resize(640, 400);
        extender = form->Controls().Site(control, QStringLiteral("dvw1"));
        control->resize(600, 360);
        // Connected before any source is set, so the events of the first Refresh are logged too.
        control->BeforeRequery.connect([this](bool &) { events << "BeforeRequery"; });
        control->AfterRequery.connect(
            [this](bool &ok) { events << (ok ? "AfterRequery(true)" : "AfterRequery(false)"); });
        control->NewActiveRecord.connect([this] { events << "NewActiveRecord"; });
    }
    // Exposure alone does not prove that paint events were handled, so the pending events are run
    // as well. A failed ASSERT leaves only this helper, not the test.
    void showAndPaint() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    ColumnPtr column(const char *name) { return control->Columns()->Item(QString::fromUtf8(name)); }
    // The leading colons reach the free function of the same name; without them the call would
    // look for the member itself. It returns the error's number and leaves its text in
    // lastDescription.
    int errorOf(const std::function<void()> &f) { return ::errorOf(f, &lastDescription); }

    QTemporaryDir dir;
    QString file;
    ado::ConnectionPtr con = std::make_shared<ado::Connection>();
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> control = forms::makeControl<dvw>();
    // A shared owner of the control's site, which has to be let go before the control can end.
    forms::ExtenderPtr extender;
    QStringList events;
    QString lastDescription;
};

} // namespace

TEST_F(Refresh, TableOpensWithColumnsPerFieldAndEventsInOrder) {
    control->setDisplayAll(true);
    control->setConnection(con);
    // Here the table's name stands between the characters 1 and 2. Other tests pass it bare, and
    // both forms open the table.
    control->setSqlFrom(QStringLiteral("\001Product\002"));
    control->setSqlSelect(QStringLiteral("*"));
    control->Refresh();
    EXPECT_EQ(events, (QStringList{"BeforeRequery", "AfterRequery(true)"}))
        << "NewActiveRecord waits for the first paint";
    showAndPaint();
    EXPECT_EQ(events, (QStringList{"BeforeRequery", "AfterRequery(true)", "NewActiveRecord"}));

    ASSERT_EQ(control->Columns()->Count(), 5);
    // The grid has one column more than the table has fields, so the first field does not sit in
    // grid column 0.
    EXPECT_EQ(control->GridControl().Cols(), 6);
    struct Expect {
        const char *name;
        bool readOnly;
        int alignment;
    } expected[] = {{"ProductId", true, 6},
                    {"Name", false, 0},
                    {"Price", false, 6},
                    {"Added", false, 6},
                    {"InStock", false, 0}};
    for (const Expect &e : expected) {
        ColumnPtr c = column(e.name);
        ASSERT_TRUE(c) << e.name;
        EXPECT_TRUE(c->Visible()) << e.name;
        EXPECT_EQ(c->ReadOnly(), e.readOnly) << e.name;
        // A column's Index is also its position in the grid, and row 0 carries its caption.
        EXPECT_EQ(control->GridControl().ColAlignment(c->Index()), e.alignment) << e.name;
        EXPECT_EQ(control->GridControl().TextMatrix(0, c->Index()), QString::fromUtf8(e.name));
    }
    EXPECT_TRUE(column("InStock")->IsCheckBoxColumn());
    EXPECT_EQ(control->GridControl().TextMatrix(1, column("Name")->Index()), QStringLiteral("Tea"));
    EXPECT_EQ(control->GridControl().TextMatrix(3, column("Name")->Index()),
              QStringLiteral("Milk"));
    EXPECT_EQ(vb::CLng(control->RecordCount()), 3);
    EXPECT_FALSE(control->IsDataLocked());
    // A table opened by name gets a cursor that can both write and move freely.
    EXPECT_EQ(control->Recordset()->LockType(), ado::adLockOptimistic);
    EXPECT_EQ(control->Recordset()->CursorType(), ado::adOpenKeyset);
}

TEST_F(Refresh, SqlSourceAndASecondSourceKeepTheCursorTypes) {
    showAndPaint();
    control->setDisplayAll(true);
    control->setConnection(con);
    control->setRecordSource(
        QStringLiteral("SELECT Name, Price * 2 AS Twice FROM Product WHERE Price > 2"));
    control->Refresh();
    ASSERT_EQ(control->Columns()->Count(), 2);
    EXPECT_TRUE(column("Twice")->ReadOnly()) << "a computed field cannot be changed";
    // Tea at 4.5 and Rye at 3.1 pass the condition, Milk at 1.2 does not.
    EXPECT_EQ(vb::CLng(control->RecordCount()), 2);
    // Remembered to show that the second source is opened with the same types as the first.
    const int cursor = control->Recordset()->CursorType();
    const int lock = control->Recordset()->LockType();

    control->setRecordSource(QStringLiteral("SELECT Name FROM Product"));
    control->Refresh();
    EXPECT_EQ(control->Columns()->Count(), 1) << "surplus columns are removed";
    EXPECT_EQ(control->Recordset()->CursorType(), cursor);
    EXPECT_EQ(control->Recordset()->LockType(), lock);
    // One for each refresh. The window was painted beforehand, so the event has come by the time
    // Refresh returns and no events need to be run here.
    EXPECT_EQ(events.count(QStringLiteral("NewActiveRecord")), 2);
}

TEST_F(Refresh, CancelledRequeryStillReportsAndUnlocks) {
    showAndPaint();
    control->setConnection(con);
    control->setSqlFrom(QStringLiteral("Product"));
    // Setting a source is enough to lock the data; the next Refresh decides whether they are
    // released.
    EXPECT_TRUE(control->IsDataLocked());
    control->BeforeRequery.connect([](bool &cancel) { cancel = true; });
    control->Refresh();
    // A cancel is not a failure: AfterRequery still reports true, although no recordset was opened
    // and so no record became active.
    EXPECT_EQ(events, (QStringList{"BeforeRequery", "AfterRequery(true)"}));
    EXPECT_FALSE(control->Recordset());
    EXPECT_FALSE(control->IsDataLocked());
}

TEST_F(Refresh, FailuresRaiseTheLibraryErrors) {
    showAndPaint();
    control->setRecordSource(QStringLiteral("SELECT * FROM Product"));
    // The source is set but no connection, so the refresh fails before any SQL can run.
    EXPECT_EQ(errorOf([&] { control->Refresh(); }), errNoConnection);
    EXPECT_EQ(lastDescription, basLocale::LoadLocalString(2702));
    EXPECT_FALSE(events.contains(QStringLiteral("AfterRequery(true)")));

    control->setConnection(con);
    control->setRecordSource(QStringLiteral("SELECT * FROM Missing"));
    EXPECT_EQ(errorOf([&] { control->Refresh(); }), errCannotOpen);
    // The description is built from the localized text, the SQL on a line of its own, a blank line
    // and then further detail. A change to this layout breaks the comparison.
    EXPECT_TRUE(lastDescription.startsWith(basLocale::LoadLocalString(2701) +
                                           QStringLiteral("\r\nSELECT * FROM Missing\r\n\r\n")))
        << lastDescription.toStdString();
    EXPECT_TRUE(lastDescription.contains(QStringLiteral("Missing")));
    EXPECT_TRUE(control->IsDataLocked()) << "a failed requery leaves the data locked";
    EXPECT_EQ(events.count(QStringLiteral("AfterRequery(true)")), 0);
}

TEST_F(Refresh, ConnectionSetToAnotherObjectDropsTheRecordset) {
    showAndPaint();
    control->setConnection(con);
    control->setSqlFrom(QStringLiteral("Product"));
    control->Refresh();
    ASSERT_TRUE(control->Recordset());
    control->setConnection(con);
    EXPECT_TRUE(control->Recordset()) << "the same object changes nothing";
    // This connection was never opened. Being a different object is enough to drop the recordset,
    // without waiting for a Refresh.
    control->setConnection(std::make_shared<ado::Connection>());
    EXPECT_FALSE(control->Recordset());
}

TEST_F(Refresh, EndingWithAPendingNewRecordChangesNothing) {
    showAndPaint();
    testsupport::openTable(*control, con, QStringLiteral("Product"), QString());
    ado::RecordsetPtr rs = control->Recordset();
    rs->AddNew();
    // Name is the one field that must not be Null. With it filled, the row could be stored, so its
    // absence at the end shows that nobody saved it.
    rs->Fields()->Item(QStringLiteral("Name"))->setValue(QStringLiteral("Pending"));
    // Taken while the control lives, because the lookup after its end needs the old handle.
    const rok2::Hwnd hwnd = rok2::hwndOf(control.get());
    EXPECT_EQ(basWeakReference::DvwFromHwnd(hwnd), control);
    EXPECT_EQ(basWeakReference::DvwFromHwnd(0), nullptr);

    form->Controls().Remove(QStringLiteral("dvw1")); // the control ends with its site
    // The form's collection, this extender and the control pointer are separate holders. As long
    // as one keeps the control alive, the lookup below would still find it. The recordset has a
    // holder of its own in rs, which is released too.
    extender.reset();
    control.reset();
    rs.reset();
    EXPECT_EQ(basWeakReference::DvwFromHwnd(hwnd), nullptr);

    auto check = std::make_shared<ado::Connection>();
    check->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
    auto count = check->Execute(QStringLiteral("SELECT COUNT(*) FROM Product"));
    // The three rows from SetUp; the pending one would make four.
    EXPECT_EQ(vb::CLng(count->Fields()->Item(0)->Value()), 3);
}

TEST_F(Refresh, LargeTableReturnsBeforeTheFetchEndsAndTheCountGrows) {
    con->Execute(QStringLiteral("CREATE TABLE Big (Id INTEGER PRIMARY KEY, Label TEXT)"));
    // A million rows make it certain that the fetch is still running when Refresh returns.
    con->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 1000000) INSERT INTO Big SELECT i, 'row ' || i FROM n"));
    showAndPaint();
    control->setDisplayAll(true);
    control->setConnection(con);
    control->setSqlFrom(QStringLiteral("Big"));
    std::vector<std::int32_t> counts;
    control->Refresh();
    ado::RecordsetPtr rs = control->Recordset();
    ASSERT_TRUE(rs);
    // State is a set of bits, so the fetching flag is masked out and not compared with the whole
    // value.
    EXPECT_TRUE(rs->State() & ado::adStateFetching) << "Refresh returns while keys still arrive";
    counts.push_back(vb::CLng(control->RecordCount()));
    // The fetch goes on while events are processed, so a loop without processEvents would not end.
    // The count is sampled after every turn.
    while (rs->State() & ado::adStateFetching) {
        QCoreApplication::processEvents();
        counts.push_back(vb::CLng(control->RecordCount()));
    }
    // A first batch is already there on return, enough to fill a window while the rest arrives.
    EXPECT_GE(counts.front(), 50);
    EXPECT_LT(counts.front(), 1000000);
    // Equal neighbours count as sorted, so turns that brought no new keys do no harm.
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << "the count only grows";
    EXPECT_EQ(vb::CLng(control->RecordCount()), 1000000);
    EXPECT_EQ(control->RefreshButtonFrame(), 0) << "the animation ends with the fetch";
    // The bar ends about a window short of the last record, so the bound leaves room for the
    // visible lines and does not ask for the full million.
    EXPECT_GT(control->RecordScrollBar().maximum(), 999000);
}

TEST_F(Refresh, GridRowsFollowTheRecordsAndTheNewRecordLine) {
    showAndPaint();
    testsupport::openTable(*control, con, QStringLiteral("Product"), QString());
    forms::FlexGrid &grid = control->GridControl();
    ASSERT_EQ(grid.Rows(), 5) << "caption row, three records, the new-record line";
    EXPECT_EQ(control->CurrentGridRow(), 1);
    const int name = column("Name")->Index();

    // The recordset moves without telling the grid, whose current row follows at the Sync.
    control->Recordset()->MoveNext();
    control->Sync();
    EXPECT_EQ(control->CurrentGridRow(), 2) << "Sync follows a move made by the host";

    // Takes away the line of the first record, above the current row, so the current row has to
    // drop from 2 to 1 to stay on Rye.
    control->RemoveGridRow(1);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(1, name), QStringLiteral("Rye"));
    EXPECT_EQ(control->CurrentGridRow(), 1) << "the current row moved up with its record";
    // The reverse case: a line put in above pushes the current row from 1 back to 2. The text
    // given is a row mark, not a field's value.
    control->InsertGridRow(1, Variant(QStringLiteral("*1")));
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(control->CurrentGridRow(), 2);
    EXPECT_TRUE(dvw::IsRowMark(QStringLiteral("*0")));
    EXPECT_FALSE(dvw::IsRowMark(QStringLiteral("*2")));

    control->setUpdatability(NoInsertUpd);
    // The right to insert is read when the grid is filled: three records and the caption row
    // remain.
    control->FillGrid(true);
    EXPECT_EQ(grid.Rows(), 4) << "no new-record line without insert";
}

TEST_F(Refresh, ASourceWithoutBookmarksOnTheServerOpensWithAClientCursor) {
    showAndPaint();
    // A forward-only recordset handed over by the host: the next source is
    // opened with its cursor type, which gives no bookmarks on the server.
    auto forward = ado::Recordset::create();
    forward->Open(QStringLiteral("SELECT * FROM Product"), Variant(con), ado::adOpenForwardOnly,
                  ado::adLockReadOnly);
    control->setRecordset(forward);
    EXPECT_EQ(control->Recordset(), forward);
    control->setRecordSource(QStringLiteral("SELECT Name FROM Product"));
    control->Refresh();
    ado::RecordsetPtr rs = control->Recordset();
    ASSERT_NE(rs, forward);
    // A client cursor keeps the rows on this side, where bookmarks are possible whatever the
    // server offers.
    EXPECT_EQ(rs->CursorLocation(), ado::adUseClient);
    EXPECT_EQ(rs->Properties()->find(QStringLiteral("Bookmarkable"))->Value(), Variant(true));
}

// The form view's own controls cost the grid view's refresh nothing: they
// are made when the form view is first shown, from the toolbar, and the
// form view works the same after switching back and forth.
TEST_F(Refresh, TheFormViewsControlsAreMadeWhenItIsFirstShown) {
    showAndPaint();
    testsupport::openTable(*control, con, QStringLiteral("Product"), QStringLiteral("ProductId"));
    QCoreApplication::processEvents();
    // Finds the controls by the prefix of their names in the form's collection. The list is built
    // anew at each call, so a second set made by mistake would raise the count.
    auto madeControls = [&] {
        std::vector<forms::ExtenderPtr> made;
        for (const forms::ExtenderPtr &e : form->Controls())
            if (e->Name().startsWith(QLatin1String("dvw1_Auto_")))
                made.push_back(e);
        return made;
    };
    EXPECT_TRUE(madeControls().empty()) << "the grid view opens without them";
    EXPECT_TRUE(control->GridControl().isVisible());

    // Presses the real toolbar button, so the button's wiring is tested along with the switch of
    // view. The visibility check matters because a click on a hidden button would do nothing.
    auto click = [&](const char *key) {
        QAction *action = control->ToolBar().Buttons().Item(Variant(key))->action();
        QWidget *button = control->ToolBar().widgetForAction(action);
        ASSERT_TRUE(button && button->isVisible()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    // The text box may lie inside the bound control's widget, so it is searched for among the
    // children. If none is found, the fixed text turns the failure into a readable mismatch.
    auto shownText = [&](const char *columnName) {
        auto e = std::dynamic_pointer_cast<forms::Extender>(column(columnName)->BoundExtender());
        QLineEdit *edit = e ? e->widget()->findChild<QLineEdit *>() : nullptr;
        return edit ? edit->text() : QStringLiteral("<no text box>");
    };
    // The expected price is asked of the database and turned to text by CStr, which spares the
    // test a fixed number format.
    auto price = [&](const QString &name) {
        return vb::CStr(
            con->Execute(QStringLiteral("SELECT Price FROM Product WHERE Name = '%1'").arg(name))
                ->Fields()
                ->Item(0)
                ->Value());
    };
    struct Round {
        const char *shown; // when the form view comes up
        int move;          // then made by the host
        // The second round starts on Rye because the move of the first round has to survive the
        // trip through the grid view; moving back by one then returns to Tea.
        const char *next;
    } rounds[] = {{"Tea", 1, "Rye"}, {"Rye", -1, "Tea"}};
    for (const Round &r : rounds) {
        SCOPED_TRACE(r.shown);
        click("Form");
        EXPECT_FALSE(control->GridControl().isVisible());
        const auto made = madeControls();
        ASSERT_EQ(made.size(), 5u) << "one control a column";
        for (const forms::ExtenderPtr &e : made)
            EXPECT_TRUE(e->widget()->isVisible()) << e->Name().toStdString();
        EXPECT_EQ(shownText("Name"), QString::fromUtf8(r.shown));
        EXPECT_EQ(shownText("Price"), price(QString::fromUtf8(r.shown)));
        // The bound controls follow the recordset by themselves: neither Sync nor processEvents is
        // called before they are read.
        control->Recordset()->Move(r.move);
        EXPECT_EQ(shownText("Name"), QString::fromUtf8(r.next));
        EXPECT_EQ(shownText("Price"), price(QString::fromUtf8(r.next)));

        click("Grid");
        EXPECT_TRUE(control->GridControl().isVisible());
        // Going back to the grid keeps the five controls, and the second round must find the same
        // number.
        EXPECT_EQ(madeControls().size(), 5u) << "made once";
    }
}

// A column of dates that repeat shows each record's own date, in the first
// rows and in the rows the user pages to with the record scroll bar; the
// grid's window stays a run of the database's records.
TEST_F(Refresh, RepeatedDatesShowAsTheDatabaseHasThemWhileTheUserPages) {
    // Dates are compared as text in the American order, month first. The object has to stay in
    // scope for the whole test, as the setting ends with it.
    vb::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    con->Execute(QStringLiteral("CREATE TABLE Visit (VisitId INTEGER PRIMARY KEY, Day DATE)"));
    // Runs of one day, a day that comes back, and days of their own.
    con->Execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
        "INSERT INTO Visit SELECT i, CASE WHEN i % 10 < 6 THEN '2024-01-02' "
        "WHEN i % 10 = 9 THEN date('2024-03-01', '+' || i || ' days') "
        "ELSE '2023-12-31' END FROM n"));
    showAndPaint();
    testsupport::openTable(*control, con, QStringLiteral("Visit"), QStringLiteral("VisitId"));
    forms::FlexGrid &grid = control->GridControl();
    const int id = column("VisitId")->Index();
    const int day = column("Day")->Index();
    // Called on the spot, so the file is read once and the map from VisitId to date text serves
    // both checks.
    const auto database = [&] {
        QMap<int, QString> days;
        for (const QStringList &row :
             testsupport::sqliteRows(file, QStringLiteral("SELECT VisitId, Day FROM Visit")))
            days.insert(
                row[0].toInt(),
                QDate::fromString(row[1], Qt::ISODate).toString(QStringLiteral("M/d/yyyy")));
        return days;
    }();
    // Checks that the rows are consecutive records beginning at firstId. With one caption row and
    // firstId 1, row 9 must show record 9. The minimum number of rows keeps the loop from passing
    // on a nearly empty grid.
    const auto showsDatabase = [&](int firstId) {
        ASSERT_GT(grid.Rows(), 10);
        for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
            const int shownId = grid.TextMatrix(r, id).toInt();
            EXPECT_EQ(shownId, firstId + r - grid.FixedRows()) << "row " << r;
            EXPECT_EQ(grid.TextMatrix(r, day), database.value(shownId)) << "record " << shownId;
        }
    };
    showsDatabase(1);
    EXPECT_EQ(grid.TextMatrix(1, day), QStringLiteral("1/2/2024"));
    // Record 9 ends in 9 and so gets March 1 plus 9 days, March 10. Record 1 ends in a digit below
    // 6 and gets the shared January 2.
    EXPECT_EQ(grid.TextMatrix(9, day), QStringLiteral("3/10/2024"));

    // The user clicks the record scroll bar below its thumb: a page on.
    QScrollBar &bar = control->RecordScrollBar();
    ASSERT_TRUE(bar.isVisible());
    const int before = bar.value();
    // Thirty pixels above the bar's lower end lies below a thumb that is still at the top, and
    // clear of the arrow at the end, so the bar pages instead of stepping by one.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() / 2, bar.height() - 30));
    QCoreApplication::processEvents();
    ASSERT_GT(bar.value(), before);
    // The bar's value is the number of the top record, so it serves as the first Id expected in
    // the grid.
    showsDatabase(bar.value());
}
