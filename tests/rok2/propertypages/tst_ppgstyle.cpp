/*
 * Checks the page that shows a table's resizing, sizing, updatability and layout settings as check
 * boxes and option buttons. A test sets properties on the dvw, selects it so that the page reads
 * them, clicks, and compares the table before or after Apply. Most boxes stand for one bit of a
 * setting and are addressed by that bit's value, while the layouts are exclusive options addressed
 * by the layout number. Selecting the table again reads it afresh and drops clicks that were not
 * applied.
 */
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/propertysheet.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/propertypages/ppgstyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace CorvaneVm2;

namespace {

// A dvw sited on a form, selected on the Style page of a property sheet.
class StylePage : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 400);
        form->Controls().Site(table, QStringLiteral("dvw1"));
        page = static_cast<ppgStyle *>(sheet.AddPage(std::make_unique<ppgStyle>()));
        sheet.show();
    }
    // Selection is kept out of SetUp because the page reads the table at that moment; properties
    // set later would not show.
    void select() { sheet.setSelection({table}); }

    // Declared before the form, which keeps a plain pointer to it, and so destroyed after it.
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
    forms::PropertySheet sheet;
    ppgStyle *page = nullptr;
};

TEST_F(StylePage, ShowsTheSettingsOfTheSelectedTable) {
    // Both ticks boxes 1 and 2, None neither, and Vertical box 2 alone. NoDeleteUpd ticks 1 and 4
    // and leaves out 2, the delete bit.
    table->setAllowCellResizing(Both);
    table->setAutoResize(None);
    table->setSizeParent(Vertical);
    table->setUpdatability(NoDeleteUpd);
    table->setFormLayout(7);
    select();
    EXPECT_TRUE(page->chkAllowCellResizing(1)->isChecked());
    EXPECT_TRUE(page->chkAllowCellResizing(2)->isChecked());
    EXPECT_FALSE(page->chkAutoResize(1)->isChecked());
    EXPECT_FALSE(page->chkAutoResize(2)->isChecked());
    EXPECT_FALSE(page->chkSizeParent(1)->isChecked());
    EXPECT_TRUE(page->chkSizeParent(2)->isChecked());
    EXPECT_TRUE(page->chkUpdatability(1)->isChecked());
    EXPECT_FALSE(page->chkUpdatability(2)->isChecked());
    EXPECT_TRUE(page->chkUpdatability(4)->isChecked());
    EXPECT_TRUE(page->optFormLayout(7)->isChecked());
    EXPECT_EQ(page->lblFormLayoutTip()->text(),
              "Autocontrols works\nlike Autoplace and adds missing controls automatically");
    EXPECT_FALSE(page->Changed());
}

TEST_F(StylePage, ClicksMarkChangedAndOnlyApplyWrites) {
    table->setUpdatability(AllUpd);
    table->setFormLayout(0);
    select();
    // The buttons are given as functions, so each one is looked up only when its turn to be
    // clicked comes.
    struct Click {
        const char *what;
        std::function<QAbstractButton *()> button;
    } clicks[] = {
        {"Delete off", [&] { return page->chkUpdatability(2); }},
        {"Horizontal resize off", [&] { return page->chkAllowCellResizing(1); }},
        {"Autoplace", [&] { return page->optFormLayout(3); }},
    };
    for (const Click &c : clicks) {
        // Reading the table again discards the click of the previous round, so each round starts
        // unchanged.
        sheet.setSelection({table});
        ASSERT_FALSE(page->Changed()) << c.what;
        // The click goes near the top left corner, where the indicator is; the middle of a wide
        // check box can lie outside its clickable part.
        QTest::mouseClick(c.button(), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_TRUE(page->Changed()) << c.what;
    }
    // The last selection re-read the table, so only the layout click is pending.
    EXPECT_EQ(table->FormLayout(), 0);
    EXPECT_EQ(page->lblFormLayoutTip()->text(),
              "Autoplace places the design-time controls automatically on a scrollable panel");
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(table->FormLayout(), 3);
    // The first two clicks were dropped by the later selections, so updatability keeps its value
    // and cell resizing its default.
    EXPECT_EQ(table->Updatability(), AllUpd);
    EXPECT_EQ(table->AllowCellResizing(), Horizontal);
}

TEST_F(StylePage, ApplyWritesTheBitsOfTheBoxes) {
    table->setAllowCellResizing(Horizontal);
    table->setUpdatability(AllUpd);
    select();
    QTest::mouseClick(page->chkUpdatability(2), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(page->chkAllowCellResizing(2), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(page->chkSizeParent(1), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(sheet.Apply());
    // Taking the delete bit from AllUpd gives NoDeleteUpd, and adding bit 2 to Horizontal gives
    // Both.
    EXPECT_EQ(table->Updatability(), NoDeleteUpd);
    EXPECT_EQ(table->AllowCellResizing(), Both);
    EXPECT_EQ(table->SizeParent(false), Horizontal);
    EXPECT_FALSE(page->Changed());
}

TEST_F(StylePage, LayoutWithoutOptionIsKeptOnApply) {
    // Layout 5 has no option button, so none is checked. Apply has to leave the stored number
    // alone rather than write 0 for "none checked".
    table->setFormLayout(5);
    select();
    for (int layout : {0, 1, 3, 7})
        EXPECT_FALSE(page->optFormLayout(layout)->isChecked()) << layout;
    // An unrelated change gives Apply something to write, which shows that the layout survives a
    // real write.
    QTest::mouseClick(page->chkAutoResize(1), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(table->AutoResize(), Horizontal);
    EXPECT_EQ(table->FormLayout(), 5);
}

TEST_F(StylePage, OnlyTheFirstSelectedTableIsUsedAndOtherKindsAreIgnored) {
    auto second = forms::makeControl<dvw>();
    form->Controls().Site(second, QStringLiteral("dvw2"));
    table->setUpdatability(ReadOnlyUpd);
    second->setUpdatability(ReadOnlyUpd);
    sheet.setSelection({table, second});
    QTest::mouseClick(page->chkUpdatability(4), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(sheet.Apply());
    // Only bit 4 was added to ReadOnlyUpd, which is InsertUpd. The second table was part of the
    // selection but is not touched.
    EXPECT_EQ(table->Updatability(), InsertUpd);
    EXPECT_EQ(second->Updatability(), ReadOnlyUpd);

    // A plain object is not a dvw, so the page neither reloads nor clears its boxes, and no change
    // is pending.
    sheet.setSelection({std::make_shared<com::Object>()});
    EXPECT_TRUE(page->chkUpdatability(4)->isChecked()) << "the page stays as it was";
    EXPECT_FALSE(page->Changed());
}

} // namespace
