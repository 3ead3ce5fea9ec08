/*
 * Drives a data table and three bound text fields over a temporary SQLite file and checks that
 * values travel both ways between them. Moving the recordset pushes column values into the fields;
 * a pull, a record mark click, a view switch or a scroll bar move takes typed text back, and a
 * ValidateValue handler may refuse it. A save can still be running when the call that started it
 * returns, so the tests wait for Saving() to turn false before they look at the file or at the
 * record moved to. The fixture is built anew for each test, with Ana's record current at the
 * start.
 */
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/classfactory.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/conversions.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/frmerror.h"
#include "tests/support/testfield.h"
#include "tests/support/savedrecord.h"

#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dvwfixture.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

class FormControls : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        file = dir.filePath(QStringLiteral("f.sqlite"));
        con = testsupport::openNewDatabase(file);
        con->Execute(QStringLiteral(
            "CREATE TABLE Person (Id INTEGER PRIMARY KEY, Name TEXT, City TEXT, Note TEXT)"));
        con->Execute(QStringLiteral("INSERT INTO Person VALUES (1, 'Ana', 'Lisboa', 'first'), "
                                    "(2, 'Jonas', 'Zürich', NULL)"));
        window.resize(700, 400);
        // The site's name is what the fields give as their DataMember below, so the two strings
        // have to stay equal.
        form->Controls().Site(table, QStringLiteral("dvw1"));
        table->resize(500, 300);
        // Three fields beside the table, bound to it by its name.
        for (const char *field : {"Name", "City", "Note"}) {
            auto control = forms::makeControl<TestField>();
            control->boundField = QString::fromUtf8(field);
            forms::ExtenderPtr e =
                form->Controls().Site(control, QStringLiteral("txt") + QString::fromUtf8(field));
            e->setDataMember(QStringLiteral("dvw1"));
            fields.push_back(control);
        }
        // Showing comes before opening, so the table paints once without data and meets its fields
        // before it has columns. If the wait fails, googletest skips the test body.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        testsupport::openTable(*table, con, QStringLiteral("Person"));
    }
    // Asks the database with a query instead of asking the table, so an edit that has only reached
    // the table's current record does not pass for a saved one.
    QString stored(int id, const char *field) {
        auto rs = con->Execute(QStringLiteral("SELECT %1 FROM Person WHERE Id = %2")
                                   .arg(QString::fromUtf8(field))
                                   .arg(id));
        return vb::CStr(rs->Fields()->Item(0)->Value());
    }

    // Members are destroyed in reverse order: the form lets go before the window it was built on,
    // and the folder is removed last, after this fixture has dropped its connection.
    QTemporaryDir dir;
    QString file;
    ado::ConnectionPtr con = std::make_shared<ado::Connection>();
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
    // Kept in the order of the SetUp loop, which the tests rely on: 0 is Name, 1 is City, 2 is
    // Note.
    std::vector<std::shared_ptr<TestField>> fields;
};

} // namespace

TEST_F(FormControls, FieldsRegisterShowTheRecordAndFollowMoves) {
    for (const auto &f : fields) {
        // Offered at the first paint (no columns yet) and again by the attach.
        EXPECT_GE(f->registrations, 1);
        EXPECT_EQ(table->Columns()->Item(f->boundField)->BoundControl(),
                  std::dynamic_pointer_cast<RokInterface::IRokControl>(f));
    }
    EXPECT_EQ(fields[0]->edit->text(), QStringLiteral("Ana"));
    EXPECT_EQ(fields[1]->edit->text(), QStringLiteral("Lisboa"));
    // The fields are read straight after the move, with no events processed between, so the push
    // has to happen within MoveNext itself.
    table->Recordset()->MoveNext();
    EXPECT_EQ(fields[0]->edit->text(), QStringLiteral("Jonas")) << "a move pushes the values";
    EXPECT_TRUE(fields[2]->edit->text().isEmpty()) << "Null shows empty";
}

TEST_F(FormControls, AnEditSavedThroughTheRecordMarkReachesTheFile) {
    fields[1]->edit->setText(QStringLiteral("Porto"));
    table->SetActiveColumn(QString(),
                           std::int16_t(table->Columns()->Item("City")->Index() - 10000));
    // No pull is asked for here: the click alone has to carry the typed text from the field to the
    // file.
    table->RecordMarkClicked();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !table->Saving(); }, 120000));
    EXPECT_EQ(stored(1, "City"), QStringLiteral("Porto"));

    fields[0]->edit->setText(QStringLiteral("Anna"));
    // This time the pull is made by hand, and the save that follows has only the column's new
    // value to write.
    table->PullControls();
    EXPECT_TRUE(testsupport::saveRecord(*table));
    EXPECT_EQ(stored(1, "Name"), QStringLiteral("Anna"));
}

TEST_F(FormControls, FailingPullsReachTheCallerThenTheUser) {
    const std::int16_t name = table->Columns()->Item("Name")->Index();
    // The handler answers through its second argument: false for the Name column, true for any
    // other. The index is captured by value, so the handler does not depend on the local variable.
    table->ValidateValue.connect([name](std::int16_t &col, bool &ok) { ok = col != name; });
    fields[0]->edit->setText(QStringLiteral("refused"));
    // The refusal comes back as error 5 twice in a row; the text stays in the field, so each new
    // pull meets the same refusal.
    for (int attempt = 1; attempt <= 2; ++attempt)
        EXPECT_EQ(errorOf([&] { table->PullControls(); }), 5) << "attempt " << attempt;
    // Has to exist before the third pull, which opens a dialog that nobody else would answer. It
    // is created after the first two attempts, so its count covers the third alone.
    forms::ScriptedAnswerer answers;
    answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
        ASSERT_TRUE(dialog);
        dialog->cmdCmd(3)->click(); // Ignore: go on
    });
    EXPECT_EQ(errorOf([&] { table->PullControls(); }), 0) << "the third is shown and ignored";
    EXPECT_EQ(answers.asked().size(), 1u);
}

TEST_F(FormControls, SwitchingViewsShowsAndTakesBackTheRecord) {
    EXPECT_EQ(table->View(), GridView) << "the first paint applied the stored view";
    table->Recordset()->MoveNext();
    table->setView(FormView);
    EXPECT_EQ(table->View(), FormView);
    EXPECT_FALSE(table->GridControl().isVisible());
    EXPECT_EQ(fields[0]->edit->text(), QStringLiteral("Jonas"));
    // Places on the bar count from 1, so the second record stands at 2.
    EXPECT_EQ(table->RecordScrollBar().value(), 2) << "the scroll bar shows the record's place";

    fields[1]->edit->setText(QStringLiteral("Bern"));
    // Leaving the form view pulls the fields first. Only the column's value is checked afterwards,
    // not the file.
    table->setView(GridView);
    EXPECT_EQ(table->View(), GridView);
    EXPECT_TRUE(table->GridControl().isVisible());
    EXPECT_EQ(table->Columns()->Item("City")->Value(), Variant("Bern")) << "pulled back";

    // A value the table refuses keeps the form view and the user's entry.
    table->setView(FormView);
    const std::int16_t city = table->Columns()->Item("City")->Index();
    table->ValidateValue.connect([city](std::int16_t &col, bool &ok) { ok = col != city; });
    fields[1]->edit->setText(QStringLiteral("Nowhere"));
    // The refused pull stops the switch without an error reaching the caller, unlike the view
    // number below, which is turned down with error 5.
    table->setView(GridView);
    EXPECT_EQ(table->View(), FormView);
    EXPECT_EQ(fields[1]->edit->text(), QStringLiteral("Nowhere"));
    EXPECT_EQ(errorOf([&] { table->setView(4); }), 5) << "a view not allowed";
}

TEST_F(FormControls, TheScrollBarMovesTheFormViewRecordByRecord) {
    table->setView(FormView);
    QScrollBar &bar = table->RecordScrollBar();
    EXPECT_EQ(bar.maximum(), 3) << "two records and the place of a new one";
    bar.setValue(2);
    EXPECT_EQ(fields[0]->edit->text(), QStringLiteral("Jonas"));

    // An edit is taken from the control and saved before the record moves.
    fields[1]->edit->setText(QStringLiteral("Basel"));
    // Moving the bar back starts a chain: pull Basel into record 2, save it, and only then go to
    // record 1.
    bar.setValue(1);
    // The move follows once the engine has written the record.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !table->Saving(); }, 120000));
    // Saving() may turn false before the move has been carried out, so pending events are run
    // before the fields are read.
    QApplication::processEvents();
    EXPECT_EQ(fields[0]->edit->text(), QStringLiteral("Ana"));
    EXPECT_EQ(stored(2, "City"), QStringLiteral("Basel"));

    // A refused value keeps the record and puts the bar back on it.
    const std::int16_t city = table->Columns()->Item("City")->Index();
    auto refuse =
        table->ValidateValue.connect([city](std::int16_t &col, bool &ok) { ok = col != city; });
    fields[1]->edit->setText(QStringLiteral("Nowhere"));
    // The pull fails before anything is saved, so the bar, set to 2 for a moment, is back at 1
    // when setValue returns.
    bar.setValue(2);
    EXPECT_EQ(bar.value(), 1);
    EXPECT_EQ(fields[1]->edit->text(), QStringLiteral("Nowhere"));
    // Without this the refusal would also stop the last step, as starting a new record takes the
    // fields' text first.
    table->ValidateValue.disconnect(refuse);
    fields[1]->edit->setText(QStringLiteral("Lisboa"));

    // One past the last record starts a new one.
    bar.setValue(3);
    // The new record appears after the same wait as an ordinary move, since the record being left
    // may have to be saved first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !table->Saving(); }, 120000));
    QApplication::processEvents();
    EXPECT_EQ(table->RecordEditMode(), ado::adEditAdd);
    EXPECT_TRUE(fields[0]->edit->text().isEmpty());
}
