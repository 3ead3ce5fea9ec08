/*
 * Edits, adds, deletes and undoes records through a data table and checks the order of its events,
 * its dirty state and what reached the SQLite file. Values written to the columns stay pending
 * until saveRecord stores them or setDirty(false) drops them. The file is read back over a second
 * connection, so a value that is still pending cannot pass for a saved one. A failing save or add
 * brings up an error form, so a scripted answerer has to be set up before the call.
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
#include "rok2/foundation/frmerror.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dvwfixture.h"
#include "tests/support/savedrecord.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// Opens a table of three items, with Ids 1 to 3, and logs the control's events as text in the
// order they arrive.
class Records : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        // The path is kept because rows() and the locking test open connections of their own to
        // the same file.
        file = dir.filePath(QStringLiteral("records.sqlite"));
        con = testsupport::openNewDatabase(file);
        // The two constraints on Name are what the failing saves run into; Qty may be Null.
        con->Execute(QStringLiteral("CREATE TABLE Item (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "Name VARCHAR(20) NOT NULL UNIQUE, Qty INTEGER)"));
        con->Execute(QStringLiteral(
            "INSERT INTO Item (Name, Qty) VALUES ('alpha', 1), ('beta', 2), ('gamma', 3)"));
        window.resize(640, 400);
        form->Controls().Site(control, QStringLiteral("dvw1"));
        control->resize(600, 360);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        testsupport::openTable(*control, con, QStringLiteral("Item"));
        // The handlers are connected after the table is open, so the log starts empty and holds
        // nothing from the opening. The flag of a Before event asks for a cancel, while that of an
        // After event tells whether the step succeeded.
        control->BeforeUpdate.connect([this](bool &) { events << "BeforeUpdate"; });
        control->AfterUpdate.connect(
            [this](bool &ok) { events << (ok ? "AfterUpdate(true)" : "AfterUpdate(false)"); });
        control->BeforeAddNew.connect([this](bool &) { events << "BeforeAddNew"; });
        control->AfterAddNew.connect(
            [this](bool &ok) { events << (ok ? "AfterAddNew(true)" : "AfterAddNew(false)"); });
        control->NewActiveRecord.connect([this] { events << "NewActiveRecord"; });
    }

    // Edits go through the table's columns, as its grid and bound controls write.
    void set(const char *field, const Variant &value) {
        // This changes the current record only in the control; the file keeps its old value until
        // a save.
        control->Columns()->Item(QString::fromUtf8(field))->setValue(value);
    }
    // The rows of the file as a second connection reads them.
    QStringList rows() {
        // A fresh connection sees committed data only. Ordering by Id keeps the rows in the order
        // they were added, each written like "alpha=1".
        auto check = std::make_shared<ado::Connection>();
        check->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
        auto rs = check->Execute(QStringLiteral("SELECT Name, Qty FROM Item ORDER BY Id"));
        QStringList out;
        while (!rs->EOF_()) {
            // Null is told apart before the conversion, so a missing quantity reads "Null" and
            // cannot be mistaken for 0.
            const Variant qty = rs->Fields()->Item(1)->Value();
            out << vb::CStr(rs->Fields()->Item(0)->Value()) + u'=' +
                       (qty.isNull() ? QStringLiteral("Null") : vb::CStr(qty));
            rs->MoveNext();
        }
        return out;
    }

    QTemporaryDir dir;
    QString file;
    ado::ConnectionPtr con = std::make_shared<ado::Connection>();
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> control = forms::makeControl<dvw>();
    QStringList events;
};

} // namespace

TEST_F(Records, EditSaveAddDeleteAndUndoReachTheFile) {
    // Edit and save.
    set("Qty", 10);
    EXPECT_TRUE(control->Dirty());
    EXPECT_TRUE(testsupport::saveRecord(*control));
    EXPECT_EQ(events, (QStringList{"BeforeUpdate", "AfterUpdate(true)"}))
        << "a changed record is no new one: no NewActiveRecord";

    // Add a record and save it.
    events.clear();
    control->AddNewRecord();
    // The added record is still pending here and reaches the file with the save below.
    EXPECT_EQ(control->TryEditMode(), ado::adEditAdd);
    set("Name", QStringLiteral("delta"));
    set("Qty", 4);
    EXPECT_TRUE(testsupport::saveRecord(*control));
    // NewActiveRecord comes twice: inside the add, when the blank record becomes current, and
    // again once that record is saved.
    EXPECT_EQ(events, (QStringList{"BeforeAddNew", "NewActiveRecord", "AfterAddNew(true)",
                                   "BeforeUpdate", "AfterUpdate(true)", "NewActiveRecord"}));

    // Delete the second record.
    control->Recordset()->MoveFirst();
    // The moves are made on the recordset behind the control's back; Sync brings the control to
    // the second record, beta, before the delete acts on it.
    control->Recordset()->MoveNext();
    control->Sync();
    testsupport::deleteRecord(*control);
    EXPECT_EQ(vb::Err().Number(), 0);

    // Undo an edit.
    set("Qty", 99);
    // Drops the 99, which must then appear in no row of the file.
    control->setDirty(false);
    EXPECT_FALSE(control->Dirty());

    // Ten comes from the first edit, beta is gone through the delete, and delta is the added
    // record.
    EXPECT_EQ(rows(), (QStringList{"alpha=10", "gamma=3", "delta=4"}));
    EXPECT_EQ(vb::CLng(control->RecordCount()), 3);
}

TEST_F(Records, FailedSavesAreReportedAndKeepTheUsersValues) {
    // The box says it in words of the table and the field; the engine's own
    // words are among its details.
    struct Case {
        // Serves twice: as the label of a failure and as the constraint name looked for, ignoring
        // case, in the engine's message.
        const char *what;
        std::function<void()> edit;
        QString said;
    } cases[] = {
        {"NOT NULL", // a new record whose name was never given
         [&] {
             // Only Qty is set afterwards, so Name is still Null when the record is saved.
             control->AddNewRecord();
             set("Qty", 7);
         },
         QStringLiteral("Table Item: Name needs a value.")},
        {"UNIQUE", [&] { set("Name", QStringLiteral("gamma")); },
         QStringLiteral("Table Item: another record already has this Name.")},
    };
    for (const Case &c : cases) {
        // Both cases start on alpha. Renaming it to gamma then clashes with the third row.
        control->Recordset()->MoveFirst();
        control->Sync();
        c.edit();
        // Cleared after the edit, so the events of the add in the first case do not mix with those
        // of the save.
        events.clear();
        forms::ScriptedAnswerer answers;
        QString reported, engine;
        // Runs while saveRecord is waiting on the error form. It copies the texts out, since they
        // are compared after the form has closed, and its click lets the save return.
        answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
            ASSERT_TRUE(dialog) << c.what;
            reported = dialog->txtDescription()->toPlainText();
            engine = dialog->txtMessage()->toPlainText();
            EXPECT_TRUE(dialog->cmdCmd(2)->isHidden()) << "OK only";
            dialog->cmdCmd(1)->click();
        });
        EXPECT_FALSE(testsupport::saveRecord(*control)) << c.what;
        EXPECT_EQ(answers.asked().size(), 1u) << c.what;
        EXPECT_EQ(reported, c.said);
        EXPECT_TRUE(engine.contains(QString::fromUtf8(c.what), Qt::CaseInsensitive))
            << engine.toStdString();
        EXPECT_EQ(events, (QStringList{"BeforeUpdate", "AfterUpdate(false)"})) << c.what;
        EXPECT_TRUE(control->Dirty()) << c.what << ": the record keeps the user's values";
        EXPECT_EQ(rows(), (QStringList{"alpha=1", "beta=2", "gamma=3"})) << c.what;
        // Drops the refused values, so the next case can move to another record without them.
        control->setDirty(false);
    }
}

TEST_F(Records, LockedDatabaseDuringSaveKeepsTheEdit) {
    auto locker = std::make_shared<ado::Connection>();
    locker->Open(QStringLiteral("Provider=SQLite;Data Source=") + file +
                 QStringLiteral(";Busy Timeout=50"));
    locker->BeginTrans();
    // The update changes no value, but as a write it takes SQLite's write lock, which the open
    // transaction holds until the rollback. That lock covers the whole database, so an edit of
    // record 1 is blocked although this names record 3.
    locker->Execute(QStringLiteral("UPDATE Item SET Qty = Qty WHERE Id = 3"));
    set("Qty", 42);
    forms::ScriptedAnswerer answers;
    answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->txtDescription()->toPlainText().contains(QStringLiteral("locked")));
        dialog->cmdCmd(1)->click();
    });
    EXPECT_FALSE(testsupport::saveRecord(*control));
    EXPECT_TRUE(control->Dirty());
    locker->RollbackTrans();
    // The value is not set again: the 42 kept from the failed save is what gets stored.
    EXPECT_TRUE(testsupport::saveRecord(*control)) << "once the lock is gone the same edit saves";
    EXPECT_EQ(rows(), (QStringList{"alpha=42", "beta=2", "gamma=3"}));
}

TEST_F(Records, BeforeHandlersCancel) {
    // Joins the fixture's own handler, which still logs the event.
    control->BeforeUpdate.connect([](bool &cancel) { cancel = true; });
    set("Qty", 5);
    EXPECT_FALSE(testsupport::saveRecord(*control));
    EXPECT_EQ(events, (QStringList{"BeforeUpdate"})) << "no AfterUpdate after a cancel";
    EXPECT_TRUE(control->Dirty());
    // Ends the refused edit, so the add below does not start with one pending.
    control->setDirty(false);

    control->BeforeAddNew.connect([](bool &cancel) { cancel = true; });
    try {
        control->AddNewRecord();
        // Reached only if the cancelled add returns normally. A cancelled save returns false, but
        // a cancelled add raises an error.
        ADD_FAILURE();
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 18);
    }
    control->setUpdatability(NoInsertUpd);
    events.clear();
    // The cancelling handler is still connected, yet nothing is raised: without the right to
    // insert, the add ends before BeforeAddNew.
    control->AddNewRecord();
    EXPECT_TRUE(events.isEmpty()) << "without insert the add only beeps";
}

TEST_F(Records, AFailedAddIsReportedAndNotCalledASuccess) {
    // A read-only source whose table was told it may insert anyway.
    control->setRecordSource(QStringLiteral("SELECT Name, Qty * 2 AS Twice FROM Item"));
    control->Refresh();
    // From here the control lets an add begin, so the refusal comes from the source and shows up
    // as AfterAddNew(false).
    control->setUpdatability(AllUpd);
    events.clear();
    forms::ScriptedAnswerer answers;
    answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
        ASSERT_TRUE(dialog);
        dialog->cmdCmd(1)->click();
    });
    // An error raised by the add does not end the test. Clearing Err afterwards keeps it from
    // being seen by later code.
    vb::resumeNext([&] { control->AddNewRecord(); });
    vb::Err().Clear();
    EXPECT_EQ(answers.asked().size(), 1u) << "the failure is reported";
    EXPECT_TRUE(events.contains(QStringLiteral("AfterAddNew(false)")))
        << events.join(u',').toStdString();
    EXPECT_EQ(rows(), (QStringList{"alpha=1", "beta=2", "gamma=3"}));
}

TEST_F(Records, AnEmptyTableStartsANewRecordOnItsNewRecordLine) {
    // Deleted over the connection, so the control learns of it through the Refresh below.
    con->Execute(QStringLiteral("DELETE FROM Item"));
    events.clear();
    control->Refresh();
    EXPECT_EQ(control->GridControl().Rows(), 2) << "the caption row and the new-record line";
    // No AddNewRecord is called: with no record to stand on, the refresh itself begins the add.
    EXPECT_EQ(control->TryEditMode(), ado::adEditAdd);
    EXPECT_TRUE(events.contains(QStringLiteral("BeforeAddNew")));
}
