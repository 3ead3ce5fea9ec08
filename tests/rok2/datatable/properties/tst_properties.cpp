/*
 * Checks that a data table's settings and columns come back unchanged after being stored, first
 * through a property bag in memory and then through a form file on disk. The fixture fills a table
 * with values unlike the defaults, and a snapshot flattens its state into plain values that can be
 * compared after the table itself is gone. A further test reads an empty bag and then one with
 * awkward entries, to pin down the defaults and which stored values are ignored.
 */
#include "platform/com/classfactory.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/propertybag.h"
#include "platform/vb/conversions.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"

#include <QTemporaryDir>

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

class Properties : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useServersIn(SERVER_FOLDER); }
    // A table with settings and three columns that differ from every default.
    std::shared_ptr<dvw> configured() {
        auto t = forms::makeControl<dvw>();
        configure(t);
        return t;
    }
    // Works on a table made elsewhere, so the form test can apply the same settings to a control
    // that the form created. A newly stored property needs a value here and an entry in
    // snapshot(), or its loss would go unnoticed.
    static void configure(const std::shared_ptr<dvw> &t) {
        t->setRecordSource(QStringLiteral("SELECT a, b, c FROM t"));
        t->setDisplayAll(true);
        t->setAutoResize(Horizontal);
        t->setUpdatability(NoDeleteUpd);
        t->setFormLayout(3);
        // The first name is in capitals and gets no caption of its own, so its derived caption,
        // "Order_no", differs from the field name.
        const char *fields[] = {"ORDER_NO", "Customer", "Amount"};
        for (const char *f : fields) {
            ColumnPtr c = std::make_shared<Column>();
            t->Columns()->Add(c, {}, QString::fromUtf8(f));
            c->setFieldName(QString::fromUtf8(f));
            // The column is already in the collection, so Count() runs 1, 2, 3 and the widths are
            // 1000, 1100 and 1200. Columns that swapped widths would show up in the comparison.
            c->setWidth(900 + int(t->Columns()->Count()) * 100);
        }
        ColumnPtr customer = t->Columns()->Item("Customer");
        customer->setCaption(QStringLiteral("Client"));
        customer->setForeignFormName(QStringLiteral("frmCustomer"));
        customer->setForeignDvwName(QStringLiteral("dvw1"));
        customer->setForeignFieldName(QStringLiteral("Id"));
        customer->setForeignDisplayFieldName(QStringLiteral("Name"));
        customer->setReadOnly(true);
        auto format = customer->DataFormat();
        format->setType(1);
        // The text holds quotes, commas and brackets, which must come through the saved form file
        // unchanged.
        format->setFormat(QStringLiteral("Options(\"Yes\",1,\"No\",0)"));
        format->setNullValue(QStringLiteral("?"));
    }
    // Holds copies only, so it stays valid after the table is destroyed. The defaulted comparison
    // covers each member, including ones added later.
    struct Snapshot {
        QString source;
        bool displayAll;
        int autoResize, updatability, layout, views, view, cellResizing;
        QStringList columns;
        bool operator==(const Snapshot &) const = default;
    };
    static Snapshot snapshot(dvw &t) {
        // The values are matched to the members by position. Six of them are neighbouring ints, so
        // a swapped pair would still compile; keep this order in step with the struct.
        Snapshot s{t.RecordSource(), t.DisplayAll(),        t.AutoResize(),
                   t.Updatability(), t.FormLayout(),        t.ViewsAllowed(),
                   t.View(),         t.AllowCellResizing(), {}};
        // One string per column, in collection order, so a column that is lost, added or moved
        // also makes the snapshots differ. None of the configured values contains the separator.
        for (const ColumnPtr &c : t.Columns()->NewEnum())
            s.columns << QStringList{c->FieldName(),
                                     c->Caption(),
                                     QString::number(c->Width()),
                                     c->ForeignFormName(),
                                     c->ForeignDvwName(),
                                     c->ForeignFieldName(),
                                     c->ForeignDisplayFieldName(),
                                     QString::number(c->Options()),
                                     QString::number(c->DataFormat()->Type()),
                                     c->DataFormat()->Format(),
                                     vb::CStr(c->DataFormat()->NullValue())}
                             .join(u'|');
        return s;
    }
};

} // namespace

TEST_F(Properties, EverySettingAndColumnSurvivesTheBag) {
    auto original = configured();
    forms::PropertyBag bag;
    original->WriteProperties(bag);
    // configure() leaves the startup view and the allowed views alone, so neither may leave an
    // entry in the bag.
    EXPECT_FALSE(bag.contains(QStringLiteral("ModeAtStartup"))) << "defaults are not written";
    EXPECT_TRUE(bag.contains(QStringLiteral("ModesAllowed")) == false);
    EXPECT_FALSE(bag.ReadProperty(QStringLiteral("Fields")).isArray())
        << "each column array is one stored value";

    auto copy = forms::makeControl<dvw>();
    copy->ReadProperties(bag);
    EXPECT_EQ(snapshot(*copy), snapshot(*original));
    // Position 1 is ORDER_NO, as positions count from one. The original never had this caption
    // set.
    EXPECT_EQ(copy->Columns()->Item(1)->Caption(), QStringLiteral("Order_no"))
        << "a derived caption comes back fixed";
}

TEST_F(Properties, AnEmptyBagGivesTheDefaults) {
    forms::PropertyBag empty;
    auto t = forms::makeControl<dvw>();
    t->ReadProperties(empty);
    EXPECT_EQ(t->Columns()->Count(), 0);
    EXPECT_TRUE(t->RecordSource().isEmpty());
    EXPECT_FALSE(t->DisplayAll());
    EXPECT_EQ(t->AllowCellResizing(), Horizontal);
    EXPECT_EQ(t->AutoResize(), None);
    EXPECT_EQ(t->ViewsAllowed(), BothViews);
    EXPECT_EQ(t->View(), GridView);
    EXPECT_EQ(t->Updatability(), AllUpd);
    EXPECT_EQ(t->FormLayout(), 0);
    EXPECT_EQ(t->SizeParent(), None);

    // The second read goes into the same table. This bag has no AutoResize entry, so the stored
    // Right of 500 meets a table without horizontal resizing and is passed over.
    forms::PropertyBag odd;
    odd.WriteProperty(QStringLiteral("ModeAtStartup"), 3);
    odd.WriteProperty(QStringLiteral("Right"), 500.0f);
    odd.WriteProperty(QStringLiteral("DataMember"), QStringLiteral("Orders"));
    odd.WriteProperty(QStringLiteral("RecordSource"), QStringLiteral("SELECT * FROM t"));
    t->ReadProperties(odd);
    EXPECT_EQ(t->View(), GridView) << "any mode but 2 is the grid";
    // Switched on only after the read, so it cannot make the read accept the stored 500.
    t->setAutoResize(Horizontal);
    EXPECT_FLOAT_EQ(t->Right(), 0.0f) << "Right is read only with horizontal resizing";
    EXPECT_TRUE(t->RecordSource().isEmpty()) << "the data member wins over the record source";
}

TEST_F(Properties, AFormSavedAndLoadedGivesTheSameTable) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orders.form"));
    // Declared outside the block because it has to outlive the first form and its table.
    Snapshot before;
    {
        // The block destroys the first form, window and table before loading starts, so the second
        // form has only the file to work from. The window comes before the form that is built on
        // it, and so is destroyed after it.
        QWidget window;
        forms::Form form(&window);
        forms::ExtenderPtr e =
            form.Controls().Add(QStringLiteral("CorvaneVm2.dvw"), QStringLiteral("dvw1"));
        auto t = std::dynamic_pointer_cast<dvw>(e->object());
        // A failed assertion leaves the test here, before configure() would use a null pointer.
        ASSERT_TRUE(t);
        configure(t);
        before = snapshot(*t);
        form.SaveControls(file);
    }
    QWidget window;
    forms::Form form(&window);
    form.LoadControls(file);
    forms::ExtenderPtr extender = form.Controls().find(QStringLiteral("dvw1"));
    ASSERT_TRUE(extender);
    auto loaded = std::dynamic_pointer_cast<dvw>(extender->object());
    ASSERT_TRUE(loaded) << "made again by its ProgID";
    EXPECT_EQ(snapshot(*loaded), before);
}
