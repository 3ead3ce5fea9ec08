/*
 * Drives the lookup page of a property sheet through its grid, buttons and drop handler, and
 * checks what reaches the columns of a dvw. The fixture builds a table with one lookup and selects
 * it on the sheet, and the page turns that lookup into a grid row. Edits stay in the grid and
 * raise the page's changed mark until Apply carries them to the columns. The tests therefore look
 * at the grid, the mark and the columns separately, before and after Apply.
 */
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/propertysheet.h"
#include "platform/forms/scriptedanswerer.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/propertypages/ppgforeigns.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace CorvaneVm2;

namespace {

class ForeignsPage : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 400);
        form->Controls().Site(table, QStringLiteral("dvw1"));
        // The columns take positions 1 to 3 in this order, and grid column 0 shows that position:
        // "2" for CustomerId, "3" for ProductId.
        for (const char *f : {"Id", "CustomerId", "ProductId"}) {
            ColumnPtr c = std::make_shared<Column>();
            table->Columns()->Add(c, {}, QString::fromUtf8(f));
            c->setFieldName(QString::fromUtf8(f));
        }
        // This is the single lookup at the start, so the grid opens with one row below its
        // heading.
        ColumnPtr customer = table->Columns()->Item("CustomerId");
        customer->setForeignFormName(QStringLiteral("frmCustomers"));
        customer->setForeignDvwName(QStringLiteral("dvw1"));
        customer->setForeignFieldName(QStringLiteral("Id"));
        customer->setForeignDisplayFieldName(QStringLiteral("Name"));
        // The sheet takes ownership of the page, so this raw pointer is good only while the sheet
        // lives.
        page = static_cast<ppgForeigns *>(sheet.AddPage(std::make_unique<ppgForeigns>()));
        sheet.show();
        sheet.activateWindow();
        // Keyboard focus needs an active window; without one the typing and Tab in type() could
        // not be relied on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        // The page reads the table on selection, so the columns and the lookup have to be complete
        // by now.
        sheet.setSelection({table});
    }
    QStringList row(int r) const {
        QStringList out;
        for (int c = 0; c < 6; ++c)
            out << page->grd()->TextMatrix(r, c);
        return out;
    }
    // Opens the editor on a cell, types the text and leaves by Tab.
    void type(int r, int c, const char *text) {
        // Stepping to a different column first makes the later setCol(c) a real move, even when
        // the grid already stands on column c.
        page->grd()->setCol(c == 1 ? 2 : 1); // entering the cell opens the editor
        page->grd()->setRow(r);
        page->grd()->setCol(c);
        // Field names are edited in the combo box's line edit, the other columns in the grid's
        // shared text box.
        QWidget *editor =
            c == 1 ? static_cast<QWidget *>(page->cboFieldName()->lineEdit()) : page->txtEdi();
        ASSERT_TRUE(editor->isVisible());
        static_cast<QLineEdit *>(editor)->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab);
    }

    // The form holds a plain pointer to the window, so the window is declared first and destroyed
    // last.
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
    forms::PropertySheet sheet;
    ppgForeigns *page = nullptr;
};

TEST_F(ForeignsPage, ShowsOneRowPerLookupAndTheFieldList) {
    // Rows() counts the heading as row 0, so one lookup gives 2.
    EXPECT_EQ(page->grd()->Rows(), 2);
    EXPECT_EQ(row(0), (QStringList{"Col", "FieldName", "Form", "dvw", "Field", "DisplayField"}));
    EXPECT_EQ(row(1), (QStringList{"2", "CustomerId", "frmCustomers", "dvw1", "Id", "Name"}));
    EXPECT_EQ(page->cboFieldName()->count(), 3);
    EXPECT_TRUE(table->ColumnListCurrent());
    EXPECT_FALSE(page->Changed());
}

TEST_F(ForeignsPage, EditedRowsAreWrittenOnlyOnApplyAndOthersCleared) {
    QTest::mouseClick(page->cmdAppend(), Qt::LeftButton);
    type(2, 1, "ProductId");
    EXPECT_EQ(page->grd()->TextMatrix(2, 0), "3") << "the field's position";
    type(2, 2, "frmProducts");
    type(2, 3, "dvw2");
    EXPECT_TRUE(page->Changed());
    EXPECT_TRUE(table->Columns()->Item("ProductId")->ForeignFormName().isEmpty());

    // The delete button works on the current row. Once row 1 is gone no row names CustomerId, and
    // Apply empties that column's lookup.
    page->grd()->setRow(1);
    QTest::mouseClick(page->cmdDelete(), Qt::LeftButton); // the customer lookup goes
    ASSERT_TRUE(sheet.Apply());
    ColumnPtr product = table->Columns()->Item("ProductId");
    EXPECT_EQ(product->ForeignFormName(), "frmProducts");
    EXPECT_EQ(product->ForeignDvwName(), "dvw2");
    EXPECT_TRUE(table->Columns()->Item("CustomerId")->ForeignFormName().isEmpty());
    EXPECT_FALSE(page->Changed());
}

TEST_F(ForeignsPage, UnknownFieldIsReportedAndTheRowKept) {
    // The new row takes place 1 and pushes the customer row down to 2.
    QTest::mouseClick(page->cmdInsert(), Qt::LeftButton); // before the customer row
    type(1, 1, "NoSuchField");
    type(1, 2, "frmX");
    // A name that matches no column gets position 0, since real positions start at 1.
    EXPECT_EQ(page->grd()->TextMatrix(1, 0), "0");
    QString reported;
    forms::ScriptedAnswerer answers;
    // The message appears inside Apply, so its answer has to be scripted beforehand.
    answers.answerMessage(forms::vbOK, [&](const forms::Prompt &p) { reported = p.text; });
    EXPECT_FALSE(sheet.Apply());
    EXPECT_EQ(reported, "Unbound Row  1 ignored.");
    EXPECT_EQ(table->Columns()->Item("CustomerId")->ForeignFormName(), "frmCustomers")
        << "the following row is still applied";
    // The refused row stays in the grid with the page still marked changed, so the user can
    // correct it and apply again.
    EXPECT_TRUE(page->Changed());
    EXPECT_EQ(page->grd()->TextMatrix(1, 2), "frmX");
}

TEST_F(ForeignsPage, DeletingTheOnlyRowEmptiesIt) {
    page->grd()->setRow(1);
    QTest::mouseClick(page->cmdDelete(), Qt::LeftButton);
    // The grid keeps one blank row under the heading instead of shrinking to the heading alone.
    EXPECT_EQ(page->grd()->Rows(), 2);
    EXPECT_EQ(row(1), QStringList(6, QString()));
    ASSERT_TRUE(sheet.Apply()) << "an empty row is no edit";
    EXPECT_TRUE(table->Columns()->Item("CustomerId")->ForeignFormName().isEmpty());
}

TEST_F(ForeignsPage, DroppedTexts) {
    // A dropped "form.dvw" text is split at the dot and fills both columns 2 and 3, whichever of
    // the two it lands on. Without a dot, column 2 refuses it. Column 4 takes the text whole, and
    // a drop on column 1 alters none of the checked cells and leaves the page unmarked.
    const struct {
        int col;
        const char *text;
        const char *form, *dvwName, *field;
        bool changed;
    } cases[] = {
        {2, "frmOrders.dvwMain", "frmOrders", "dvwMain", "Id", true},
        {3, "frmA.dvwB", "frmA", "dvwB", "Id", true},
        {2, "nodot", "frmCustomers", "dvw1", "Id", false},
        {4, "OrderNo", "frmCustomers", "dvw1", "OrderNo", true},
        {1, "Id", "frmCustomers", "dvw1", "Id", false},
    };
    for (const auto &c : cases) {
        // Another table and back re-reads the rows.
        page->setChanged(false);
        auto other = forms::makeControl<dvw>();
        sheet.setSelection({other});
        sheet.setSelection({table});
        page->DropText(1, c.col, QString::fromUtf8(c.text));
        EXPECT_EQ(page->grd()->TextMatrix(1, 2), c.form) << c.text;
        EXPECT_EQ(page->grd()->TextMatrix(1, 3), c.dvwName) << c.text;
        EXPECT_EQ(page->grd()->TextMatrix(1, 4), c.field) << c.text;
        EXPECT_EQ(page->Changed(), c.changed) << c.text;
        page->setChanged(false);
    }
}

} // namespace
