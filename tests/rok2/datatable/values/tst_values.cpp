/*
 * Checks how the columns of a data table turn stored field values into what is displayed, and how
 * a text or value given to a column travels back to the record. The fixture opens one window on
 * categories and one on products, and makes the products' CategoryId look its text up in the
 * category window. That window is handed over through the broker's GetForm signal, so the handler
 * has to be connected before a lookup is resolved.
 */
#include "interfaces/rokdll2/rokdll2.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/classfactory.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "platform/vb/regional.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dvwfixture.h"
#include "tests/support/savedrecord.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// A host form with one data table named dvw1 on it.
struct HostForm : testsupport::HostForm {
    explicit HostForm(const QString &name)
        : testsupport::HostForm(name, QSize(500, 300), QSize(480, 280)) {}
};

class Values : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        const QString file = dir.filePath(QStringLiteral("shop.sqlite"));
        con = testsupport::openNewDatabase(file);
        con->Execute(QStringLiteral("CREATE TABLE Category (CategoryId INTEGER PRIMARY KEY, "
                                    "Name VARCHAR(20) NOT NULL)"));
        con->Execute(QStringLiteral("INSERT INTO Category VALUES (1, 'Tea'), (2, 'Bread'), "
                                    "(3, 'Dairy')"));
        con->Execute(QStringLiteral(
            "CREATE TABLE Product (ProductId INTEGER PRIMARY KEY, Name VARCHAR(20) NOT NULL, "
            "CategoryId INTEGER, Price MONEY, Weight DECIMAL(8,3), Organic BOOLEAN)"));
        // Product 3 has the key 99, which no category carries, and Null in its other nullable
        // fields, so one row serves the tests of missing parents and of Null displays.
        con->Execute(
            QStringLiteral("INSERT INTO Product VALUES (1, 'Green tea', 1, 4.5, 0.1, 1), "
                           "(2, 'Rye', 2, 3.1, 0.75, 0), (3, 'Lost', 99, NULL, NULL, NULL)"));

        // The host answers the broker's requests for its forms.
        broker = basZebGrid::RokAppUtl()->GetRokCon(con);
        // The name is recorded before it is tested, so requests that get no form are seen as well.
        // For a name other than frmCategory, frm stays as it came in, which the test of the
        // missing form relies on.
        handler = broker->GetForm.connect([this](QString &name, Variant &frm) {
            asked << name;
            if (name == QLatin1String("frmCategory"))
                frm = Variant(parent.form);
        });
        ASSERT_TRUE(testsupport::showAndOpen(parent, con, QStringLiteral("Category"), QString()));
        // The window's title is what its messages are titled with.
        child.window.setWindowTitle(QStringLiteral("Products"));
        ASSERT_TRUE(testsupport::showAndOpen(child, con, QStringLiteral("Product"),
                                             QStringLiteral("ProductId")));
        // The column exists only after the product table has been opened, so the lookup cannot be
        // defined earlier.
        testsupport::lookUpIn(column("CategoryId"), QStringLiteral("frmCategory"),
                              QStringLiteral("CategoryId"), QStringLiteral("Name"));
        child.table->Refresh(3); // show the lookups
    }
    // The lambda holds this, so it must be disconnected before the fixture is destroyed.
    void TearDown() override { broker->GetForm.disconnect(handler); }
    ColumnPtr column(const char *name) {
        return child.table->Columns()->Item(QString::fromUtf8(name));
    }
    // Rows count from 1 like the data rows of the grid: goTo(3) goes to the first record and moves
    // two on. Starting from the first record makes the result independent of the record a previous
    // call left.
    void goTo(int row) {
        auto rs = child.table->Recordset();
        rs->MoveFirst();
        rs->Move(row - 1);
        child.table->Sync();
    }

    // Fixes the regional settings, so that "$4.50" and "0.100" do not depend on the machine that
    // runs the tests.
    vb::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    QTemporaryDir dir;
    ado::ConnectionPtr con = std::make_shared<ado::Connection>();
    // The windows are declared after the folder and the connection and are therefore destroyed
    // before them.
    HostForm parent{QStringLiteral("frmCategory")};
    HostForm child{QStringLiteral("frmProduct")};
    CorvaneVmDll2::RokConPtr broker;
    int handler = 0;
    QStringList asked;
};

} // namespace

TEST_F(Values, ForeignKeysShowAndTakeTheParentsTexts) {
    ColumnPtr key = column("CategoryId");
    EXPECT_EQ(key->DisplayValue(), Variant("Tea"));
    EXPECT_TRUE(asked.contains(QStringLiteral("frmCategory"))) << "found through the broker";
    // Grid row 2 is product 2, whose key 2 stands for Bread; data rows begin at 1.
    EXPECT_EQ(child.table->GridControl().TextMatrix(2, key->Index()), QStringLiteral("Bread"));
    EXPECT_EQ(child.table->GridControl().TextMatrix(3, key->Index()), QStringLiteral("? 99"))
        << "a key the parent lacks";

    key->setDisplayValue(QStringLiteral("Dairy"));
    EXPECT_EQ(vb::CLng(key->Value()), 3) << "the display text sets the key";
    EXPECT_EQ(key->DisplayValue(), Variant("Dairy"));
    key->setDisplayValue(QStringLiteral("Nothing like it"));
    EXPECT_TRUE(key->Value().isNull()) << "a text the parent lacks gives Null";
    // The column is nullable, so the record can be saved with the Null that the unknown text left
    // in it.
    EXPECT_TRUE(testsupport::saveRecord(*child.table));
}

TEST_F(Values, NullIntoAFieldThatNeedsAValueIsRefused) {
    ColumnPtr name = column("Name");
    try {
        name->setValue(Variant(vb::Null));
        ADD_FAILURE();
    } catch (const vb::VbError &e) {
        // The constant has its highest bit set, so it is cast to the signed type in which the
        // error number is held and compares as a negative number.
        EXPECT_EQ(e.number(), std::int32_t(0x80040E21u));
        EXPECT_EQ(e.description(), basLocale::LoadLocalString(2705));
    }
    EXPECT_EQ(name->Value(), Variant("Green tea")) << "nothing was written";
    name->setValue(QStringLiteral("Black tea"));
    EXPECT_TRUE(name->Dirty());
    EXPECT_EQ(name->DisplayValue(), Variant("Black tea"));
    EXPECT_EQ(child.table->GridControl().TextMatrix(1, name->Index()), QStringLiteral("Black tea"));
    name->setDirty(false);
    EXPECT_FALSE(child.table->Dirty()) << "undoing the only changed column undoes the record";
}

TEST_F(Values, AMissingFormIsNamedInAMessage) {
    // A column that never looked anything up: its form is asked for now.
    ColumnPtr weight = column("Weight");
    weight->setForeignFormName(QStringLiteral("frmSupplier"));
    weight->setForeignDvwName(QStringLiteral("dvw1"));
    forms::ScriptedAnswerer answers;
    // The answer is queued before ShowForeignForm puts the message up, because a message box waits
    // for its answer.
    answers.answerMessage(forms::vbOK);
    weight->ShowForeignForm();
    EXPECT_TRUE(asked.contains(QStringLiteral("frmSupplier")));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Products"));
    // The button argument also carries the icon; the mask 0x70 keeps the icon bits, so the choice
    // of buttons does not matter here.
    EXPECT_EQ(answers.asked()[0].buttons & 0x70, forms::vbCritical);
    EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("frmSupplier")))
        << answers.asked()[0].text.toStdString();
    EXPECT_EQ(answers.asked()[0].helpContext, 10001);
}

TEST_F(Values, CurrencyScaleAndCheckBoxDisplays) {
    auto checkBox = std::make_shared<com::StdDataFormat>();
    checkBox->setType(4); // true and false stand for themselves
    column("Organic")->setDataFormat(checkBox);
    child.table->Refresh(3);
    struct Case {
        int row;
        const char *column;
        // Held as a Variant because the expected results differ in type: text for Price and
        // Weight, a Boolean for Organic, and for product 3 Null in Organic but Empty in Price.
        Variant shown;
    } cases[] = {
        {1, "Price", "$4.50"},  // currency with the regional digits
        {1, "Weight", "0.100"}, // three decimals by the field's scale
        {2, "Weight", "0.750"},  {1, "Organic", true},
        {2, "Organic", false},   {3, "Organic", Variant(vb::Null)},
        {3, "Price", Variant()}, // Null currency stays empty
    };
    for (const Case &c : cases) {
        goTo(c.row);
        EXPECT_EQ(column(c.column)->DisplayValue(), c.shown) << c.row << " " << c.column;
    }
}
