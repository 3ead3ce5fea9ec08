/*
 * Tests the combo box control cbo, which shows the display text of a key and writes the key of a
 * chosen entry back. The Lookup tests bind it to a column of a product table whose entries come
 * from a category table: the box is placed, open() fills both tables, defines the lookups and
 * registers the box, and show() paints it, which is what binds the list. The HostList tests give
 * it a recordset or a data source instead, without a data table. The remaining tests cover layout,
 * stored properties and late bound calls on a control by itself.
 */
#include "interfaces/rokdll2/rokdll2.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/propertybag.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/regional.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/cbo.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/frmerror.h"
#include "tests/support/errorof.h"
#include "tests/support/savedrecord.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// Finds the inner widget by its object name, which the control has to keep for these tests. The
// pointer is null if there is no such child, and the helpers and tests that use it do not test for
// that.
QComboBox *boxOf(const cbo &control) {
    return control.findChild<QComboBox *>(QStringLiteral("cbo1"));
}

// Reads the entries of the box itself and not the recordset behind it, so a list that was read but
// not yet put into the box counts as empty.
QStringList itemsOf(const cbo &control) {
    QStringList items;
    QComboBox *box = boxOf(control);
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QLabel *labelOf(const cbo &control) {
    return control.findChild<QLabel *>(QStringLiteral("lbl1"));
}

// Returned as a plain widget, since the tests need no more of it than its visibility, its place
// and a click.
QWidget *buttonOf(const cbo &control) {
    return control.findChild<QWidget *>(QStringLiteral("cmdEtc"));
}

// A host form with one data table named dvw1 on it.
struct HostForm {
    explicit HostForm(const QString &name) {
        window.setObjectName(name);
        window.resize(700, 400);
        site = form->Controls().Site(table, QStringLiteral("dvw1"));
        site->setVisible(true);
        table->resize(480, 200);
    }
    QWidget window;
    // Built from the address of window, so window has to be declared before it.
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    // Created before the constructor body runs, which hands it to the form's Controls under the
    // name the tests use as data member.
    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
    forms::ExtenderPtr site;
};

// Products with a category key into a lookup table of categories, in a SQLite
// file; the category form answers the broker's request for it.
class Lookup : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        file = dir.filePath(QStringLiteral("shop.sqlite"));
        con = testsupport::openNewDatabase(file);
        con->Execute(QStringLiteral("CREATE TABLE Category (CategoryId INTEGER PRIMARY KEY, "
                                    "Name VARCHAR(20))"));
        // Category 4 has a Null name, which becomes an entry without text. Bread and Bakery both
        // begin with B, which the type-ahead case needs to tell one typed letter from several.
        con->Execute(QStringLiteral("INSERT INTO Category VALUES (1, 'Tea'), (2, 'Bread'), "
                                    "(3, 'Dairy'), (4, NULL), (5, 'Bakery')"));
        // CategoryId may be Null and Kind may not; the test of the Delete key depends on that
        // difference.
        con->Execute(QStringLiteral(
            "CREATE TABLE Product (ProductId INTEGER PRIMARY KEY, Name VARCHAR(20) NOT NULL, "
            "CategoryId INTEGER REFERENCES Category(CategoryId), "
            "Kind INTEGER NOT NULL REFERENCES Category(CategoryId))"));
        // Product 4 points at a category that is gone, as older files may.
        con->Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // Product 3 has no category and product 4 has the key 99, which the category table lacks.
        // The foreign key check is off just for this insert, as SQLite would refuse that last row.
        con->Execute(QStringLiteral("INSERT INTO Product VALUES (1, 'Green tea', 1, 1), "
                                    "(2, 'Rye', 2, 2), (3, 'Milk', NULL, 3), (4, 'Lost', 99, 1)"));
        // Switched on again, so that the saves made by the tests are subject to the foreign keys.
        con->Execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        broker = basZebGrid::RokAppUtl()->GetRokCon(con);
        // A lookup asks the broker for its form by name. For other names frm is left untouched.
        handler = broker->GetForm.connect([this](QString &name, Variant &frm) {
            if (name == QLatin1String("frmCategory"))
                frm = Variant(parent.form);
        });
    }
    void TearDown() override { broker->GetForm.disconnect(handler); }

    // A combo box on the product form bound to a field of dvw1.
    std::shared_ptr<cbo> place(const char *field, double top = 3600) {
        // Has to be called before open(), which registers the boxes collected in placed. The data
        // member is set on the extender and the field on the control itself. A second box needs
        // another top: the default box reaches from 3600 to 3960, so 4200 is clear of it.
        auto control = forms::makeControl<cbo>();
        forms::ExtenderPtr e = child.form->Controls().Site(control, QStringLiteral("cbo") +
                                                                        QString::fromLatin1(field));
        e->setDataMember(QStringLiteral("dvw1"));
        control->setDataField(QString::fromLatin1(field));
        e->Move(300, top, 4000, 360);
        e->setVisible(true);
        placed.push_back(control);
        return control;
    }
    void open() {
        // Both windows must be exposed before the boxes can be painted, and painting is what fills
        // their lists.
        for (HostForm *f : {&parent, &child}) {
            f->window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&f->window));
            f->table->setDisplayAll(true);
            f->table->setConnection(con);
        }
        // The order by CategoryId fixes the order of the list's entries, and the expected index of
        // each case is counted in it.
        parent.table->setSqlFrom(QStringLiteral("Category"));
        parent.table->setSqlOrderBy(QStringLiteral("CategoryId"));
        parent.table->Refresh();
        child.table->setSqlFrom(QStringLiteral("Product"));
        child.table->setSqlOrderBy(QStringLiteral("ProductId"));
        child.table->Refresh();
        // Both columns look into the same category table, so two boxes with separate keys draw on
        // one foreign recordset.
        for (const char *name : {"CategoryId", "Kind"}) {
            ColumnPtr key = column(name);
            key->setForeignFormName(QStringLiteral("frmCategory"));
            key->setForeignDvwName(QStringLiteral("dvw1"));
            key->setForeignFieldName(QStringLiteral("CategoryId"));
            key->setForeignDisplayFieldName(QStringLiteral("Name"));
        }
        child.table->Refresh(3);
        // The lookups are defined once the columns exist: the boxes bind
        // again, as they would on a table whose settings were stored.
        for (const auto &control : placed) {
            // Register takes the table and the index by reference, so both need a variable of
            // their own. The index is set to -1 before each call and is given the column's
            // position when the field is found.
            com::ObjectPtr self = child.table;
            std::int16_t index = -1;
            control->Register(self, index);
        }
    }
    // Binds the list (at the control's first paint) and shows the record.
    void show(const std::shared_ptr<cbo> &control) {
        // repaint() paints at once instead of waiting for the event loop, so the list is bound
        // before the events are processed. Going to record 1 afterwards gives the tests a known
        // start with the category Tea.
        control->repaint();
        QCoreApplication::processEvents();
        gotoRecord(1);
    }
    void gotoRecord(int id) {
        // Walks from the first record until the id matches. The loop ends on a match alone, so the
        // id has to be one of the products 1 to 4.
        const RecordsetPtr rs = child.table->Recordset();
        rs->MoveFirst();
        while (vb::CLng(rs->Fields()->Item(QStringLiteral("ProductId"))->Value()) != id)
            rs->MoveNext();
    }
    Variant stored(int id, const char *field) {
        // Reads through a connection of its own, so it sees what was saved to the file and not
        // what the data table still holds as an edit.
        auto other = std::make_shared<ado::Connection>();
        other->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
        auto rs = other->Execute(QStringLiteral("SELECT %1 FROM Product WHERE ProductId = %2")
                                     .arg(QString::fromLatin1(field))
                                     .arg(id));
        return rs->Fields()->Item(0)->Value();
    }
    ColumnPtr column(const char *name) {
        return child.table->Columns()->Item(Variant(QString::fromLatin1(name)));
    }

    vb::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    QTemporaryDir dir;
    QString file;
    // Shared by both tables and by the direct inserts of the tests; opened in SetUp.
    ado::ConnectionPtr con;
    HostForm parent{QStringLiteral("frmCategory")};
    HostForm child{QStringLiteral("frmProduct")};
    CorvaneVmDll2::RokConPtr broker;
    int handler = 0;
    // Keeps the boxes alive and lets open() register them again after the lookups exist.
    std::vector<std::shared_ptr<cbo>> placed;
};

// The entries in the order of CategoryId. The fourth is empty for the Null name, so an index is
// one less than its key.
const QStringList Categories{QStringLiteral("Tea"), QStringLiteral("Bread"),
                             QStringLiteral("Dairy"), QString(), QStringLiteral("Bakery")};

TEST_F(Lookup, TheListComesFromTheForeignTableAndTheFieldsFromTheColumn) {
    auto control = place("CategoryId");
    open();
    // The field names of the list come from the column's foreign settings: this box was given a
    // data member and a data field and nothing more.
    ASSERT_TRUE(control->Registered());
    EXPECT_EQ(control->ColumnIndex(), column("CategoryId")->Index());
    EXPECT_EQ(control->BoundColumn(), QStringLiteral("CategoryId"));
    EXPECT_EQ(control->ListField(), QStringLiteral("Name"));
    EXPECT_TRUE(itemsOf(*control).isEmpty()) << "the list is bound at the first paint";
    show(control);
    EXPECT_EQ(itemsOf(*control), Categories) << "a Null name is an empty entry";
    EXPECT_EQ(control->RecordSource(), vb::CStr(parent.table->Recordset()->Source()));

    // The control's own clone: choosing moves neither the foreign table nor
    // a clone handed out.
    const std::int32_t foreignAt = parent.table->Recordset()->AbsolutePosition();
    // Selecting an entry means searching the list's records. The position of the foreign table is
    // taken before and after, as a search on its own recordset would move the record the user sees
    // there.
    control->setValue(std::int32_t(3));
    EXPECT_EQ(parent.table->Recordset()->AbsolutePosition(), foreignAt);
    RecordsetPtr clone = control->Recordset();
    ASSERT_TRUE(clone);
    // Each call hands out a new clone, so a caller can move in it without disturbing the control
    // or another caller.
    EXPECT_NE(clone, control->Recordset());
}

struct RecordCase {
    const char *name;
    int id;
    // Its type is part of the expectation: a Long for a key, Null for a Null key, and Empty for a
    // key the list does not have.
    Variant value;
    // Counted from 0; -1 means that no entry is selected.
    int index;
    QString text;
};

// googletest calls this to describe the parameter, so a failure shows the case's name instead of
// its bytes.
void PrintTo(const RecordCase &c, std::ostream *os) {
    *os << c.name;
}

class RecordShown : public Lookup, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordShown, TheKeyOfTheRecordShowsItsText) {
    const RecordCase &c = GetParam();
    auto control = place("CategoryId");
    open();
    show(control);
    gotoRecord(c.id);
    EXPECT_EQ(boxOf(*control)->currentIndex(), c.index);
    EXPECT_EQ(control->Text(), c.text);
    // Null and Empty both leave the box blank, and the name of the type is what tells them apart.
    // The number is compared only when there is one.
    EXPECT_EQ(vb::typeName(control->Value()), vb::typeName(c.value));
    if (!c.value.isNull() && !c.value.isEmpty()) {
        EXPECT_EQ(vb::CLng(control->Value()), vb::CLng(c.value));
    }
    EXPECT_FALSE(child.table->Dirty()) << "pushing a value in marks nothing";
}

// The four cases are the four products. The names become parts of test names, for which googletest
// accepts letters, digits and underscores. MissingKey comes to product 4 from product 1, so an
// entry left standing would show as Tea.
INSTANTIATE_TEST_SUITE_P(
    Cbo, RecordShown,
    ::testing::Values(RecordCase{"First", 1, Variant(std::int32_t(1)), 0, QStringLiteral("Tea")},
                      RecordCase{"Second", 2, Variant(std::int32_t(2)), 1, QStringLiteral("Bread")},
                      RecordCase{"NullKey", 3, Variant(vb::Null), -1, QString()},
                      // A key the lookup table lacks must not leave the entry
                      // of the record before on show.
                      RecordCase{"MissingKey", 4, Variant(), -1, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

struct ChoiceCase {
    const char *name;
    QString keys; // typed into the box; an empty text presses Down
    int key;      // the key chosen
    QString text;
    int changes; // entries passed on the way, the last one included
};

void PrintTo(const ChoiceCase &c, std::ostream *os) {
    *os << c.name;
}

class Choice : public Lookup, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choice, AChoiceWritesTheKeyIntoTheColumnAndTheSaveReachesTheFile) {
    const ChoiceCase &c = GetParam();
    auto control = place("CategoryId");
    open();
    show(control);
    int changes = 0;
    int clicks = 0;
    control->UserChange.connect([&] { ++changes; });
    // The argument is a reference that the control fills in; each of the clicks raised by a choice
    // with the keyboard is expected to pass -1.
    control->Click.connect([&](std::int16_t &area) {
        EXPECT_EQ(area, -1);
        ++clicks;
    });
    QComboBox *box = boxOf(*control);
    box->setFocus();
    // The box shows Tea at index 0 at this point, so one Down arrives at Bread.
    if (c.keys.isEmpty())
        QTest::keyClick(box, Qt::Key_Down);
    else
        QTest::keyClicks(box, c.keys);
    EXPECT_EQ(control->Text(), c.text);
    EXPECT_EQ(vb::CLng(control->Value()), c.key);
    // The choice is in the column at once, before the record is saved; the file is checked
    // separately after saveRecord.
    EXPECT_EQ(vb::CLng(column("CategoryId")->Value()), c.key);
    EXPECT_EQ(column("CategoryId")->DisplayValue(), Variant(c.text));
    EXPECT_TRUE(column("CategoryId")->Dirty());
    EXPECT_EQ(changes, c.changes);
    // Given as a lower bound, as the number of clicks on the way to a choice is not fixed here,
    // unlike the number of changes.
    EXPECT_GE(clicks, 1);
    EXPECT_TRUE(testsupport::saveRecord(*child.table));
    EXPECT_EQ(vb::CLng(stored(1, "CategoryId")), c.key);
}

// Typing "bak" passes two entries: "b" selects Bread, the first match after Tea, "ba" no longer
// fits it and selects Bakery, and "bak" stays there. That makes 2 changes, while "d" reaches Dairy
// in one.
INSTANTIATE_TEST_SUITE_P(
    Cbo, Choice,
    ::testing::Values(ChoiceCase{"ArrowDown", QString(), 2, QStringLiteral("Bread"), 1},
                      ChoiceCase{"TypeAhead", QStringLiteral("d"), 3, QStringLiteral("Dairy"), 1},
                      ChoiceCase{"TypeAheadByPrefix", QStringLiteral("bak"), 5,
                                 QStringLiteral("Bakery"), 2}),
    [](const auto &info) { return std::string(info.param.name); });

struct MissingCase {
    const char *name;
    // Chooses which setter gets the value: the display text is searched in the list field, the
    // other in the bound field.
    bool byDisplay;
    Variant value;
    const char *description;
};

void PrintTo(const MissingCase &c, std::ostream *os) {
    *os << c.name;
}

class Missing : public Lookup, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(Missing, AValueNotInTheListRaisesAndChangesNothing) {
    const MissingCase &c = GetParam();
    auto control = place("CategoryId");
    open();
    show(control);
    // Product 2 has the key 2, which must still be in the column after the refused value.
    gotoRecord(2);
    int changes = 0;
    control->UserChange.connect([&] { ++changes; });
    try {
        if (c.byDisplay)
            control->setDisplayValue(c.value);
        else
            control->setValue(c.value);
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError &e) {
        // Number, source and text are compared in full, because a host may test them. The text
        // names the value together with its type.
        EXPECT_EQ(e.number(), cbo::ErrNotInList);
        EXPECT_EQ(e.info().source, QStringLiteral("cbo"));
        EXPECT_EQ(e.description(), QString::fromLatin1(c.description));
    }
    // A refused value must stop before anything is announced or written, otherwise the record
    // would be marked as changed.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(child.table->Dirty()) << "the column keeps its value";
    EXPECT_EQ(vb::CLng(column("CategoryId")->Value()), 2);
}

// The text with the quote has to be searched for as it stands. It is simply not in the list and
// must give the same error as the number 42, not one about a malformed search.
INSTANTIATE_TEST_SUITE_P(
    Cbo, Missing,
    ::testing::Values(MissingCase{"Key", false, Variant(std::int32_t(42)),
                                  "Value 42(Long) could not be found in Recordset."},
                      MissingCase{"QuotedText", false, Variant("x' OR 1=1"),
                                  "Value x' OR 1=1(String) could not be found in Recordset."},
                      MissingCase{"DisplayText", true, Variant("Tofu"),
                                  "DisplayValue Tofu(String) could not be found in Recordset."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Lookup, EmptyAndNullLeaveTheListAtEitherEnd) {
    auto control = place("CategoryId");
    open();
    show(control);
    // Both values clear the selection, yet they must come back as what was given: Empty stays
    // Empty and Null stays Null.
    const struct {
        Variant value;
        bool empty;
    } cases[] = {{Variant(), true}, {Variant(vb::Null), false}};
    for (const auto &c : cases) {
        // Selects Bread first, so that each case really has an entry to leave.
        control->setValue(std::int32_t(2));
        control->setValue(c.value);
        EXPECT_EQ(boxOf(*control)->currentIndex(), -1);
        const Variant shown = control->DisplayValue();
        EXPECT_EQ(shown.isEmpty(), c.empty);
        EXPECT_EQ(shown.isNull(), !c.empty);
        EXPECT_EQ(control->Value().isEmpty(), c.empty);
    }
    // The display text selects by the list field.
    control->setDisplayValue(QStringLiteral("Dairy"));
    // Dairy is found by its name, and the value is the key of that entry, 3. BoundText is the same
    // key as text.
    EXPECT_EQ(vb::CLng(control->Value()), 3);
    EXPECT_EQ(control->BoundText(), QStringLiteral("3"));
    EXPECT_EQ(vb::CLng(column("CategoryId")->Value()), 3) << "a choice by code is written too";
}

TEST_F(Lookup, DeleteClearsANullableKeyOnly) {
    auto nullable = place("CategoryId");
    auto required = place("Kind", 4200);
    open();
    show(nullable);
    show(required);
    // One counter serves both boxes. The required one is tried first, so that the 0 checked after
    // it is not blurred by the change the other one makes.
    int changes = 0;
    nullable->UserChange.connect([&] { ++changes; });
    required->UserChange.connect([&] { ++changes; });

    boxOf(*required)->setFocus();
    QTest::keyClick(boxOf(*required), Qt::Key_Delete);
    // Kind is NOT NULL, so Delete leaves the key 1 of the first product in place.
    EXPECT_EQ(vb::CLng(required->Value()), 1) << "the field needs a value";
    EXPECT_EQ(changes, 0);

    std::vector<std::int16_t> codes;
    nullable->KeyDown.connect([&](std::int16_t &code, std::int16_t &) { codes.push_back(code); });
    boxOf(*nullable)->setFocus();
    QTest::keyClick(boxOf(*nullable), Qt::Key_Delete);
    EXPECT_TRUE(nullable->Value().isNull());
    EXPECT_TRUE(column("CategoryId")->Value().isNull());
    // With a nullable column the key goes to Null in the control and in the column, and the box
    // loses its selection.
    EXPECT_EQ(boxOf(*nullable)->currentIndex(), -1);
    EXPECT_GE(changes, 1);
    // 46 is the key code of Delete in Visual Basic; the host is given the code and not the Qt key.
    EXPECT_EQ(codes.front(), 46);
    EXPECT_TRUE(testsupport::saveRecord(*child.table));
    EXPECT_TRUE(stored(1, "CategoryId").isNull());
}

struct RequeryCase {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Whether the list is read again. The entry added in the meantime then shows as a sixth one.
    bool requeried;
};

void PrintTo(const RequeryCase &c, std::ostream *os) {
    *os << c.name;
}

class Requery : public Lookup, public ::testing::WithParamInterface<RequeryCase> {};

TEST_P(Requery, F9AndCtrlF5ReadTheListAgain) {
    const RequeryCase &c = GetParam();
    auto control = place("CategoryId");
    open();
    show(control);
    // Inserted behind the control's back, after its five entries were read.
    con->Execute(QStringLiteral("INSERT INTO Category VALUES (6, 'Spices')"));
    std::vector<std::int16_t> codes;
    control->KeyDown.connect([&](std::int16_t &code, std::int16_t &) { codes.push_back(code); });
    boxOf(*control)->setFocus();
    QTest::keyClick(boxOf(*control), c.key, c.modifiers);
    // The size is the proof: 6 after a new query and 5 as long as the old list stands.
    EXPECT_EQ(itemsOf(*control).size(), c.requeried ? 6 : 5);
    EXPECT_EQ(control->Text(), QStringLiteral("Tea"));
    ASSERT_FALSE(codes.empty());
    // 120 and 116 are the codes of F9 and F5. The last code is looked at, and it is reported even
    // for the combinations that do not read the list again.
    EXPECT_EQ(codes.back(), c.key == Qt::Key_F9 ? 120 : 116) << "the host hears the key first";
}

// The modifiers are part of the match: F9 counts without Shift, and F5 counts together with Ctrl.
INSTANTIATE_TEST_SUITE_P(
    Cbo, Requery,
    ::testing::Values(RequeryCase{"F9", Qt::Key_F9, Qt::NoModifier, true},
                      RequeryCase{"CtrlF5", Qt::Key_F5, Qt::ControlModifier, true},
                      RequeryCase{"F5", Qt::Key_F5, Qt::NoModifier, false},
                      RequeryCase{"ShiftF9", Qt::Key_F9, Qt::ShiftModifier, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Lookup, AKeyTheHostTakesIsNotHandled) {
    auto control = place("CategoryId");
    open();
    show(control);
    // The code is passed by reference, and a handler that sets it to 0 keeps the key for itself.
    // Delete, code 46, would otherwise clear this nullable key, as the record starts with the
    // value 1.
    control->KeyDown.connect([&](std::int16_t &code, std::int16_t &) {
        if (code == 46)
            code = 0;
    });
    boxOf(*control)->setFocus();
    QTest::keyClick(boxOf(*control), Qt::Key_Delete);
    EXPECT_EQ(vb::CLng(control->Value()), 1);
    EXPECT_FALSE(child.table->Dirty());
}

TEST_F(Lookup, AReadOnlyColumnLocksTheBox) {
    auto control = place("CategoryId");
    open();
    // Set after open() has registered the box. The lock is checked after a further Register, the
    // call in which the box meets its column again.
    column("CategoryId")->setReadOnly(true);
    com::ObjectPtr self = child.table;
    std::int16_t index = -1;
    control->Register(self, index);
    EXPECT_EQ(index, column("CategoryId")->Index());
    show(control);
    EXPECT_TRUE(control->Locked());
    // A locked box is left out of the tab order, but it can still be given the focus directly, as
    // done here to send it keys.
    EXPECT_FALSE(control->ExtenderObject()->TabStop());
    QComboBox *box = boxOf(*control);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClicks(box, QStringLiteral("d"));
    // Down and "d" would choose Bread and Dairy in an unlocked box.
    EXPECT_EQ(control->Text(), QStringLiteral("Tea")) << "keys change nothing";
    // A choice by code changes the value but writes no column.
    control->setValue(std::int32_t(3));
    EXPECT_EQ(control->Text(), QStringLiteral("Dairy"));
    // The control shows 3 while the column keeps 1: under a read-only column the two may differ,
    // and the record is not marked as changed.
    EXPECT_EQ(vb::CLng(column("CategoryId")->Value()), 1);
    EXPECT_FALSE(child.table->Dirty());
}

TEST_F(Lookup, AnUnknownFieldLeavesTheColumnAsPassed) {
    auto control = place("CategoryId");
    open();
    // Register looks for the field named at the extender, so the name is changed there.
    control->ExtenderObject()->setDataField(QStringLiteral("NoSuchField"));
    com::ObjectPtr self = child.table;
    std::int16_t index = -1;
    // A result of 0 stands for no error. A field that is not found is no failure to the caller; it
    // shows in the untouched index of -1 and in Registered.
    EXPECT_EQ(errorOf([&] { control->Register(self, index); }), 0);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(control->Registered());
    // A null table is accepted in the same quiet way and also leaves the index alone.
    com::ObjectPtr nothing;
    EXPECT_EQ(errorOf([&] { control->Register(nothing, index); }), 0);
    EXPECT_EQ(index, -1);
}

TEST_F(Lookup, TheEllipsisOpensTheForeignFormAndTheNextKeyReadsTheListAgain) {
    auto control = place("CategoryId");
    open();
    control->setForeignFormButton(true);
    show(control);
    ASSERT_TRUE(buttonOf(*control)->isVisible());
    // open() has shown this window already, so it is hidden first; otherwise its being visible
    // would not prove that the click opened it.
    parent.window.hide();
    QTest::mouseClick(buttonOf(*control), Qt::LeftButton);
    EXPECT_TRUE(parent.window.isVisible()) << "the foreign form is shown";
    // Opening the foreign form only marks the list, since the user has changed nothing there yet.
    // It is read again at the next use of the box.
    EXPECT_TRUE(control->ListStale());

    // The user adds a category on the foreign form.
    con->Execute(QStringLiteral("INSERT INTO Category VALUES (6, 'Spices')"));
    // The foreign table reads its rows again, so that the new category is among them when the box
    // renews its list.
    parent.table->Refresh(1);
    // Back in the control's window, where the foreign form took the focus.
    boxOf(*control)->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(boxOf(*control)->window()));
    boxOf(*control)->setFocus();
    // Shift by itself chooses no entry and types nothing, so what changes after it comes from
    // reading the list again.
    QTest::keyClick(boxOf(*control), Qt::Key_Shift);
    EXPECT_FALSE(control->ListStale());
    EXPECT_EQ(itemsOf(*control).size(), 6);
    EXPECT_EQ(itemsOf(*control).last(), QStringLiteral("Spices"));
    EXPECT_EQ(control->Text(), QStringLiteral("Tea")) << "the value is selected again";
}

TEST_F(Lookup, OpeningTheListAfterTheEllipsisReadsItAgainAndAClickChooses) {
    auto control = place("CategoryId");
    open();
    control->setForeignFormButton(true);
    show(control);
    QTest::mouseClick(buttonOf(*control), Qt::LeftButton);
    ASSERT_TRUE(control->ListStale());
    con->Execute(QStringLiteral("INSERT INTO Category VALUES (6, 'Spices')"));

    QComboBox *box = boxOf(*control);
    // Opening the list is the other use that renews a stale one. The count must be 6 by the time
    // the list is visible, as the user chooses from what is shown.
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView *view = box->view();
    ASSERT_TRUE(view->isVisible()) << "the list is open";
    EXPECT_FALSE(control->ListStale());
    ASSERT_EQ(box->count(), 6);
    // Row 5 counts from 0 and is the sixth entry, Spices. The rectangle is in coordinates of the
    // view's viewport, so the mouse events go to that viewport too.
    const QRect item = view->visualRect(view->model()->index(5, 0));
    // The pointer moves from the box down to the entry, then clicks.
    QTest::mouseMove(view->viewport(), item.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(control->Text(), QStringLiteral("Spices"));
    // The key 6 exists only in the renewed list, so the column can have got it from nowhere else.
    EXPECT_EQ(vb::CLng(column("CategoryId")->Value()), 6);
    EXPECT_TRUE(testsupport::saveRecord(*child.table));
    EXPECT_EQ(vb::CLng(stored(1, "CategoryId")), 6);
}

TEST_F(Lookup, TheFormViewMakesALookupBoxForAForeignKeyColumn) {
    open();
    // Read again with the lookups defined, as a table whose settings were
    // stored opens.
    child.table->Refresh(1);
    // Reading the table again must keep the lookup settings; without them the form view would have
    // no reason to make a list box.
    ASSERT_EQ(column("CategoryId")->ForeignFieldName(), QStringLiteral("CategoryId"));
    gotoRecord(2);
    child.table->setView(FormView);
    // Controls made by the form view are named after the table and the column's index, so a column
    // with index 2 has dvw1_Auto_2.
    const QString name =
        QStringLiteral("dvw1_Auto_") + QString::number(column("CategoryId")->Index());
    forms::ExtenderPtr made = child.form->Controls().find(name);
    ASSERT_TRUE(made);
    auto control = com::query<cbo>(made->object());
    ASSERT_TRUE(control);
    EXPECT_EQ(control->DataField(), QStringLiteral("CategoryId"));
    // A box made for a foreign key gets the button to the foreign form without being asked, unlike
    // one placed by hand.
    EXPECT_TRUE(control->ForeignFormButton());
    EXPECT_TRUE(control->Registered());
    // The column holds the control through an interface. The cast turns the control's pointer into
    // that same base pointer, so that the two addresses can be compared.
    EXPECT_EQ(column("CategoryId")->BoundControl().get(),
              static_cast<RokInterface::IRokControl *>(control.get()));
    // The list is bound at the first paint, here as for a box placed by hand, so the paint is
    // forced before the entries are read.
    control->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(itemsOf(*control), Categories);
    EXPECT_EQ(control->Text(), QStringLiteral("Bread"));

    gotoRecord(1);
    EXPECT_EQ(control->Text(), QStringLiteral("Tea"));
    QTest::keyClicks(boxOf(*control), QStringLiteral("d"));
    EXPECT_EQ(vb::CLng(column("CategoryId")->Value()), 3);
    // Leaving the form view reads the controls back: the box gives its key.
    child.table->setView(GridView);
    // The control is read once more on the way out, and the value must survive that: a box that
    // gave its text Dairy instead of its key would spoil the column here.
    EXPECT_EQ(vb::CLng(column("CategoryId")->Value()), 3);
    EXPECT_EQ(column("CategoryId")->DisplayValue(), Variant("Dairy"));
    EXPECT_TRUE(testsupport::saveRecord(*child.table));
    EXPECT_EQ(vb::CLng(stored(1, "CategoryId")), 3);
}

struct SourceCase {
    const char *name;
    // Either a form and a control joined by a dot, or the bare name of a control on the box's own
    // form.
    const char *listDataMember;
    bool ownForm; // the list's data table sits on the control's own form
};

void PrintTo(const SourceCase &c, std::ostream *os) {
    *os << c.name;
}

class ListSource : public Lookup, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(ListSource, ListDataMemberNamesTheDataTableOfTheList) {
    const SourceCase &c = GetParam();
    // Made in each case but put on the form only where the list is to come from it.
    std::shared_ptr<dvw> own = forms::makeControl<dvw>();
    if (c.ownForm) {
        forms::ExtenderPtr e = child.form->Controls().Site(own, QStringLiteral("dvwCat"));
        e->Move(5000, 3600, 3000, 1500);
        e->setVisible(true);
    }
    auto control = place("CategoryId");
    // The source, the key field and the text field are set before open(), so that registering the
    // box finds them in place.
    control->setListDataMember(QString::fromLatin1(c.listDataMember));
    control->setBoundColumn(QStringLiteral("CategoryId"));
    control->setListField(QStringLiteral("Name"));
    open();
    if (c.ownForm) {
        own->setDisplayAll(true);
        own->setConnection(con);
        own->setSqlFrom(QStringLiteral("Category"));
        // Leaves Tea and Bread. A list of two entries is proof that the box reads this table and
        // not the five rows of the one on frmCategory.
        own->setSqlWhere(QStringLiteral("CategoryId < 3"));
        own->Refresh();
    }
    show(control);
    EXPECT_EQ(itemsOf(*control), c.ownForm ? Categories.mid(0, 2) : Categories);
    EXPECT_EQ(control->Text(), QStringLiteral("Tea"));
}

// FurtherPartsIgnored expects the same five entries as the plain name, so what follows the second
// dot has no effect. Without a dot the name is searched on the control's own form.
INSTANTIATE_TEST_SUITE_P(Cbo, ListSource,
                         ::testing::Values(SourceCase{"FormAndControl", "frmCategory.dvw1", false},
                                           SourceCase{"FurtherPartsIgnored",
                                                      "frmCategory.dvw1.whatever", false},
                                           SourceCase{"ControlOnTheOwnForm", "dvwCat", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Lookup, WithoutAnyListTheValueIsKeptAsGiven) {
    auto control = place("Name");
    open();
    show(control);
    ASSERT_TRUE(control->Registered());
    EXPECT_TRUE(itemsOf(*control).isEmpty());
    // The column Name has no lookup, so there is nothing to find the value in, and it must not
    // turn into an error or an empty value.
    EXPECT_EQ(control->Value(), Variant("Green tea"));
    gotoRecord(2);
    EXPECT_EQ(control->Value(), Variant("Rye"));
}

TEST_F(Lookup, TheFocusMakesTheColumnActive) {
    auto category = place("CategoryId");
    auto kind = place("Kind", 4200);
    open();
    show(category);
    // The focus moves to Kind and back again. The second move is needed because a column that
    // happened to be active from the start would pass a single check.
    boxOf(*kind)->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(child.table->ActiveColumn(), column("Kind"));
    boxOf(*category)->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(child.table->ActiveColumn(), column("CategoryId"));
}

TEST_F(Lookup, InTheDesignerTheLabelShowsWhetherTheColumnIsFound) {
    auto control = place("CategoryId");
    open();
    QLabel *label = labelOf(*control);
    const QColor yellow(255, 255, 0);
    // Clears the mark, so that a yellow label can come only from the notifications that follow.
    control->MarkConnected(false);
    child.form->notifyAmbientChanged(QStringLiteral("DisplayName"));
    EXPECT_NE(label->palette().color(QPalette::Window), yellow) << "nothing happens at run time";

    // Outside user mode the same notification looks for the table and the column, and yellow
    // stands for a column that was found.
    child.form->setUserMode(false);
    child.form->notifyAmbientChanged(QStringLiteral("DisplayName"));
    EXPECT_EQ(label->palette().color(QPalette::Window), yellow);
    EXPECT_EQ(control->DesignTimeDvw(), child.table);
    control->setDataField(QStringLiteral("NoSuchField"));
    // A new field name is checked at once, without another notification, and the box must give up
    // its old registration with it.
    EXPECT_NE(label->palette().color(QPalette::Window), yellow);
    EXPECT_FALSE(control->Registered());
    // Put back before the fixture is taken down, so the controls end in the mode in which they
    // were made.
    child.form->setUserMode(true);
}

// ---- A list set by the host, without a data table ----

class HostList : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("list.sqlite")));
        con->Execute(QStringLiteral("CREATE TABLE Colour (Code TEXT PRIMARY KEY, Label TEXT)"));
        con->Execute(QStringLiteral("INSERT INTO Colour VALUES ('r', 'Red'), ('g', 'Green')"));
        // The box is sited but gets no list here. The two field names are set first, because a
        // recordset given later is read by them.
        site = form->Controls().Site(control, QStringLiteral("cboColour"));
        control->setBoundColumn(QStringLiteral("Code"));
        control->setListField(QStringLiteral("Label"));
    }
    QTemporaryDir dir;
    ado::ConnectionPtr con;
    QWidget window;
    // Takes the address of window, which therefore has to come before it.
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<cbo> control = forms::makeControl<cbo>();
    forms::ExtenderPtr site;
};

TEST_F(HostList, ARecordsetSetByTheHostFillsTheListAndRefreshReadsItAgain) {
    auto rs = ado::Recordset::create();
    rs->Open(QStringLiteral("SELECT Code, Label FROM Colour ORDER BY Label"), Variant(con), 3);
    control->setRecordset(rs);
    // Green comes before Red because the query orders by Label; the control keeps the recordset's
    // order.
    EXPECT_EQ(itemsOf(*control), (QStringList{QStringLiteral("Green"), QStringLiteral("Red")}));
    control->setValue(QStringLiteral("r"));
    EXPECT_EQ(control->Text(), QStringLiteral("Red"));
    // The keys of this list are texts, and the control takes over that type without having been
    // told.
    EXPECT_EQ(control->VarType(), vb::vbString) << "taken from the bound field";

    con->Execute(QStringLiteral("INSERT INTO Colour VALUES ('b', 'Blue')"));
    control->Refresh();
    EXPECT_EQ(itemsOf(*control).size(), 3);
    EXPECT_EQ(control->Text(), QStringLiteral("Red")) << "the value survives the requery";

    // The new source is used at the next Refresh and is opened on the connection that came with
    // the recordset set before. It drops Green, so of the three colours two are left.
    control->setRecordSource(QStringLiteral("SELECT Code, Label FROM Colour WHERE Code <> 'g'"));
    control->Refresh();
    EXPECT_EQ(itemsOf(*control), (QStringList{QStringLiteral("Red"), QStringLiteral("Blue")}));

    // A closed recordset with a source and no connection opens on the list's.
    auto closed = ado::Recordset::create();
    // The recordset brings only a table name. The control opens it on the connection it already
    // has and lists the three rows.
    closed->setSource(QStringLiteral("Colour"));
    control->setRecordset(closed);
    EXPECT_EQ(itemsOf(*control).size(), 3);
}

TEST_F(HostList, ALongListFetchedInTheBackgroundIsListedWhole) {
    con->Execute(QStringLiteral("CREATE TABLE Number (N INTEGER PRIMARY KEY, Word TEXT)"));
    // Makes the rows 1 to 5000 with the words w1 to w5000, enough that the list cannot be expected
    // to arrive in one go.
    con->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 5000) INSERT INTO Number SELECT i, 'w' || i FROM n"));
    auto first = ado::Recordset::create();
    // A single row is enough here: the recordset serves to hand the connection to the control,
    // which then opens the long query by itself.
    first->Open(QStringLiteral("SELECT N, Word FROM Number WHERE N = 1"), Variant(con), 3);
    control->setBoundColumn(QStringLiteral("N"));
    control->setListField(QStringLiteral("Word"));
    control->setRecordset(first);
    control->setRecordSource(QStringLiteral("SELECT N, Word FROM Number ORDER BY N"));
    control->Refresh();
    // Counted right after Refresh, with no event loop in between, so Refresh must not return
    // before the last row is listed.
    EXPECT_EQ(itemsOf(*control).size(), 5000);
    // Chosen close to the end, so that the search has to reach the rows that were fetched last.
    control->setValue(std::int32_t(4999));
    EXPECT_EQ(control->Text(), QStringLiteral("w4999"));
}

TEST_F(HostList, ErrorsOfTheListReachTheCaller) {
    // A source and no connection to open it on.
    control->setRecordSource(QStringLiteral("Colour"));
    // Receives the description of the error, while errorOf returns its number.
    QString text;
    EXPECT_EQ(errorOf([&] { control->Refresh(); }, &text), cbo::ErrNoConnection);
    EXPECT_EQ(text, QStringLiteral("No ActiveConnection for cbo"));
    // Without a list the value is kept as given.
    control->setValue(std::int32_t(7));
    EXPECT_EQ(control->Value(), Variant(std::int32_t(7)));
    // 91 is Visual Basic's error for an object variable that is not set. A key can be kept without
    // a list, but a display text has to be searched for in one.
    EXPECT_EQ(errorOf([&] { control->setDisplayValue(Variant(vb::Null)); }), 91);

    // The recordset itself is fine, and the error arises because it lacks the field the box is
    // bound to.
    control->setBoundColumn(QStringLiteral("NoSuchField"));
    auto rs = ado::Recordset::create();
    rs->Open(QStringLiteral("Colour"), Variant(con), 3);
    try {
        control->setRecordset(rs);
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError &e) {
        // The source names the property and the description starts with a fixed line, so the
        // caller learns where it failed before the actual cause follows.
        EXPECT_EQ(e.info().source, QStringLiteral("CorvaneVm2.cbo.Recordset (Set)"));
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Error setting Recordset\r\n")));
    }
}

// A host's data environment, which does not exist here: its object holds
// named recordsets and its connections, reached late bound. It records the
// recordsets asked for.
class DataEnvironment : public com::Object {
public:
    std::map<QString, RecordsetPtr> recordsets;
    ado::ConnectionPtr connection;
    // The names asked for, in order and with repeats, which lets a test count the requests.
    QStringList asked;

    const com::DispatchTable *dispatchTable() const override {
        using namespace com;
        // The table is returned by this class alone, so an object that reaches its entries is a
        // DataEnvironment and the cast holds.
        auto self = [](Object &o) -> DataEnvironment & {
            return static_cast<DataEnvironment &>(o);
        };
        // Built at the first call and shared by all instances. For this reason the entries work on
        // the object passed to them and must not capture this.
        static const DispatchTable table{
            {QStringLiteral("object"), 1, InvokePropertyGet,
             [self](Object &o, InvokeKind, Arguments &) -> Variant {
                 return Variant(com::ObjectPtr(self(o).shared_from_this()));
             }},
            {QStringLiteral("Recordsets"), 2, InvokePropertyGet,
             [self](Object &o, InvokeKind, Arguments &a) -> Variant {
                 const QString name = vb::CStr(argument(a, 0));
                 // Noted before the search, so a name that is not found is recorded as well.
                 self(o).asked << name;
                 auto found = self(o).recordsets.find(name);
                 // Raises error 9, Visual Basic's subscript out of range, as a collection does for
                 // an unknown name. The control has to cope with it.
                 if (found == self(o).recordsets.end())
                     vb::raiseError(9);
                 return Variant(com::ObjectPtr(found->second));
             }},
            {QStringLiteral("Connections"), 3, InvokePropertyGet,
             [self](Object &o, InvokeKind, Arguments &a) -> Variant {
                 // There is one connection and it is counted from 1; other indexes are out of
                 // range.
                 if (vb::CLng(argument(a, 0)) != 1)
                     vb::raiseError(9);
                 return Variant(com::ObjectPtr(self(o).connection));
             }},
        };
        return &table;
    }
    QString typeName() const override { return QStringLiteral("DataEnvironment"); }
};

TEST_F(HostList, AListDataSourceGivesItsNamedRecordsetOnItsOwnConnection) {
    auto environment = std::make_shared<DataEnvironment>();
    environment->connection = con;
    auto unopened = ado::Recordset::create();
    // Has a source but no connection, so the control has to fetch one from the environment before
    // it can open it. Ordered by Code, "g" comes before "r".
    unopened->setSource(QStringLiteral("SELECT Code, Label FROM Colour ORDER BY Code"));
    environment->recordsets[QStringLiteral("rsColours")] = unopened;

    // The member is named before the source is set, because setting the source is what asks for
    // the recordset.
    control->setListDataMember(QStringLiteral("rsColours"));
    control->setListDataSource(environment);
    EXPECT_EQ(environment->asked, QStringList{QStringLiteral("rsColours")});
    EXPECT_EQ(itemsOf(*control), (QStringList{QStringLiteral("Green"), QStringLiteral("Red")}));
    EXPECT_EQ(control->ListDataSource(), environment);
    control->setListDataSource(environment);
    EXPECT_EQ(environment->asked.size(), 1) << "the same source again does nothing";

    // A name the source lacks is reported; Ignore goes on, the list stays.
    auto other = std::make_shared<DataEnvironment>();
    // Changing the name alone asks for nothing. The new source below has no recordsets, so this
    // name raises error 9 in it.
    control->setListDataMember(QStringLiteral("rsNone"));
    forms::ScriptedAnswerer answers;
    // The answer has to be in place before the source is set, as the error dialog opens inside
    // that call and waits. Button 3 is Ignore.
    answers.act(forms::PromptKind::Form, [](forms::Prompt &prompt) {
        auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
        ASSERT_TRUE(dialog);
        dialog->cmdCmd(3)->click();
    });
    control->setListDataSource(other);
    EXPECT_EQ(answers.asked().size(), 1u);
    // The new source is kept although its list failed, and the two entries of the old list stay on
    // show.
    EXPECT_EQ(control->ListDataSource(), other);
    EXPECT_EQ(itemsOf(*control).size(), 2);
}

// ---- Properties, layout and persistence ----

struct LayoutCase {
    const char *name;
    // Of the values used here, 3 puts the label at the left and 1 puts it above the box.
    std::int32_t labelAlign;
    std::int32_t labelWidth;
    bool button;
    std::int16_t appearance;
    int height;   // twips
    int boxLeft;  // twips
    // The width that box and button share. The test takes the button's real width off, so the
    // cases need not know it.
    int boxWidth; // twips
};

void PrintTo(const LayoutCase &c, std::ostream *os) {
    *os << c.name;
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, LabelBoxAndButtonShareTheWidth) {
    const LayoutCase &c = GetParam();
    // With a fixed resolution the twips come out the same on any screen. The setting is global, so
    // it is undone at the end of the test.
    forms::setLogicalDpiOverride(96, 96); // 15 twips a pixel
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<cbo>();
    forms::ExtenderPtr site = form->Controls().Site(control, QStringLiteral("cbo1"));
    site->Move(300, 300, 4500, 360);
    control->setAppearance(c.appearance);
    control->setLabelAlign(c.labelAlign);
    control->setLabelWidth(c.labelWidth);
    control->setForeignFormButton(c.button);
    QWidget *box = boxOf(*control);
    // The site was given a height of 360, but the control sets its own: 315 for the box alone, or
    // 525 with the label above it.
    EXPECT_EQ(site->Height(), c.height);
    EXPECT_EQ(forms::pixelsToTwipsX(box->x()), c.boxLeft);
    EXPECT_EQ(labelOf(*control)->isVisibleTo(control.get()), c.labelWidth != 0);
    EXPECT_EQ(buttonOf(*control)->isVisibleTo(control.get()), c.button);
    const int buttonShare = c.button ? forms::pixelsToTwipsX(buttonOf(*control)->width()) : 0;
    // The 30 twips of tolerance are two pixels, for the rounding in the conversions.
    EXPECT_NEAR(forms::pixelsToTwipsX(box->width()), c.boxWidth - buttonShare, 30);
    if (c.button) {
        // The right side of a QRect is its last pixel, so a button that touches the edge ends at
        // the width less one.
        EXPECT_EQ(buttonOf(*control)->geometry().right(), control->width() - 1)
            << "the button at the right edge";
    }
    forms::setLogicalDpiOverride(0, 0);
}

// The control is 4500 wide. A label of 1000 at the left puts the box at 1050, 50 further on, and
// leaves 3450 for it. Without a label, or with the label above, the box starts at 0 and has the
// whole 4500.
INSTANTIATE_TEST_SUITE_P(
    Cbo, Layout,
    ::testing::Values(LayoutCase{"LabelLeft", 3, 1000, false, 1, 315, 1050, 3450},
                      LayoutCase{"LabelLeftWithButton", 3, 1000, true, 1, 315, 1050, 3450},
                      LayoutCase{"NoLabel", 3, 0, true, 1, 315, 0, 4500},
                      LayoutCase{"LabelAbove", 1, 1000, false, 1, 525, 0, 4500}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Cbo, AFlatLookWithTheLabelAtTheLeftFramesTheControlAndInsetsTheBox) {
    forms::setLogicalDpiOverride(96, 96);
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<cbo>();
    forms::ExtenderPtr site = form->Controls().Site(control, QStringLiteral("cbo1"));
    control->InitProperties();
    site->Move(300, 300, 4500, 360);
    auto *box = qobject_cast<QComboBox *>(boxOf(*control));
    EXPECT_TRUE(box->hasFrame());
    // The default look has a framed box; 0 is the flat look.
    control->setAppearance(0);
    EXPECT_FALSE(box->hasFrame());
    // The box moves out by the edit border, under the control's own line.
    const int inset = 1050 - forms::pixelsToTwipsX(box->x());
    // The shift is measured from 1050, the box's place in the default look with a label of 1000,
    // because the width of an edit border depends on the style.
    EXPECT_GT(inset, 0);
    EXPECT_EQ(forms::pixelsToTwipsY(box->y()), -inset);
    // The box loses its border at top and bottom and the control adds a line of one pixel, 15
    // twips, on each side. With a border of 30 the height would be 315 - 60 + 30 = 285.
    EXPECT_EQ(site->Height(), 315 - 2 * inset + 2 * 15);
    // With the label above, the flat look draws no frame.
    control->setLabelAlign(cbo::AlignTop);
    EXPECT_TRUE(box->hasFrame());
    // The same height as for a label above in the default look, so nothing of the flat inset is
    // left over.
    EXPECT_EQ(site->Height(), 525);
    forms::setLogicalDpiOverride(0, 0);
}

TEST(Cbo, ALeftEdgeDragResizesTheLabelAndKeepsTheBoxInPlace) {
    forms::setLogicalDpiOverride(96, 96);
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<cbo>();
    forms::ExtenderPtr site = form->Controls().Site(control, QStringLiteral("cbo1"));
    control->InitProperties();
    site->Move(1500, 300, 3000, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Measured in the window and not in the control, whose own left edge moves during the drag.
    const QPoint before = boxOf(*control)->mapTo(&window, QPoint(0, 0));
    site->Move(1200, 300, 3300);
    // The left edge goes from 1500 to 1200 while the right edge stays at 4500, which is what marks
    // a drag of the left edge. The 300 gained go to the label, 1000 + 300 = 1300.
    EXPECT_EQ(control->LabelWidth(), 1300);
    EXPECT_EQ(boxOf(*control)->mapTo(&window, QPoint(0, 0)), before);
    // So far right that the label would turn negative: back to its default.
    site->Move(2800, 300, 1700);
    // The right edge is again 4500, but the left one has moved 1600 to the right: 1300 - 1600 =
    // -300 is no width, so the default of 1000 takes its place.
    EXPECT_EQ(control->LabelWidth(), 1000);
    forms::setLogicalDpiOverride(0, 0);
}

TEST(Cbo, LabelSettingsOutsideTheirRangeRaise380AndChangeNothing) {
    auto control = forms::makeControl<cbo>();
    control->setLabelAlign(cbo::AlignTop);
    // Values below, between and above the two accepted ones, 1 and 3, so a plain check of the
    // range would let the 2 through and fail. 380 is Visual Basic's error for an invalid property
    // value.
    for (std::int32_t align : {0, 2, 4})
        EXPECT_EQ(errorOf([&] { control->setLabelAlign(align); }), 380) << align;
    EXPECT_EQ(control->LabelAlign(), cbo::AlignTop);
    control->setLabelAlign(cbo::AlignLeft);
    control->setLabelWidth(1200);
    // The refused width must leave the 1200 set just before.
    EXPECT_EQ(errorOf([&] { control->setLabelWidth(-1); }), 380);
    EXPECT_EQ(control->LabelWidth(), 1200);
}

TEST(CboProperties, ANewControlWritesNothingAndAStoredOneRoundTrips) {
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<cbo>();
    form->Controls().Site(control, QStringLiteral("cboA"));
    // Gives the control the defaults of a newly placed one. A property that still has its default
    // is not written, so the bag stays empty.
    control->InitProperties();
    forms::PropertyBag empty;
    control->WriteProperties(empty);
    EXPECT_EQ(empty.names(), QStringList());

    // Each of the twelve settings that follow differs from its default; one that did not would be
    // missing from the names below.
    control->setDataMember(QStringLiteral("dvwOrders"));
    control->setListDataMember(QStringLiteral("frmCustomer.dvw1"));
    control->setRecordSource(QStringLiteral("SELECT * FROM Customer"));
    control->setDataField(QStringLiteral("CustomerId"));
    control->setBoundColumn(QStringLiteral("Id"));
    control->setListField(QStringLiteral("Name"));
    control->setAppearance(0);
    control->setCaption(QStringLiteral("Customer"));
    control->setLabelWidth(1400);
    control->setLabelAlign(cbo::AlignTop);
    control->setForeignFormButton(true);
    control->setVarType(vb::vbLong);
    forms::PropertyBag bag;
    control->WriteProperties(bag);
    // The order is compared too, so the properties have to be written in this sequence.
    EXPECT_EQ(bag.names(),
              (QStringList{"DataMember", "ListDataMember", "RecordSource", "DataField",
                           "BoundColumn", "ListField", "Appearance", "Caption", "LabelWidth",
                           "LabelAlign", "ForeignFormButton", "VarType"}));

    auto copy = forms::makeControl<cbo>();
    form->Controls().Site(copy, QStringLiteral("cboB"));
    copy->ReadProperties(bag);
    EXPECT_EQ(copy->DataMember(), QStringLiteral("dvwOrders"));
    EXPECT_EQ(copy->ListDataMember(), QStringLiteral("frmCustomer.dvw1"));
    EXPECT_EQ(copy->RecordSource(), QStringLiteral("SELECT * FROM Customer"));
    EXPECT_EQ(copy->DataField(), QStringLiteral("CustomerId"));
    EXPECT_EQ(copy->BoundColumn(), QStringLiteral("Id"));
    EXPECT_EQ(copy->ListField(), QStringLiteral("Name"));
    EXPECT_EQ(copy->Appearance(), 0);
    EXPECT_EQ(copy->Caption(), QStringLiteral("Customer"));
    // Compared with the first control and not with 1400, because a label above the box takes its
    // width from the control.
    EXPECT_EQ(copy->LabelWidth(), control->LabelWidth()) << "above the box the label is as wide";
    EXPECT_EQ(copy->LabelAlign(), cbo::AlignTop);
    EXPECT_TRUE(copy->ForeignFormButton());
    EXPECT_EQ(copy->VarType(), vb::vbLong);
    forms::PropertyBag again;
    copy->WriteProperties(again);
    // Writing the copy again gives the same names, so reading lost none of the settings and added
    // none.
    EXPECT_EQ(again.names(), bag.names());
}

TEST(CboProperties, WhatOnlyTheStoreUsesIsWrittenBackAsReadAndWideLabelsStayWhole) {
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<cbo>();
    forms::ExtenderPtr site = form->Controls().Site(control, QStringLiteral("cboA"));
    forms::PropertyBag bag;
    // The control has no use for this key, but it must hand it back unchanged when it is stored
    // again.
    bag.WriteProperty(QStringLiteral("ConnAppName"), QStringLiteral("Tessary"), QString());
    control->ReadProperties(bag);
    // Above the box the label is as wide as the control: wider than 16 bits.
    site->Move(0, 0, 40000, 600);
    control->setLabelAlign(cbo::AlignTop);
    forms::PropertyBag written;
    control->WriteProperties(written);
    EXPECT_EQ(written.ReadProperty(QStringLiteral("ConnAppName"), QString()), Variant("Tessary"));
    // The default passed here is a 16 bit number, while the stored width of a control 40000 wide
    // needs more. It has to be written as a wider type to come back whole.
    EXPECT_EQ(vb::CLng(written.ReadProperty(QStringLiteral("LabelWidth"), std::int16_t(1000))),
              control->LabelWidth());
    EXPECT_GT(control->LabelWidth(), 32767);
}

TEST(CboProperties, ABadStoredValueIsReportedAndIgnoreReadsTheRest) {
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<cbo>();
    form->Controls().Site(control, QStringLiteral("cboA"));
    forms::PropertyBag bag;
    // 2 lies between the two accepted alignments, so reading it fails. The last argument is the
    // default, and both values differ from theirs and are therefore stored.
    bag.WriteProperty(QStringLiteral("LabelAlign"), std::int32_t(2), std::int32_t(3));
    bag.WriteProperty(QStringLiteral("VarType"), std::int32_t(3), std::int32_t(8));
    forms::ScriptedAnswerer answers;
    answers.act(forms::PromptKind::Form, [](forms::Prompt &prompt) {
        auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
        ASSERT_TRUE(dialog);
        dialog->cmdCmd(3)->click(); // Ignore
    });
    control->ReadProperties(bag);
    EXPECT_EQ(answers.asked().size(), 1u);
    // VarType is read after LabelAlign, so its stored 3 can be there only if reading went on after
    // the error.
    EXPECT_EQ(control->VarType(), 3) << "read after the bad key";
}

TEST(Cbo, MadeByItsProgIdAndReachedLateBound) {
    testsupport::useServersIn(SERVER_FOLDER);
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    // Add makes the control from its registered class name, so the servers have to be set up
    // first.
    forms::ExtenderPtr site =
        form->Controls().Add(QStringLiteral("CorvaneVm2.cbo"), QStringLiteral("cboMade"));
    ASSERT_TRUE(site);
    // Fetches the control behind the site's object, so that what late bound calls set can be
    // checked directly on it.
    auto control = com::query<cbo>(site->object());
    ASSERT_TRUE(control);
    com::callByName(site->object(), u"Caption", com::InvokePropertyPut, {Variant("Colour")});
    EXPECT_EQ(control->Caption(), QStringLiteral("Colour"));
    com::callByName(site->object(), u"DataField", com::InvokePropertyPut, {Variant("ColourId")});
    // Setting the field on the control must arrive at its site as well.
    EXPECT_EQ(site->DataField(), QStringLiteral("ColourId")) << "the data table reads the site";
    EXPECT_NE(vb::CLng(com::callByName(site->object(), u"hWnd", com::InvokePropertyGet)), 0);
    // An error raised inside the property keeps its number on the way through the late bound call.
    EXPECT_EQ(errorOf([&] {
                  com::callByName(site->object(), u"LabelAlign", com::InvokePropertyPut,
                                  {Variant(std::int32_t(2))});
              }),
              380);
}

} // namespace
