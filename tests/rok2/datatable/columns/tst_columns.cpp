/*
 * Checks how a table's column collection assigns keys, positions and grid columns, and how a
 * column works out its caption, width, visibility, read-only state and tool tip. Each test starts
 * with an empty dvw that has not been opened and adds its columns through the fixture. The binding
 * test makes its own SQLite table and hands the recordsets to the columns itself. Results are read
 * from the columns and from the grid, whose column 0 belongs to no Column, so Cols() is one more
 * than Count().
 */
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"

#include "tests/support/testfield.h"

#include <QTemporaryDir>

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

class ColumnsTest : public ::testing::Test {
protected:
    // The field name is set before Add because a key already taken is replaced by one built from
    // the field name. An empty name is passed on as an empty key.
    ColumnPtr add(const QString &name = {}, const QString &fieldName = {}) {
        ColumnPtr c = std::make_shared<Column>();
        if (!fieldName.isEmpty())
            c->setFieldName(fieldName);
        return columns().Add(c, {}, name);
    }
    CorvaneVm2::Columns &columns() { return *table->Columns(); }
    // Index values in the order of the enumeration, so that a gap left by a removal shows, as in
    // 1, 3.
    std::vector<std::int16_t> indexes() {
        std::vector<std::int16_t> out;
        for (const ColumnPtr &c : columns().NewEnum())
            out.push_back(c->Index());
        return out;
    }

    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
};

} // namespace

TEST_F(ColumnsTest, KeysAreUniqueWithoutRegardToCase) {
    // The first column takes the empty key. The next two clash with it and, having no field name,
    // get the bare counters "1" and "2", while their Index values are 2 and 3.
    add();
    add();
    add();
    EXPECT_EQ(indexes(), (std::vector<std::int16_t>{1, 2, 3}));
    EXPECT_TRUE(columns().Exists(QString()));
    EXPECT_TRUE(columns().Exists("1"));
    EXPECT_TRUE(columns().Exists("2"));
    EXPECT_EQ(table->GridControl().Cols(), 4);

    add(QStringLiteral("PRICE"), QStringLiteral("Cost"));
    // "Price" clashes with "PRICE", so the key becomes "Cost1", but the column's Name stays as
    // asked for.
    ColumnPtr price = add(QStringLiteral("Price"), QStringLiteral("Cost"));
    EXPECT_EQ(price->Name(), QStringLiteral("Price"));
    EXPECT_TRUE(columns().Exists("Cost1")) << "the field name with a counter";
}

TEST_F(ColumnsTest, RemoveByPositionKeyMinusOneAndZero) {
    add(QStringLiteral("a"));
    add(QStringLiteral("b"));
    add(QStringLiteral("c"));
    columns().Remove("B");
    EXPECT_EQ(indexes(), (std::vector<std::int16_t>{1, 3})) << "no renumbering";
    // Item takes a position, not an Index: after the removal "c" is second but still has Index 3,
    // so the two can't be used for each other.
    EXPECT_EQ(columns().Item(2)->Name(), QStringLiteral("c"));
    EXPECT_EQ(table->GridControl().Cols(), 3);

    // -1 takes no column away: the count goes from 2 to 3, and the third column's Index matches
    // its position.
    columns().Remove(-1);
    EXPECT_EQ(columns().Count(), 3);
    EXPECT_EQ(columns().Item(3)->Index(), 3);

    EXPECT_EQ(errorOf([&] { columns().Remove("nope"); }), 5);
    EXPECT_EQ(errorOf([&] { columns().Item(0); }), 9);
    EXPECT_FALSE(columns().Exists("nope"));
    // Exists answers a miss with false and leaves Err at 0, where Remove raises 5 for the same
    // key.
    EXPECT_EQ(vb::Err().Number(), 0);

    // 0 empties the collection, while Item(0) above is an error because positions start at 1.
    columns().Remove(0);
    EXPECT_EQ(columns().Count(), 0);
    EXPECT_EQ(table->GridControl().Cols(), 1);
}

TEST_F(ColumnsTest, RenamingTheMiddleColumnKeepsItsPlace) {
    add(QStringLiteral("a"), QStringLiteral("a"));
    ColumnPtr b = add(QStringLiteral("b"), QStringLiteral("b"));
    add(QStringLiteral("c"), QStringLiteral("c"));
    // The key follows the field name, so "renamed" finds the column. Were it taken out and added
    // again at the end, Item(2) would be "c".
    b->setFieldName(QStringLiteral("Renamed"));
    EXPECT_EQ(columns().Item(2), b);
    EXPECT_EQ(b->Index(), 2);
    EXPECT_EQ(columns().Item("renamed"), b);
}

TEST_F(ColumnsTest, OwnerThroughGetParentUntilReleased) {
    ColumnPtr c = add(QStringLiteral("a"));
    EXPECT_EQ(c->Owner(), table.get());
    // The test's own pointer keeps the column alive after the release, so Owner() runs on a live
    // column whose link is gone and raises 91.
    columns().ReleaseColumns();
    EXPECT_EQ(errorOf([&] { c->Owner(); }), 91) << "a released column no longer reaches its owner";
}

TEST_F(ColumnsTest, CaptionsWidthsAndVisibility) {
    ColumnPtr c = add(QStringLiteral("x"));
    struct Case {
        const char *field, *caption;
    } captions[] = {
        {"ORDERNO", "Orderno"}, {"OrderNo", "OrderNo"}, {"", ""}, {"CUSTOMER_ID", "Customer_id"}};
    // A name all in capitals keeps only its first one, even after an underscore; mixed case stays
    // as it is. One column serves all cases, so the empty name also shows that no earlier caption
    // lingers.
    for (const Case &k : captions) {
        c->setFieldName(QString::fromUtf8(k.field));
        EXPECT_EQ(c->Caption(), QString::fromUtf8(k.caption)) << k.field;
    }
    c->setCaption(QStringLiteral("Mine"));
    EXPECT_EQ(c->Caption(), QStringLiteral("Mine"));
    EXPECT_EQ(table->GridControl().TextMatrix(0, c->Index()), QStringLiteral("Mine"));

    // A negative width is replaced by 1000, which gives the column the width it needs before
    // setVisible(true) can work.
    c->setWidth(-5);
    EXPECT_EQ(c->Width(), 1000);
    c->setVisible(true);
    EXPECT_TRUE(c->Visible());
    // Zero width also clears the visible state, and a later width reaches the grid without setting
    // it again.
    c->setWidth(0);
    EXPECT_FALSE(c->Visible());
    EXPECT_EQ(table->GridControl().ColWidth(c->Index()), 0);
    c->setWidth(800);
    EXPECT_FALSE(c->Visible()) << "a positive width does not show the column";
    EXPECT_EQ(table->GridControl().ColWidth(c->Index()), 800);

    ColumnPtr fresh = add(QStringLiteral("y"));
    fresh->setVisible(true);
    EXPECT_FALSE(fresh->Visible()) << "a column without width stays hidden";
    EXPECT_EQ(table->GridControl().ColWidth(fresh->Index()), 0);
}

TEST_F(ColumnsTest, BindingReadOnlyAndAlignmentOnARealTable) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.sqlite"));
    auto con = testsupport::openNewDatabase(file);
    con->Execute(QStringLiteral("CREATE TABLE Item (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "Name VARCHAR(20), Price DOUBLE)"));
    con->Execute(QStringLiteral("INSERT INTO Item (Name, Price) VALUES ('a', 1.5)"));
    auto rs = ado::Recordset::create();
    rs->Open(QStringLiteral("SELECT * FROM Item"), vb::Variant(con), ado::adOpenKeyset,
             ado::adLockOptimistic);
    // The columns are bound to two recordsets over the same rows: the updatable one and this
    // read-only clone.
    auto nav = rs->Clone(ado::adLockReadOnly);

    ColumnPtr id = add(QStringLiteral("Id"), QStringLiteral("Id"));
    ColumnPtr name = add(QStringLiteral("Name"), QStringLiteral("Name"));
    ColumnPtr price = add(QStringLiteral("Price"), QStringLiteral("Price"));
    ColumnPtr missing = add(QStringLiteral("Nope"), QStringLiteral("Nope"));
    for (const ColumnPtr &c : {id, name, price, missing}) {
        // A new column has no width and stays hidden, so without this the check that the missing
        // field hides its column would prove nothing.
        c->setWidth(-1);
        c->BindFields(rs, nav);
    }
    EXPECT_TRUE(name->Visible());
    EXPECT_FALSE(missing->Visible()) << "a field the recordset lacks hides the column";
    EXPECT_EQ(missing->Field(), nullptr);
    ASSERT_TRUE(name->Field());
    EXPECT_EQ(name->Field()->Value(), Variant("a"));

    // Read-only rules need the owner's recordset: without one the table is
    // read-only, so every bound column is.
    EXPECT_TRUE(name->ReadOnly());
    name->setReadOnly(true);
    // The column's own setting is read from bit 1 of Options, since ReadOnly() is already true
    // here before the setting is made.
    EXPECT_EQ(name->Options() & 1, 1);
    name->setReadOnly(false);
    EXPECT_EQ(name->Options() & 1, 0);

    // The alignment depends on the field's type: 6 for the DOUBLE column, 0 for the VARCHAR one.
    name->LoadSchemaInfo();
    price->LoadSchemaInfo();
    EXPECT_EQ(table->GridControl().ColAlignment(price->Index()), 6);
    EXPECT_EQ(table->GridControl().ColAlignment(name->Index()), 0);
}

TEST_F(ColumnsTest, ToolTipReachesTheBoundControlAndItsExtender) {
    // Declared before the form built on it, so that it is destroyed after the form.
    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    auto field = forms::makeControl<TestField>();
    forms::ExtenderPtr extender = form->Controls().Site(field, QStringLiteral("txtName"));
    ColumnPtr c = add(QStringLiteral("Name"), QStringLiteral("Name"));
    c->setBoundExtender(extender);
    c->setBoundControl(field);
    c->setToolTipText(QStringLiteral("The product's name"));
    EXPECT_EQ(extender->ToolTipText(), QStringLiteral("The product's name"));
    EXPECT_EQ(field->toolTip(), QStringLiteral("The product's name"));
    EXPECT_EQ(c->ToolTipText(), QStringLiteral("The product's name"))
        << "read before any attach: the stored text";

    // The control offers itself through its interface: it names the column.
    field->boundField = QStringLiteral("name");
    com::ObjectPtr table = this->table;
    // Starts at a value that is no column's Index, so a match below means Register has written it.
    // "name" finds the column "Name" whatever the case.
    std::int16_t column = -1;
    std::shared_ptr<RokInterface::IRokControl> asControl = field;
    asControl->Register(table, column);
    EXPECT_EQ(column, c->Index());
}
