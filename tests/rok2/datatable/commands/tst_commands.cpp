/*
 * Drives a data table through its toolbar commands and checks the state, the stored rows and the
 * events that follow. The fixture opens a table T of two rows in a control sited on a shown form,
 * and logs the delete events in the order they come. Each test then clicks buttons by name, as a
 * user would, and reads the result from the control or by a separate query on the same connection.
 * Deleting and fetching go on after the click has returned, so the delete test waits for the
 * saving to end before it looks at the outcome.
 */
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/classfactory.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dvwfixture.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        file = dir.filePath(QStringLiteral("c.sqlite"));
        con = testsupport::openNewDatabase(file);
        con->Execute(QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY, A TEXT, B TEXT, "
                                    "C TEXT)"));
        con->Execute(QStringLiteral("INSERT INTO T VALUES (1, 'a1', 'b1', 'c1'), "
                                    "(2, 'a2', 'b2', 'c2')"));
        // The control is sited and sized before the window is shown, and the table is opened only
        // once the window is exposed. The handlers come last, so the log holds nothing from the
        // opening.
        form->Controls().Site(control, QStringLiteral("dvw1"));
        control->resize(600, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        testsupport::openTable(*control, con, QStringLiteral("T"));
        control->BeforeDeleteRecord.connect([this](bool &cancel) {
            events << "BeforeDeleteRecord";
            // The flag is read when the event is raised, so a test can change cancelDelete between
            // clicks without connecting a new handler.
            cancel = cancelDelete;
        });
        control->AfterDeleteRecord.connect([this](bool &ok) {
            events << (ok ? "AfterDeleteRecord(true)" : "AfterDeleteRecord(false)");
        });
    }
    // Counts by a query of its own rather than through the control's recordset, so the answer is
    // what the database holds and not what the grid shows.
    int count() {
        auto rs = con->Execute(QStringLiteral("SELECT COUNT(*) FROM T"));
        return vb::CLng(rs->Fields()->Item(0)->Value());
    }
    ColumnPtr column(const char *name) { return control->Columns()->Item(QString::fromUtf8(name)); }

    // Members are destroyed in reverse order, so the folder goes last, after the connection and
    // the control that use the file in it. For the same reason window stands before form, which
    // takes its address.
    QTemporaryDir dir;
    QString file;
    ado::ConnectionPtr con = std::make_shared<ado::Connection>();
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> control = forms::makeControl<dvw>();
    QStringList events;
    bool cancelDelete = false;
};

} // namespace

// The cases share one table and run in order: the first two must leave both rows, and only the
// last one removes a row. Moved to the front, it would break the row counts of the others.
TEST_F(Commands, TheTwoStepDelete) {
    struct Case {
        const char *what;
        std::vector<const char *> clicks;
        bool cancel;
        int rowsAfter;
        QStringList events;
    } cases[] = {
        {"Delete then Undo withdraws", {"Delete", "Undo"}, false, 2, {}},
        {"a cancelled second Delete", {"Delete", "Delete"}, true, 2, {"BeforeDeleteRecord"}},
        {"Delete twice deletes",
         {"Delete", "Delete"},
         false,
         1,
         {"BeforeDeleteRecord", "AfterDeleteRecord(true)"}},
    };
    for (const Case &c : cases) {
        events.clear();
        cancelDelete = c.cancel;
        // The first click only asks: the delete is pending, the grid is disabled, and no event has
        // been raised yet. The second click decides, Delete carrying it out and Undo withdrawing
        // it.
        control->ToolButtonClicked(QString::fromUtf8(c.clicks[0]));
        EXPECT_TRUE(control->DeletePending()) << c.what;
        EXPECT_FALSE(control->GridControl().isEnabled()) << c.what << ": the grid waits";
        EXPECT_EQ(control->ToolButtonValue(QStringLiteral("Filter")), 0);
        control->ToolButtonClicked(QString::fromUtf8(c.clicks[1]));
        // The engine deletes the record from a thread of its own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !control->Saving(); }, 120000));
        // Whichever way it ends, done, cancelled or withdrawn, the pending state is gone and the
        // grid can be used again.
        EXPECT_FALSE(control->DeletePending()) << c.what;
        EXPECT_TRUE(control->GridControl().isEnabled()) << c.what;
        EXPECT_EQ(count(), c.rowsAfter) << c.what;
        // The whole list is compared, so order and absence count too: a cancelled delete raises
        // BeforeDeleteRecord and no AfterDeleteRecord.
        EXPECT_EQ(events, c.events) << c.what;
    }
}

TEST_F(Commands, DeleteOnlyBeepsWhenItMayNot) {
    control->setUpdatability(NoDeleteUpd);
    control->ToolButtonClicked(QStringLiteral("Delete"));
    EXPECT_FALSE(control->DeletePending()) << "no delete bit";
    // All rights are given back first, so that the new record alone can be what stops the second
    // attempt.
    control->setUpdatability(AllUpd);
    control->AddNewRecord();
    control->ToolButtonClicked(QStringLiteral("Delete"));
    EXPECT_FALSE(control->DeletePending()) << "a new record is undone, not deleted";
}

// With nothing typed into the current cell, Undo takes back the whole
// record: every changed field at once, the active column staying where it
// was (typing in a cell is taken back first: tst_editstate).
TEST_F(Commands, UndoWithNothingTypedTakesBackTheRecord) {
    // The values are set through the columns and not typed into a cell, so there is no cell edit
    // for Undo to take back first.
    column("A")->setValue(QStringLiteral("A!"));
    column("C")->setValue(QStringLiteral("C!"));
    // With an empty name the column is chosen by number, its index less 10000: an index of 3 is
    // passed as -9997.
    control->SetActiveColumn(QString(), std::int16_t(column("B")->Index() - 10000));
    control->ToolButtonClicked(QStringLiteral("Undo"));
    ASSERT_TRUE(control->ActiveColumn());
    EXPECT_EQ(control->ActiveColumn()->Name(), QStringLiteral("B"));
    EXPECT_FALSE(column("A")->Dirty());
    EXPECT_FALSE(column("C")->Dirty());
    EXPECT_FALSE(control->Dirty());
}

TEST_F(Commands, RefreshCancelsARunningFetchAndThenRequeries) {
    // The recursion starts at 3 because ids 1 and 2 are taken, and it ends at 300000, which adds
    // 299998 rows. So many are needed for the fetch to be still running when the state is read.
    con->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 300000) INSERT INTO T SELECT i, 'a', 'b', 'c' FROM n"));
    control->Refresh();
    // State is a set of bits, hence the mask. Without a running fetch the first click below would
    // have nothing to cancel, so the test stops here.
    ASSERT_TRUE(control->Recordset()->State() & ado::adStateFetching);
    control->ToolButtonClicked(QStringLiteral("Refresh"));
    EXPECT_FALSE(control->Recordset()->State() & ado::adStateFetching);
    EXPECT_TRUE(control->IsDataLocked()) << "a cancelled fetch leaves the data locked";
    // The first click was used up by the cancelling; it takes this second one to query again and
    // unlock the data.
    control->ToolButtonClicked(QStringLiteral("Refresh"));
    EXPECT_FALSE(control->IsDataLocked());
}
