/*
 * Drives the Columns page of a property sheet against a real table control and checks what reaches
 * the control, and when. The page works on its own copy: selecting a table fills the grid and a
 * set of format copies, edits change only those, and Apply writes them back to the table's
 * columns. Grid cells are edited through an editor that opens when a cell is entered, so the
 * helpers move the current cell before they type. Prompts raised by an edit or a command are
 * answered by a scripted answerer, which must be given its answers beforehand. A last test checks
 * the text that sums up a format, without any sheet.
 */
#include "platform/ado/connection.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/propertysheet.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/conversions.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/outsidehelpers.h"
#include "rok2/propertypages/dataformatpanel.h"
#include "rok2/propertypages/grd.h"
#include "rok2/propertypages/ppgcolumns.h"
#include "rok2/propertypages/ppgforeigns.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/rok2/propertypages/errordialog.h"
#include "tests/support/dvwfixture.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;

namespace {

// A dvw on a SQLite table of three fields, with two of them defined as
// columns, selected on the Columns page of a property sheet.
class ColumnsPage : public ::testing::Test {
protected:
    // The columns and the recordset are ready before the table is selected, because the page reads
    // them at that moment. The third field, Price, is left without a column so that the row
    // commands have something to add.
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        window.resize(800, 500);
        form->Controls().Site(table, QStringLiteral("dvw1"));
        con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("t.sqlite")));
        con->Execute(QStringLiteral("CREATE TABLE Item (Id INTEGER PRIMARY KEY, Name VARCHAR(20), "
                                    "Price DOUBLE)"));
        con->Execute(QStringLiteral("INSERT INTO Item (Name, Price) VALUES ('a', 1.5)"));
        add("Id", "Id")->setWidth(700);
        ColumnPtr name = add("Name", "Name");
        name->setCaption(QStringLiteral("Item name"));
        name->DataFormat()->setType(1);
        name->DataFormat()->setFormat(QStringLiteral("dd/mm"));
        // This value serves as a mark: tests recognise the format of the Name column by its 2
        // after rows have moved or been applied.
        name->DataFormat()->setFirstDayOfWeek(2);
        table->setConnection(con);
        table->setSqlFrom(QStringLiteral("Item"));
        table->Refresh();
        // The sheet takes over the page through the unique_ptr; `page` only points to it and is
        // valid as long as the sheet is.
        page = static_cast<ppgColumns *>(sheet.AddPage(std::make_unique<ppgColumns>()));
        sheet.show();
        sheet.activateWindow();
        // Typed keys and focus changes depend on an active window. If the wait fails, the test
        // body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        sheet.setSelection({table});
    }
    ColumnPtr add(const char *name, const char *field) {
        ColumnPtr c = std::make_shared<Column>();
        table->Columns()->Add(c, {}, QString::fromUtf8(name));
        c->setFieldName(QString::fromUtf8(field));
        return c;
    }
    // Gives the seven cells of a row in heading order: number, field, display field, caption,
    // width, read-only, format.
    QStringList row(int r) const {
        QStringList out;
        for (int c = 0; c < 7; ++c)
            out << page->grd()->TextMatrix(r, c);
        return out;
    }
    // Starts at row 1 to leave out the headings.
    QStringList fields() const {
        QStringList out;
        for (int r = 1; r < page->grd()->Rows(); ++r)
            out << page->grd()->TextMatrix(r, 1);
        return out;
    }
    // Types into a cell as a user would. The current cell is first parked in another column, 4
    // when the target is 3 and otherwise 3, so that the last setCol is a real change and opens the
    // editor.
    void type(int r, int c, const QString &text) {
        page->grd()->setCol(c == 3 ? 4 : 3); // entering the cell opens its editor
        page->grd()->setRow(r);
        page->grd()->setCol(c);
        // Field and DisplayField, columns 1 and 2, are edited in the combo box; the later text
        // columns share one line edit.
        QLineEdit *editor = c <= 2 ? page->cboFieldName()->lineEdit() : page->txtEdi();
        ASSERT_TRUE(editor->isVisible());
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // Tab ends the edit and hands the text to the grid, along with any question the page has
        // about it.
        QTest::keyClick(editor, Qt::Key_Tab);
    }

    QTemporaryDir dir;
    ado::ConnectionPtr con;
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
    // Declared after the table and the form, so the sheet and its page are destroyed while the
    // table still exists.
    forms::PropertySheet sheet;
    ppgColumns *page = nullptr;
};

TEST_F(ColumnsPage, ShowsTheColumnsAndPutsTheTableInGridView) {
    EXPECT_EQ(page->grd()->Rows(), 3);
    EXPECT_EQ(row(0), (QStringList{"Col", "Field", "DisplayField", "Caption", "Width", "ReadOnly",
                                   "Format"}));
    // The caption cell is empty although Caption() of this column returns "Id": the grid shows
    // what is stored, not the field name that stands in for it.
    EXPECT_EQ(row(1).mid(0, 5), (QStringList{"1", "Id", "", "", "700"}));
    EXPECT_EQ(row(1)[6], "None");
    EXPECT_EQ(row(2)[3], "Item name");
    // The first day, 2, was set in SetUp; the last number is the week setting, which SetUp leaves
    // at its default. Together they bring out the long form with quotes.
    EXPECT_EQ(row(2)[6], "\"dd/mm\", 2, 1");
    EXPECT_FALSE(page->chkDisplayAll()->isChecked());
    EXPECT_EQ(table->View(), GridView);
    // Three fields against two columns: the list comes from the recordset and not from the columns
    // defined so far.
    EXPECT_EQ(page->cboFieldName()->count(), 3) << "the recordset's fields";
    EXPECT_FALSE(page->Changed());
    sheet.reject();
    EXPECT_EQ(table->View(), FormView);
}

TEST_F(ColumnsPage, EditsAreWrittenOnlyOnApply) {
    type(1, 3, "Number");
    type(2, 3, "Name");   // equal to the field: stored empty
    type(1, 4, "1500px"); // the leading number
    EXPECT_TRUE(page->Changed());
    EXPECT_EQ(table->Columns()->Item(1)->Caption(), "Id");
    // The cell keeps the text as typed. It is turned into the number 1500 only when Apply writes
    // the width.
    EXPECT_EQ(page->grd()->TextMatrix(1, 4), "1500px");
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(table->Columns()->Item(1)->Caption(), "Number");
    EXPECT_EQ(table->Columns()->Item(2)->Caption(), "Name");
    EXPECT_EQ(table->Columns()->Item(1)->Width(), 1500);
    EXPECT_EQ(table->Columns()->Item(2)->DataFormat()->FirstDayOfWeek(), 2)
        << "the format copy went back";
    // After Apply the table no longer counts its column list as up to date, since captions and
    // widths have changed underneath it.
    EXPECT_FALSE(table->ColumnListCurrent());
}

TEST_F(ColumnsPage, ReadOnlyWords) {
    const struct {
        const char *word;
        std::optional<bool> value;
    } cases[] = {{"ja", true},      {"Oui", true}, {"1", true},      {"-1", true},
                 {"nein", false},   {"0", false},  {"False", false}, {"vielleicht", std::nullopt},
                 {"", std::nullopt}};
    // Words in several languages and numbers are accepted. An unknown or empty word gives no value
    // at all, which is different from False.
    for (const auto &c : cases)
        EXPECT_EQ(ppgColumns::ReadBoolean(QString::fromUtf8(c.word)), c.value) << c.word;

    forms::ScriptedAnswerer answers;
    QString asked;
    // Queued before typing, because the question comes up inside type(), when Tab leaves the cell.
    answers.answerMessage(forms::vbYes, [&](const forms::Prompt &p) { asked = p.text; });
    type(1, 5, "maybe");
    EXPECT_EQ(asked, "Press [Yes] for True or [No] for False");
    // "maybe" gives no value, so the page asks; the answer Yes replaces the typed word in the
    // cell.
    EXPECT_EQ(page->grd()->TextMatrix(1, 5), "True");
    ASSERT_TRUE(sheet.Apply());
    EXPECT_TRUE(table->Columns()->Item(1)->ReadOnly());
}

TEST_F(ColumnsPage, RowCommandsMoveRowsWithTheirFormats) {
    // Adds a row only for fields that have none yet, here Price, so a second click changes
    // nothing.
    QTest::mouseClick(page->cmdComplete(), Qt::LeftButton);
    EXPECT_EQ(fields(), (QStringList{"Id", "Name", "Price"}));
    QTest::mouseClick(page->cmdComplete(), Qt::LeftButton);
    EXPECT_EQ(fields().size(), 3) << "nothing left to add";
    QTest::mouseClick(page->cmdAppend(), Qt::LeftButton);
    EXPECT_EQ(row(4), (QStringList{"4", "", "", "", "", "", "None"})) << "every field listed";
    // The appended row has become the current one, so Delete removes it and leaves the headings
    // and three rows.
    QTest::mouseClick(page->cmdDelete(), Qt::LeftButton);
    EXPECT_EQ(page->grd()->Rows(), 4);

    page->grd()->setRow(2);
    // The new row takes place 2 and pushes Name to 3. The numbers are renewed and the format copy
    // has to move along, or Name would end up with "None".
    QTest::mouseClick(page->cmdInsert(), Qt::LeftButton);
    EXPECT_EQ(row(2)[0], "2");
    EXPECT_EQ(row(2)[6], "None");
    EXPECT_EQ(row(3)[0], "3");
    EXPECT_EQ(row(3)[6], "\"dd/mm\", 2, 1") << "the format moved down with its row";
    // Takes away the row just inserted, so the moves below start from Id, Name, Price again.
    QTest::mouseClick(page->cmdDelete(), Qt::LeftButton);

    page->grd()->setRow(1);
    // Index 0 moves a row up and index 1 moves it down. The first row cannot go higher, so the
    // order stays as it is.
    QTest::mouseClick(page->cmdUpDown(0), Qt::LeftButton); // beeps
    EXPECT_EQ(fields(), (QStringList{"Id", "Name", "Price"}));
    page->grd()->setRow(2);
    QTest::mouseClick(page->cmdUpDown(1), Qt::LeftButton);
    EXPECT_EQ(fields(), (QStringList{"Id", "Price", "Name"}));
    EXPECT_EQ(page->FormatCopy(3)->FirstDayOfWeek(), 2);
    // The current row follows the row that was moved, from 2 to 3, so a further click would act on
    // the same column.
    EXPECT_EQ(page->grd()->Row(), 3);

    ASSERT_TRUE(sheet.Apply());
    // The table had two columns, so Apply also has to create one for the added row.
    ASSERT_EQ(table->Columns()->Count(), 3);
    EXPECT_EQ(table->Columns()->Item(2)->FieldName(), "Price");
    EXPECT_EQ(table->Columns()->Item(3)->DataFormat()->FirstDayOfWeek(), 2);

    page->grd()->setRow(3);
    QTest::mouseClick(page->cmdDelete(), Qt::LeftButton);
    QTest::mouseClick(page->cmdDelete(), Qt::LeftButton);
    ASSERT_TRUE(sheet.Apply());
    // Two of three rows were deleted, so the table must shrink to one column; writing the
    // remaining row alone would leave the other two behind.
    EXPECT_EQ(table->Columns()->Count(), 1) << "surplus columns removed from the end";
}

TEST_F(ColumnsPage, CopyEnumAppliesFirstAndFillsTheClipboard) {
    type(2, 1, "Price");
    forms::ScriptedAnswerer answers;
    // Answers the message that the command shows; it has to be waiting before the click.
    answers.answerMessage(forms::vbOK);
    QTest::mouseClick(page->cmdCopyEnum(), Qt::LeftButton);
    // The second entry reads Price although the table still had Name there before the click, which
    // shows that the pending edit was applied first. The values are the column numbers.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Private Enum eCol\n\tId = 1\n\tPrice = 2\nEnd enum\n");
    EXPECT_FALSE(page->Changed());
}

TEST_F(ColumnsPage, SelectingTheSameTableKeepsEditsAnotherDropsThem) {
    type(1, 3, "Kept");
    // Selecting the table that is already shown must not reload the grid, or the typed caption
    // would be lost.
    sheet.setSelection({table});
    EXPECT_EQ(page->grd()->TextMatrix(1, 3), "Kept");
    auto other = forms::makeControl<dvw>();
    form->Controls().Site(other, QStringLiteral("dvw2"));
    page->setChanged(false);
    // A table with neither a data member nor an open recordset has no field
    // list to offer, and says so once.
    forms::ScriptedAnswerer answers;
    QString said;
    answers.answerMessage(forms::vbOK, [&](const forms::Prompt &p) { said = p.text; });
    sheet.setSelection({other});
    EXPECT_TRUE(said.startsWith("Choosing field names from the combo box is currently not "
                                "supported when using RecordSource property."))
        << said.toStdString();
    // Only the headings are left, since dvw2 has no columns.
    EXPECT_EQ(page->grd()->Rows(), 1);
    // This is the first table: the page puts it back into form view when it lets go of it.
    EXPECT_EQ(table->View(), FormView);
}

TEST_F(ColumnsPage, FormatPanelEditsTheRowsFormatCopy) {
    rok2::DataFormatPanel *panel = page->picFormat();
    // Goes through column 5 so that entering column 6 is a change of cell, which is what opens the
    // panel. This works again even when column 6 was current before.
    const auto openOn = [&](int r) {
        page->grd()->setRow(r);
        page->grd()->setCol(5);
        page->grd()->setCol(6);
    };
    const auto closeIt = [&] { page->picClose()->click(); };
    // The page's own copy of the format, not the column's. Changing it here decides what the panel
    // shows when it is next opened.
    auto copy = page->FormatCopy(1);

    copy->setType(1);
    copy->setFormat(QStringLiteral("Short Date"));
    openOn(1);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->cboFType()->currentText(), "Date/Time");
    EXPECT_EQ(panel->cboDateTimeFormat()->currentText(), "Short Date");
    EXPECT_EQ(page->grd()->FocusRect(), 0);
    closeIt();
    EXPECT_FALSE(page->Changed()) << "closed unchanged";
    EXPECT_FALSE(panel->isVisible());

    openOn(1);
    panel->cboDateTimeFormat()->setCurrentText(QStringLiteral("Long Date"));
    closeIt();
    EXPECT_TRUE(page->Changed());
    // Day and week are both 1 here, not 0, so the summary is the quoted form with both numbers.
    EXPECT_EQ(page->grd()->TextMatrix(1, 6), "\"Long Date\", 1, 1");
    page->setChanged(false);

    const struct {
        vb::Variant value;
        QString shownType; // "" for none
    } values[] = {{1.5, "Number"},
                  {vb::Variant(vb::NullTag{}), "Null"},
                  {std::int32_t(1), ""},
                  {"yes", "String"}};
    // The type shown depends on the stored value: 1.5 gives Number, a Null gives Null and "yes"
    // gives String, while the integer 1 selects no type.
    for (const auto &v : values) {
        copy->setType(5);
        copy->setTrueValue(v.value);
        openOn(1);
        EXPECT_EQ(panel->cboFType()->currentText(), "Checkbox");
        EXPECT_EQ(panel->cboBoolType(1)->currentText(), v.shownType);
        EXPECT_TRUE(panel->txtBool(1)->isVisible());
        closeIt();
    }

    copy->setType(2);
    copy->setFormat(QStringLiteral("kept"));
    openOn(1);
    // Type 2 has no entry in the list, so nothing is selected. Opening and closing must leave such
    // a format as it was and not overwrite it with an empty choice.
    EXPECT_EQ(panel->cboFType()->currentIndex(), -1);
    page->setChanged(false);
    closeIt();
    EXPECT_FALSE(page->Changed());
    EXPECT_EQ(copy->Type(), 2);
    EXPECT_EQ(page->grd()->TextMatrix(1, 6), "?");

    // An option list, stored joined; closing with Options always marks changed.
    std::vector<vb::Variant> rows{vb::Variant::array({"one", std::int32_t(1)}, 1)};
    // The list is an array of rows, each holding a caption and a value, with both levels counted
    // from 1.
    vb::Variant list = vb::Variant::array(rows, 1);
    copy->setType(1);
    copy->setFormat(QStringLiteral("Options"));
    copy->setTrueValue(rok2::valueUtility().JoinArray(list));
    openOn(1);
    EXPECT_EQ(panel->cboFType()->currentText(), "Options");
    EXPECT_EQ(panel->grdOptList()->Rows(), 1);
    // Values are shown as literals that keep their type: the 32-bit integer 1 appears as 1& and
    // would be read back as the same type.
    EXPECT_EQ(vb::CStr(panel->grdOptList()->Value(1, 2)), "1&");
    page->setChanged(false);
    // The count is raised first so that row 2 exists when its cells are filled.
    panel->txtListCount()->setText(QStringLiteral("2"));
    panel->grdOptList()->setValue(QStringLiteral("two"), 2, 1);
    // The quotes are part of the literal, so this option is the text "2" and not a number, as the
    // last check confirms.
    panel->grdOptList()->setValue(QStringLiteral("\"2\""), 2, 2);
    closeIt();
    EXPECT_TRUE(page->Changed());
    ASSERT_TRUE(sheet.Apply());
    QString joined = vb::CStr(table->Columns()->Item(1)->DataFormat()->TrueValue());
    const vb::Variant back = rok2::valueUtility().SplitArray(joined);
    // A difference of 1 between the bounds means two options, whatever the array starts at.
    ASSERT_EQ(back.uBound() - back.lBound(), 1);
    EXPECT_EQ(back.at(back.uBound()).at(2), vb::Variant("2"));
}

TEST_F(ColumnsPage, OptionValueThatIsNoLiteralIsReportedAndKept) {
    rok2::DataFormatPanel *panel = page->picFormat();
    page->grd()->setRow(1);
    page->grd()->setCol(5);
    page->grd()->setCol(6);
    panel->cboFType()->setCurrentIndex(rok2::DataFormatPanel::Options);
    panel->grdOptList()->setValue(QStringLiteral("one"), 1, 1);
    panel->grdOptList()->setValue(QStringLiteral("not a literal"), 1, 2);
    forms::ScriptedAnswerer answers;
    QString reported;
    // Two answers are queued because the error comes up twice: when the cell is left, and again
    // when Apply tries to close the panel.
    answerErrorDialog(answers, reported);
    answerErrorDialog(answers, reported);
    page->grd()->setCol(5); // leaving the cell tries to close the panel
    EXPECT_TRUE(reported.startsWith("The option list cannot be applied")) << reported.toStdString();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(page->Changed());
    EXPECT_FALSE(sheet.Apply()) << "the sheet stays open";
    // The failed Apply has not touched the column, while the panel keeps the wrong text so that it
    // can be corrected.
    EXPECT_EQ(table->Columns()->Item(1)->DataFormat()->Format(), "");
    EXPECT_EQ(vb::CStr(panel->grdOptList()->Value(1, 2)), "not a literal");

    panel->grdOptList()->setValue(QStringLiteral("1"), 1, 2);
    // With 1 as a valid literal the panel can be closed, so Apply now goes through and stores the
    // list.
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(table->Columns()->Item(1)->DataFormat()->Format(), "Options");
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ColumnsPage, ApplyingMakesTheForeignsPageListTheNewColumns) {
    auto *foreigns = static_cast<ppgForeigns *>(sheet.AddPage(std::make_unique<ppgForeigns>()));
    // The Foreigns page was added after SetUp made its selection, so the table is selected again
    // to reach it.
    sheet.setSelection({table});
    EXPECT_EQ(foreigns->cboFieldName()->count(), 2);
    QTest::mouseClick(page->cmdAppend(), Qt::LeftButton); // Price
    ASSERT_TRUE(sheet.Apply());
    // Moves away from column 1 first, so that going back to it opens the editor, the point at
    // which the list is filled again.
    foreigns->grd()->setCol(2);
    foreigns->grd()->setRow(1);
    foreigns->grd()->setCol(1); // the field editor refills its list
    EXPECT_EQ(foreigns->cboFieldName()->count(), 3);
    EXPECT_EQ(foreigns->cboFieldName()->itemText(2), "Price");
}

// Type 0 gives None whatever the format text says. Type 1 gives the bare text while day and week
// are 0, and the quoted form with both numbers once the day is 2. Types 4 and 5 list the true,
// false and null values as literals, with Empty for one that is not set, and type 2 gives a
// question mark.
TEST(FormatSummary, ByType) {
    const struct {
        int type;
        const char *format;
        int day, week;
        vb::Variant t, f, n;
        const char *summary;
    } cases[] = {
        {0, "x", 0, 0, {}, {}, {}, "None"},
        {1, "dd/mm", 0, 0, {}, {}, {}, "dd/mm"},
        {1, "dd/mm", 2, 0, {}, {}, {}, "\"dd/mm\", 2, 0"},
        {5, "", 0, 0, "yes", std::int32_t(0), vb::Variant(vb::NullTag{}), "Chk(\"yes\", 0, Null)"},
        {4, "", 0, 0, {}, {}, {}, "Chk(Empty, Empty, Empty)"},
        {2, "", 0, 0, {}, {}, {}, "?"},
    };
    for (const auto &c : cases) {
        com::StdDataFormat f;
        f.setType(c.type);
        f.setFormat(QString::fromUtf8(c.format));
        f.setFirstDayOfWeek(c.day);
        f.setFirstWeekOfYear(c.week);
        f.setTrueValue(c.t);
        f.setFalseValue(c.f);
        f.setNullValue(c.n);
        EXPECT_EQ(ppgColumns::FormatSummary(f), c.summary);
    }
}

} // namespace
