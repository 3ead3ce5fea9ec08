/*
 * Checks the page that binds a control to a data source, a data member and a field, for a text box
 * inside a table, outside any table, and with a data source of its own. The fixture sites two
 * tables on a form and shows the page in a sheet; each test sites its own box and selects it.
 * Combo 1 chooses the member and combo 2 the field, and a change in the first refills or re-judges
 * the second at once. Labels are marked while a binding cannot be resolved, and the control's
 * extender receives the values on Apply.
 */
#include "platform/ado/recordset.h"
#include "platform/com/collection.h"
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/propertysheet.h"
#include "platform/vb/conversions.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/txt.h"
#include "rok2/propertypages/ppglist.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;

namespace {

class BindingsPage : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        window.resize(600, 400);
        // The site of dvw1 is kept because a control placed inside that table needs it as its
        // container.
        tableSite = form->Controls().Site(table, QStringLiteral("dvw1"));
        form->Controls().Site(table2, QStringLiteral("dvw2"));
        // The second column bears the name of the text box used in the first test, so the box's
        // default field resolves in dvw1. dvw2 gets no columns and cannot resolve it.
        for (const char *name : {"Id", "txtA"}) {
            ColumnPtr c = std::make_shared<Column>();
            table->Columns()->Add(c, {}, QString::fromUtf8(name));
        }
        page = static_cast<ppgList *>(sheet.AddPage(std::make_unique<ppgList>()));
        sheet.show();
        // The user's clicks and keys go to the sheet they work in.
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    }
    // Returns the whole drop-down list of a combo in order, so the comparisons also fix the order
    // of the entries.
    QStringList items(int i) const {
        QStringList out;
        for (int k = 0; k < page->Combo(i)->count(); ++k)
            out << page->Combo(i)->itemText(k);
        return out;
    }

    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
    std::shared_ptr<dvw> table2 = forms::makeControl<dvw>();
    forms::ExtenderPtr tableSite;
    forms::PropertySheet sheet;
    ppgList *page = nullptr;
};

TEST_F(BindingsPage, ControlInsideATableOffersItsTablesAndColumns) {
    auto box = forms::makeControl<txt>();
    // The third argument places the box inside dvw1, which makes dvw1 its default data member.
    form->Controls().Site(box, QStringLiteral("txtA"), tableSite);
    sheet.setSelection({box});
    // With no data source set on the control, a fixed text stands here instead of a source's name.
    EXPECT_EQ(page->Text(0)->text(), "(Corvane Velmora)");
    // The entry in brackets is the default, the parent table; the tables of the form follow by
    // name.
    EXPECT_EQ(items(1), (QStringList{"(dvw1)", "dvw1", "dvw2"}));
    // The default field is the control's own name, followed by the columns of dvw1.
    EXPECT_EQ(items(2), (QStringList{"(txtA)", "Id", "txtA"}));
    for (int i : {1, 2})
        EXPECT_FALSE(page->LabelMarked(i)) << i;
    EXPECT_FALSE(page->lblErrorHelp()->isVisible());
    EXPECT_FALSE(page->Combo(5)->isVisible()) << "no list group for a text box";
    EXPECT_FALSE(page->Changed());

    // Selecting the old text first lets the typed text replace it rather than add to it.
    page->Combo(1)->lineEdit()->selectAll();
    QTest::keyClicks(page->Combo(1)->lineEdit(), "DVW2");
    EXPECT_EQ(page->Combo(1)->currentIndex(), 2) << "matched without regard to case";
    EXPECT_TRUE(page->Changed());
    // The field combo still means txtA. It is judged against the newly typed table straight away,
    // before anything is applied.
    EXPECT_TRUE(page->LabelMarked(2)) << "dvw2 has no column txtA";
    EXPECT_EQ(box->ExtenderObject()->DataMember(), "");
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(box->ExtenderObject()->DataMember(), "dvw2");
    // A default choice is stored as an empty string, neither "(txtA)" nor "txtA", so the binding
    // goes on following the control's name.
    EXPECT_EQ(box->ExtenderObject()->DataField(), "") << "the default entry writes nothing";

    page->Combo(1)->lineEdit()->selectAll();
    QTest::keyClicks(page->Combo(1)->lineEdit(), "nope");
    EXPECT_TRUE(page->LabelMarked(1));
    EXPECT_EQ(page->Label(1)->toolTip(), "Unknown dvw control");
}

TEST_F(BindingsPage, ControlOutsideAnyTableIsMarked) {
    auto box = forms::makeControl<txt>();
    // No container is passed, so the box sits directly on the form and an empty DataMember has no
    // table to fall back on.
    form->Controls().Site(box, QStringLiteral("txtB"));
    sheet.setSelection({box});
    EXPECT_TRUE(page->LabelMarked(1));
    EXPECT_TRUE(page->Label(1)->toolTip().startsWith(
        "The empty DataMember property forces the control to use its parent dvw control as "
        "DataMember, but there is no parent dvw control."));
    EXPECT_TRUE(page->LabelMarked(2));
    EXPECT_TRUE(page->Label(2)->toolTip().startsWith(
        "The property cannot be evaluated, because there is no parent dvw control."));
    EXPECT_TRUE(page->lblErrorHelp()->isVisible());
}

// A data environment placed on the form as a control's DataSource: it goes
// by a name, lists its members, and holds each member's recordset.
struct DataEnvironment : com::Object {
    // Keyed by member name. A member may be listed without an entry here, which is how the test
    // gets one whose fields cannot be read.
    std::map<QString, ado::RecordsetPtr> recordsets;
    std::shared_ptr<com::Collection> members = std::make_shared<com::Collection>();

    // The page knows nothing of this type and reaches it through these late-bound names. The table
    // is static and shared by all instances, so each handler gets the object as an argument and
    // casts it down.
    const com::DispatchTable *dispatchTable() const override {
        using namespace com;
        static const DispatchTable table{
            {QStringLiteral("Name"), 1, InvokePropertyGet,
             [](Object &, InvokeKind, Arguments &) -> vb::Variant {
                 return QStringLiteral("deAlbums");
             }},
            {QStringLiteral("DataMembers"), 2, InvokePropertyGet,
             [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                 return vb::Variant(com::ObjectPtr(static_cast<DataEnvironment &>(o).members));
             }},
            {QStringLiteral("Recordsets"), 3, InvokePropertyGet,
             [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
                 auto &self = static_cast<DataEnvironment &>(o);
                 const auto found = self.recordsets.find(vb::CStr(argument(a, 0)));
                 // Error 9 is Visual Basic's "Subscript out of range", the usual answer of a
                 // collection asked for an unknown key.
                 if (found == self.recordsets.end())
                     vb::raiseError(9);
                 return vb::Variant(com::ObjectPtr(found->second));
             }},
        };
        return &table;
    }
};

TEST_F(BindingsPage, ControlWithADataSourceOffersItsMembersAndTheirFields) {
    // The folder is deleted with this object, so it has to stay in scope while the recordset is in
    // use.
    QTemporaryDir dir;
    auto con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("albums.sqlite")));
    con->Execute(QStringLiteral("CREATE TABLE Album (Id INTEGER PRIMARY KEY, Title TEXT)"));
    auto environment = std::make_shared<DataEnvironment>();
    auto albums = ado::Recordset::create();
    albums->Open(QStringLiteral("SELECT Id, Title FROM Album"), vb::Variant(com::ObjectPtr(con)));
    environment->recordsets[QStringLiteral("rsAlbums")] = albums;
    environment->members->Add(QStringLiteral("rsAlbums"));
    // rsArtists is listed but has no recordset, so asking for it raises error 9.
    environment->members->Add(QStringLiteral("rsArtists"));

    auto box = forms::makeControl<txt>();
    forms::ExtenderPtr site = form->Controls().Site(box, QStringLiteral("txtTitle"));
    // The data source is set before the control is selected, so the page offers the members of the
    // environment instead of the form's tables.
    site->setDataSource(environment);
    sheet.show();
    sheet.setSelection({box});
    EXPECT_EQ(page->Text(0)->text(), "deAlbums");
    EXPECT_EQ(items(1), (QStringList{"", "rsAlbums", "rsArtists"}));
    EXPECT_EQ(items(2), QStringList{""}) << "no member chosen yet";

    QTest::mouseClick(page->Combo(1)->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(page->Combo(1)->lineEdit(), "rsalbums");
    // The lower-case text finds the entry rsAlbums, and Apply later stores the spelling of the
    // list.
    EXPECT_EQ(page->Combo(1)->currentIndex(), 1);
    EXPECT_EQ(items(2), (QStringList{"", "Id", "Title"})) << "the member's fields";
    QTest::mouseClick(page->Combo(2)->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(page->Combo(2)->lineEdit(), "Title");
    for (int i : {1, 2})
        EXPECT_FALSE(page->LabelMarked(i)) << i;
    EXPECT_FALSE(page->lblErrorHelp()->isVisible());
    EXPECT_EQ(box->label()->palette().color(QPalette::Window), QColor(Qt::yellow))
        << "the control's label shows it connected";

    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(site->DataMember(), "rsAlbums");
    EXPECT_EQ(site->DataField(), "Title");
    // Errors met while the page probes the control and its container must not linger in the global
    // Err object.
    EXPECT_EQ(vb::Err().Number(), 0) << "a container without a connected mark is no error";

    // A member whose fields cannot be read lists none and marks nothing.
    page->Combo(1)->lineEdit()->selectAll();
    // The lookup of this member fails with error 9, and the field list shrinks to its blank entry.
    QTest::keyClicks(page->Combo(1)->lineEdit(), "rsArtists");
    EXPECT_EQ(items(2), QStringList{""});
}

} // namespace
