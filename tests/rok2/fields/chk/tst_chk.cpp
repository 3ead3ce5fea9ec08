/*
 * Exercises the chk check box control in three settings: alone, sited on a form, and bound to a
 * dvw data table over a temporary SQLite file. The unbound tests set properties directly and read
 * the outcome back through stateOf. The bound tests share a fixture that sites the table and its
 * boxes first; open() then loads the records, and from there moving the table's recordset pushes
 * values into the boxes while clicks push them back to the columns. Tests that change a column
 * after open() call Register again, because that is where a control takes over the column's
 * settings. DPI and locale are overridden outside the control, so the tests that change them put
 * them back.
 */
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/propertybag.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/regional.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/chk.h"
#include "tests/support/errorof.h"
#include "tests/support/savedrecord.h"

#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// Looks the inner box up by its object name among the control's descendants, so these tests depend
// on that child staying named "chk1". The same text is used in places as a site name on the form,
// which plays no part in this search.
QCheckBox *boxOf(const chk &control) {
    return control.findChild<QCheckBox *>(QStringLiteral("chk1"));
}

// Turns Qt's check state into the numbers the case tables use: 0 unchecked, 1 checked, 2 grayed.
// These are also the numbers the control stores under "Value" in a property bag.
int stateOf(const chk &control) {
    switch (boxOf(control)->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// ---- Value and box state, without a data table ----

struct StateCase {
    const char *name;
    // Absent is not the same as Empty: an absent value means the setter is never called and the
    // property stays Empty, while passing Empty to the setter stores 0.0.
    std::optional<Variant> falseValue; // not set when absent
    std::optional<Variant> trueValue;
    Variant value;
    int state; // 0 unchecked, 1 checked, 2 grayed
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of StateCase. With it a failing case is reported by name and not as a dump of bytes.
void PrintTo(const StateCase &c, std::ostream *os) {
    *os << c.name;
}

class ValueState : public ::testing::TestWithParam<StateCase> {};

// The false and true values go in before the value, so the box state is worked out against the
// final pair. The value must come back unchanged even when it matches neither of them.
TEST_P(ValueState, TheBoxShowsHowTheValueComparesAndTheValueIsKept) {
    const StateCase &c = GetParam();
    auto control = forms::makeControl<chk>();
    if (c.falseValue)
        control->setFalseValue(*c.falseValue);
    if (c.trueValue)
        control->setTrueValue(*c.trueValue);
    control->setValue(c.value);
    EXPECT_EQ(stateOf(*control), c.state);
    EXPECT_EQ(control->Value(), c.value) << "the value itself stays, also when grayed";
}

// The setters coerce but setValue does not, which explains the less obvious rows. False value "0"
// is kept as 0.0, so the number 0 matches it and gives 0; with numeric false and true values the
// text "0" stays text, matches neither and gives 2. True matches -1 as in VB. When a value equals
// both, as 0 does with 0 and 0, unchecked wins; two unset values are both Empty, which equals 0
// and "", so those also give 0, while 1 gives 2.
INSTANTIATE_TEST_SUITE_P(
    Chk, ValueState,
    ::testing::Values(
        StateCase{"TrueIsChecked", Variant(false), Variant(true), Variant(true), 1},
        StateCase{"FalseIsUnchecked", Variant(false), Variant(true), Variant(false), 0},
        StateCase{"NullIsGrayed", Variant(false), Variant(true), Variant(vb::Null), 2},
        StateCase{"TextTrueValue", Variant("N"), Variant("Y"), Variant("Y"), 1},
        StateCase{"TextsCompareWithCase", Variant("N"), Variant("Y"), Variant("y"), 2},
        StateCase{"ZeroTextIsNumberZero", Variant("0"), Variant("1"), Variant(std::int32_t(0)), 0},
        StateCase{"NumberNeverEqualsText", Variant(std::int16_t(0)), Variant(std::int16_t(1)),
                  Variant("0"), 2},
        StateCase{"TrueTextIsBoolean", Variant("False"), Variant("True"), Variant(true), 1},
        StateCase{"TrueCountsAsMinusOne", Variant(std::int16_t(0)), Variant(std::int16_t(-1)),
                  Variant(true), 1},
        StateCase{"EqualToBothIsUnchecked", Variant(std::int16_t(0)), Variant(std::int16_t(0)),
                  Variant(std::int32_t(0)), 0},
        StateCase{"UnsetValuesEqualZero", std::nullopt, std::nullopt, Variant(std::int32_t(0)), 0},
        StateCase{"UnsetValuesEqualEmptyText", std::nullopt, std::nullopt, Variant(""), 0},
        StateCase{"UnsetValuesAndOne", std::nullopt, std::nullopt, Variant(std::int32_t(1)), 2}),
    [](const auto &info) { return std::string(info.param.name); });

// One input to the true and false value setters, and what their getters must return afterwards.
struct CoercionCase {
    const char *name;
    Variant given;
    Variant kept;
};

void PrintTo(const CoercionCase &c, std::ostream *os) {
    *os << c.name;
}

class Coercion : public ::testing::TestWithParam<CoercionCase> {};

// The same input goes through both setters, so the two properties are held to one coercion rule.
TEST_P(Coercion, TrueAndFalseValuesAreKeptAsBooleansNumbersOrAsGiven) {
    const CoercionCase &c = GetParam();
    auto control = forms::makeControl<chk>();
    control->setTrueValue(c.given);
    control->setFalseValue(c.given);
    EXPECT_EQ(control->TrueValue(), c.kept);
    EXPECT_EQ(control->FalseValue(), c.kept);
}

// Numbers and numeric text end up as Double, so "0.5" becomes 0.5 and Integer 1 becomes 1.0. The
// words True and False become Booleans in any case, other text such as "Y" is kept, Null stays
// Null, and Empty turns into 0.0.
INSTANTIATE_TEST_SUITE_P(
    Chk, Coercion,
    ::testing::Values(CoercionCase{"NumberText", Variant("0"), Variant(0.0)},
                      CoercionCase{"DecimalText", Variant("0.5"), Variant(0.5)},
                      CoercionCase{"Integer", Variant(std::int16_t(1)), Variant(1.0)},
                      CoercionCase{"Double", Variant(2.5), Variant(2.5)},
                      CoercionCase{"TrueText", Variant("True"), Variant(true)},
                      CoercionCase{"FalseTextAnyCase", Variant("false"), Variant(false)},
                      CoercionCase{"Boolean", Variant(true), Variant(true)},
                      CoercionCase{"OtherText", Variant("Y"), Variant("Y")},
                      CoercionCase{"Null", Variant(vb::Null), Variant(vb::Null)},
                      CoercionCase{"Empty", Variant(), Variant(0.0)}),
    [](const auto &info) { return std::string(info.param.name); });

// German writes the decimal separator as a comma, so a coercion that took 0.5 through text and
// read it back with a different convention would lose or change the number. One setter gets a
// number and the other gets text, to cover both ways in.
TEST(Chk, NumbersAreKeptWhateverTheLocalesDecimalSeparator) {
    vb::setLocale(QLocale(QLocale::German, QLocale::Germany));
    auto control = forms::makeControl<chk>();
    control->setTrueValue(0.5);
    control->setFalseValue(QStringLiteral("2"));
    // The locale is shared beyond this control, so it is put back before the checks and the
    // following tests do not run under German settings.
    vb::resetLocale();
    EXPECT_EQ(control->TrueValue(), Variant(0.5));
    EXPECT_EQ(control->FalseValue(), Variant(2.0));
}

TEST(Chk, ANewControlHasEmptyTrueAndFalseValuesAndTheLabelAtTheLeft) {
    // Declared before the form that holds its address, so it is destroyed after the form. The
    // other tests that build their own form keep the same order.
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<chk>();
    form->Controls().Site(control, QStringLiteral("chk1"));
    EXPECT_TRUE(control->FalseValue().isEmpty());
    EXPECT_TRUE(control->TrueValue().isEmpty());
    EXPECT_TRUE(control->NullValue().isNull());
    EXPECT_EQ(control->LabelAlign(), chk::AlignLeft);
    EXPECT_EQ(control->LabelWidth(), 1000);
    EXPECT_EQ(control->Caption(), QStringLiteral("Caption"));
}

// 380 is VB's "Invalid property value". Each refused setting is tried after a valid one has been
// made, so the checks show that the earlier setting survives the error.
TEST(Chk, LabelSettingsOutsideTheirRangeRaise380AndChangeNothing) {
    auto control = forms::makeControl<chk>();
    // AlignTop is set first because a sited control starts at AlignLeft; a setter that fell back
    // to the starting value would then be noticed.
    control->setLabelAlign(chk::AlignTop);
    for (std::int32_t align : {0, 2, 4})
        EXPECT_EQ(errorOf([&] { control->setLabelAlign(align); }), 380) << align;
    EXPECT_EQ(control->LabelAlign(), chk::AlignTop);
    // Back to the left before the width is tested, since above the box the label takes the
    // control's whole width and LabelWidth no longer reflects a width set by hand.
    control->setLabelAlign(chk::AlignLeft);
    control->setLabelWidth(1200);
    EXPECT_EQ(errorOf([&] { control->setLabelWidth(-1); }), 380);
    EXPECT_EQ(control->LabelWidth(), 1200);
}

TEST(Chk, MarkConnectedColoursTheLabel) {
    auto control = forms::makeControl<chk>();
    auto *label = control->findChild<QLabel *>(QStringLiteral("lbl1"));
    control->MarkConnected(true);
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 255, 0));
    // Unmarking returns the label to its own palette's Button colour, so the check holds whatever
    // the desktop theme is.
    control->MarkConnected(false);
    EXPECT_EQ(label->palette().color(QPalette::Window), label->palette().color(QPalette::Button));
}

// ---- Persisted properties ----

TEST(ChkProperties, ANewControlWritesNothing) {
    // The control has to be sited for its starting settings to apply. WriteProperties leaves out
    // whatever still equals its default, so an untouched control gives an empty bag.
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<chk>();
    form->Controls().Site(control, QStringLiteral("chk1"));
    forms::PropertyBag bag;
    control->WriteProperties(bag);
    EXPECT_EQ(bag.names(), QStringList());
}

// Every property is moved away from its default, because a default would not be written and its
// name would be missing from the list. The list is compared in order, so adding a persisted
// property or moving one means changing it here too.
TEST(ChkProperties, EverySettingRoundTripsInItsOrder) {
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<chk>();
    form->Controls().Site(control, QStringLiteral("chkA"));
    control->setBackColor(0xFF);
    control->setForeColor(0xFF00);
    control->setEnabled(false);
    // The size is changed relative to the control's present font, so it differs from the default
    // on every platform.
    QFont font = control->Font();
    font.setPointSize(font.pointSize() + 3);
    control->setFont(font);
    control->setBackStyle(0);
    control->setUseMnemonic(false);
    control->setCaption(QStringLiteral("Done"));
    control->setLabelWidth(1500);
    control->setToolTipText(QStringLiteral("finished"));
    control->setWhatsThisHelpID(42);
    control->setWordWrap(true);
    control->setLabelAlign(chk::AlignTop);
    control->setFalseValue(QStringLiteral("N"));
    control->setTrueValue(QStringLiteral("Y"));
    // Set after the false and true values, so "Y" matches the true value and the box is checked.
    // That state, 1, is what goes into the bag under "Value".
    control->setValue(QStringLiteral("Y"));
    forms::PropertyBag bag;
    control->WriteProperties(bag);
    EXPECT_EQ(bag.names(),
              (QStringList{"BackColor", "ForeColor", "Enabled", "Font", "BackStyle", "UseMnemonic",
                           "Caption", "LabelWidth", "ToolTipText", "WhatsThisHelpID", "WordWrap",
                           "LabelAlign", "Value", "FalseValue", "TrueValue"}));

    // A second control on the same form reads the bag, so what is checked below can only have come
    // through it and not from the first control's fields.
    auto copy = forms::makeControl<chk>();
    form->Controls().Site(copy, QStringLiteral("chkB"), nullptr, false);
    copy->ReadProperties(bag);
    EXPECT_EQ(copy->BackColor(), 0xFF);
    EXPECT_EQ(copy->ForeColor(), 0xFF00);
    EXPECT_FALSE(copy->Enabled());
    EXPECT_EQ(copy->Font(), font);
    EXPECT_EQ(copy->BackStyle(), 0);
    EXPECT_FALSE(copy->UseMnemonic());
    EXPECT_EQ(copy->Caption(), QStringLiteral("Done"));
    EXPECT_EQ(copy->ToolTipText(), QStringLiteral("finished"));
    EXPECT_EQ(copy->WhatsThisHelpID(), 42);
    EXPECT_TRUE(copy->WordWrap());
    EXPECT_EQ(copy->LabelAlign(), chk::AlignTop);
    EXPECT_EQ(stateOf(*copy), 1) << "the box state is stored, not the value";
    EXPECT_EQ(copy->FalseValue(), Variant("N"));
    EXPECT_EQ(copy->TrueValue(), Variant("Y"));
}

// Reading tolerates what the setters refuse: alignment 2 raises 380 when set directly, but here it
// is skipped without an error. State 7 is outside 0 to 2 and leaves the box unchecked, while the
// valid width beside them is still applied.
TEST(ChkProperties, StoredValuesOutOfRangeAreIgnored) {
    forms::PropertyBag bag;
    bag.WriteProperty(QStringLiteral("LabelAlign"), std::int32_t(2));
    bag.WriteProperty(QStringLiteral("Value"), std::int16_t(7));
    bag.WriteProperty(QStringLiteral("LabelWidth"), 800.0f);
    auto control = forms::makeControl<chk>();
    control->ReadProperties(bag);
    // 0 is not a valid alignment either, as the setter refuses it. It shows here because this
    // control was never sited and so still has its bare field value.
    EXPECT_EQ(control->LabelAlign(), 0) << "an unknown alignment is not applied";
    EXPECT_EQ(stateOf(*control), 0);
    EXPECT_EQ(control->LabelWidth(), 800);
    // The bag holds neither value, so the read defaults go through the same coercion as the
    // setters and come out as 0.0 and 1.0. A newly sited control that reads no bag keeps both
    // Empty.
    EXPECT_EQ(control->FalseValue(), Variant(0.0)) << "read defaults are coerced";
    EXPECT_EQ(control->TrueValue(), Variant(1.0));
    EXPECT_EQ(vb::Err().Number(), 0) << "no error is left pending";
}

// ---- Layout ----

class ChkLayout : public ::testing::Test {
protected:
    // 20 twips a pixel, so that the moves below fall on whole pixels.
    void SetUp() override { forms::setLogicalDpiOverride(72, 72); }
    // The override applies to the whole process, so it is lifted after each test or later ones
    // would convert twips at the wrong scale.
    void TearDown() override { forms::setLogicalDpiOverride(0, 0); }
};

// Covers how the control tells a drag of its left edge from a general move: the label absorbs the
// change only when the right edge stays where it was.
TEST_F(ChkLayout, DraggingTheLeftEdgeNarrowsTheLabelAndKeepsTheBoxInPlace) {
    QWidget window;
    window.resize(600, 200);
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<chk>();
    forms::ExtenderPtr site = form->Controls().Site(control, QStringLiteral("chk1"));
    site->Move(1500, 300, 3000, 360);
    site->setVisible(true);
    window.show();
    // Positions on the window are compared below, so the window has to be shown and laid out
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCheckBox *box = boxOf(*control);
    const QPoint before = box->mapTo(&window, QPoint(0, 0));
    // A height of 360 was asked for; the control replaces it with the height it needs itself.
    EXPECT_EQ(site->Height(), 260) << "the label's top and height";

    // The right edge stays at 4500, from 1500 + 3000 to 1700 + 2800. The left edge moved by 200,
    // so the label gives up 200 of its 1000 and the box stays at the same point on the window.
    site->Move(1700, 300, 2800);
    EXPECT_EQ(control->LabelWidth(), 800);
    EXPECT_EQ(box->mapTo(&window, QPoint(0, 0)), before);

    // A move of both edges leaves the label alone.
    site->Move(1500, 300, 3500);
    // The right edge goes from 4500 to 5000 while the left edge moves as well, so this does not
    // count as a left-edge drag.
    EXPECT_EQ(control->LabelWidth(), 800);

    // Above the box the label takes the whole width.
    control->setLabelAlign(chk::AlignTop);
    EXPECT_EQ(control->LabelWidth(), 3500);
    // The tolerance of 20 twips is one pixel at this resolution.
    EXPECT_NEAR(site->Height(), 470, 20) << "label, box and gaps";
}

// ---- Bound to a data table over a SQLite file ----

class BoundChk : public ::testing::Test {
protected:
    // Prepares everything except the loading: the database, the sited table and a bound box each
    // for Done and Maybe. Nothing is connected until open(), so a test can still site further
    // controls before that.
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        file = dir.filePath(QStringLiteral("tasks.sqlite"));
        con = testsupport::openNewDatabase(file);
        // Done is NOT NULL and Maybe is nullable, which decides whether a box offers the grayed
        // state. Flag holds text for the format test, and Archived gets no control here so that
        // the form view can make one.
        con->Execute(QStringLiteral("CREATE TABLE Task (Id INTEGER PRIMARY KEY, Title TEXT, "
                                    "Done BOOLEAN NOT NULL DEFAULT 0, Maybe BOOLEAN, Flag TEXT, "
                                    "Archived BOOLEAN)"));
        con->Execute(QStringLiteral("INSERT INTO Task VALUES (1, 'a', 0, 0, 'N', 0), "
                                    "(2, 'b', 1, NULL, 'Y', 1), (3, 'c', 1, 1, 'Y', 0)"));
        window.resize(800, 500);
        // This name is what each box gives as its DataMember; the two must match for a box to find
        // its table.
        tableSite = form->Controls().Site(table, QStringLiteral("dvw1"));
        tableSite->setVisible(true);
        table->resize(500, 300);
        int top = 4800;
        for (const char *field : {"Done", "Maybe"}) {
            auto control = forms::makeControl<chk>();
            forms::ExtenderPtr e =
                form->Controls().Site(control, QStringLiteral("chk") + QString::fromLatin1(field));
            e->setDataMember(QStringLiteral("dvw1"));
            e->setDataField(QString::fromLatin1(field));
            e->Move(300, top, 3000, 360);
            e->setVisible(true);
            top += 450;
            // Keyed by field name, so tests reach a box, and click() finds it, through the field
            // it is bound to.
            boxes[QString::fromLatin1(field)] = control;
        }
    }
    // Shows the window first, as clicks and focus need visible widgets. The connection and the SQL
    // parts are set before Refresh, which loads the records; boxes already sited with a DataMember
    // and DataField are registered by the time it returns.
    void open() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        table->setDisplayAll(true);
        table->setConnection(con);
        table->setSqlFrom(QStringLiteral("Task"));
        table->setSqlOrderBy(QStringLiteral("Id"));
        table->Refresh();
    }
    // Gives the stored value of one field, with pending edits in the table left out. The id must
    // exist, as the first row is read directly.
    Variant stored(int id, const char *field) {
        // A second connection reads what reached the file.
        auto other = std::make_shared<ado::Connection>();
        other->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
        auto rs = other->Execute(QStringLiteral("SELECT %1 FROM Task WHERE Id = %2")
                                     .arg(QString::fromLatin1(field))
                                     .arg(id));
        return rs->Fields()->Item(0)->Value();
    }
    // Moves the table's own recordset, which is what makes the bound boxes follow. The loop ends
    // only on a match, so the id has to be one of 1, 2 or 3.
    void gotoRecord(int id) {
        const RecordsetPtr rs = table->Recordset();
        rs->MoveFirst();
        while (vb::CLng(rs->Fields()->Item(QStringLiteral("Id"))->Value()) != id)
            rs->MoveNext();
    }
    void click(const QString &field) { QTest::mouseClick(boxOf(*boxes[field]), Qt::LeftButton); }
    ColumnPtr column(const char *name) { return table->Columns()->Item(Variant(name)); }

    // Members are destroyed in reverse order, so the order here matters: the boxes, table and form
    // go before the window, and the connection goes before the folder that holds its file.
    QTemporaryDir dir;
    QString file;
    ado::ConnectionPtr con;
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
    forms::ExtenderPtr tableSite;
    QMap<QString, std::shared_ptr<chk>> boxes;
};

// No test code calls Register here, so this shows that loading the table is enough to bind the
// boxes.
TEST_F(BoundChk, RegistersWithItsColumnAndFollowsTheRecord) {
    open();
    const auto &maybe = boxes[QStringLiteral("Maybe")];
    ASSERT_TRUE(maybe->Registered());
    EXPECT_EQ(maybe->BoundColumn(), column("Maybe")->Index());
    EXPECT_TRUE(maybe->NullAllowed());
    EXPECT_FALSE(boxes[QStringLiteral("Done")]->NullAllowed()) << "declared NOT NULL";
    // A column that refuses nulls has False as its null value, so a missing value shows as
    // unchecked and not as grayed.
    EXPECT_EQ(boxes[QStringLiteral("Done")]->NullValue(), Variant(false));
    EXPECT_EQ(maybe->TrueValue(), Variant(true));

    const struct {
        int id;
        int state;
        Variant value;
    } rows[] = {{1, 0, Variant(false)}, {2, 2, Variant(vb::Null)}, {3, 1, Variant(true)}};
    for (const auto &row : rows) {
        gotoRecord(row.id);
        EXPECT_EQ(stateOf(*maybe), row.state) << "record " << row.id;
        EXPECT_EQ(maybe->Value(), row.value) << "record " << row.id;
    }
    EXPECT_FALSE(table->Dirty()) << "pushing values in marks nothing";
}

struct CycleCase {
    const char *name;
    const char *field;
    int id;                      // the record clicked on
    std::vector<Variant> values; // the value after each click
};

void PrintTo(const CycleCase &c, std::ostream *os) {
    *os << c.name;
}

// Takes the parameter through WithParamInterface because BoundChk already derives from
// ::testing::Test, and TestWithParam would bring in that base a second time.
class ClickCycle : public BoundChk, public ::testing::WithParamInterface<CycleCase> {};

// After each click the control and its column must agree at once, before any save. The file is
// checked only after the save, against the last value of the list, so the list must not be empty.
TEST_P(ClickCycle, ClicksStepThroughTheStatesMarkTheColumnAndTheSaveReachesTheFile) {
    const CycleCase &c = GetParam();
    open();
    gotoRecord(c.id);
    const QString field = QString::fromLatin1(c.field);
    int clicks = 0;
    boxes[field]->Click.connect([&] { ++clicks; });
    int n = 0;
    for (const Variant &expected : c.values) {
        ++n;
        click(field);
        EXPECT_EQ(boxes[field]->Value(), expected) << "click " << n;
        EXPECT_EQ(column(c.field)->Value(), expected) << "click " << n;
    }
    EXPECT_EQ(clicks, n) << "one Click a click";
    EXPECT_TRUE(testsupport::saveRecord(*table));
    EXPECT_EQ(stored(c.id, c.field), c.values.back());
}

// The nullable cycle is True, Null, False and back to True. Record 3 starts at True, so its first
// click gives Null; record 2 starts at Null, so its click gives False. Done cannot be null and
// just alternates, starting from False in record 1.
INSTANTIATE_TEST_SUITE_P(
    Chk, ClickCycle,
    ::testing::Values(
        CycleCase{"NullableRunsThroughGrayed",
                  "Maybe",
                  3,
                  {Variant(vb::Null), Variant(false), Variant(true), Variant(vb::Null)}},
        CycleCase{"NotNullToggles", "Done", 1, {Variant(true), Variant(false), Variant(true)}},
        CycleCase{"NullableFromNull", "Maybe", 2, {Variant(false)}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BoundChk, AReadOnlyColumnDisablesTheBox) {
    open();
    // The box was registered during open(), so it takes in the read-only setting only through the
    // Register call below.
    column("Done")->setReadOnly(true);
    const auto &done = boxes[QStringLiteral("Done")];
    com::ObjectPtr self = table;
    // Register reports the column through this reference. Starting at -1, which is no column's
    // index, shows whether it was written.
    std::int16_t index = -1;
    done->Register(self, index);
    EXPECT_EQ(index, column("Done")->Index());
    EXPECT_FALSE(done->Enabled());
    EXPECT_FALSE(done->ExtenderObject()->TabStop());
    // The click must neither change the box nor mark the record as edited.
    click(QStringLiteral("Done"));
    EXPECT_EQ(stateOf(*done), 0);
    EXPECT_FALSE(table->Dirty());
}

TEST_F(BoundChk, ABooleanFormatGivesTheValuesAndWhetherNullsAreAllowed) {
    open();
    // Maybe allows nulls in the database, yet the format decides: a null value equal to the false
    // value "N" leaves nothing to tell the two apart, so null is not offered. A distinct "?" keeps
    // it as a third state.
    const struct {
        const char *name;
        Variant nullValue;
        bool nullAllowed;
    } cases[] = {{"NullLikeFalse", Variant("N"), false}, {"OwnNull", Variant("?"), true}};
    for (const auto &c : cases) {
        auto format = std::make_shared<com::StdDataFormat>();
        format->setType(com::StdDataFormat::fmtBoolean);
        format->setTrueValue(Variant("Y"));
        format->setFalseValue(Variant("N"));
        format->setNullValue(c.nullValue);
        column("Maybe")->setDataFormat(format);
        const auto &maybe = boxes[QStringLiteral("Maybe")];
        com::ObjectPtr self = table;
        std::int16_t index = -1;
        maybe->Register(self, index);
        EXPECT_EQ(maybe->NullAllowed(), c.nullAllowed) << c.name;
        // The column shows the format's values as True, False and Null.
        EXPECT_EQ(maybe->FalseValue(), Variant(false)) << c.name;
        EXPECT_EQ(maybe->TrueValue(), Variant(true)) << c.name;
        EXPECT_EQ(maybe->NullValue(), c.nullAllowed ? Variant(vb::Null) : Variant(false)) << c.name;
    }
}

// The format stands between the text field and the box: the box works with True and False while
// the file holds "Y" and "N". The control is sited before open() like the fixture's own boxes, and
// registered again once the format is set.
TEST_F(BoundChk, AFieldUnderABooleanFormatShowsAndTakesTheFormatsValues) {
    auto flag = forms::makeControl<chk>();
    forms::ExtenderPtr e = form->Controls().Site(flag, QStringLiteral("chkFlag"));
    e->setDataMember(QStringLiteral("dvw1"));
    e->setDataField(QStringLiteral("Flag"));
    e->Move(300, 6000, 3000, 360);
    e->setVisible(true);
    boxes[QStringLiteral("Flag")] = flag;
    open();
    auto format = std::make_shared<com::StdDataFormat>();
    format->setType(com::StdDataFormat::fmtBoolean);
    format->setTrueValue(Variant("Y"));
    format->setFalseValue(Variant("N"));
    format->setNullValue(Variant("N"));
    column("Flag")->setDataFormat(format);
    com::ObjectPtr self = table;
    std::int16_t index = -1;
    flag->Register(self, index);
    gotoRecord(2);
    EXPECT_EQ(stateOf(*flag), 1) << "'Y' shows checked";
    gotoRecord(1);
    EXPECT_EQ(stateOf(*flag), 0) << "'N' shows unchecked";
    // Record 1 holds 'N', so one click gives True in the box, which the format turns back into "Y"
    // on saving.
    click(QStringLiteral("Flag"));
    EXPECT_EQ(stateOf(*flag), 1);
    EXPECT_TRUE(testsupport::saveRecord(*table));
    EXPECT_EQ(stored(1, "Flag"), Variant("Y")) << "the format's own true value reaches the file";
}

// Register raises no error when it finds no column or gets no table. It leaves the index as
// passed, and the earlier registration from open() is dropped.
TEST_F(BoundChk, AnUnknownFieldLeavesTheColumnAsPassed) {
    open();
    const auto &done = boxes[QStringLiteral("Done")];
    done->ExtenderObject()->setDataField(QStringLiteral("NoSuchField"));
    com::ObjectPtr self = table;
    std::int16_t index = -1;
    EXPECT_EQ(errorOf([&] { done->Register(self, index); }), 0);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(done->Registered());
    com::ObjectPtr nothing;
    EXPECT_EQ(errorOf([&] { done->Register(nothing, index); }), 0);
    EXPECT_EQ(index, -1);
}

TEST_F(BoundChk, TheFocusMakesTheColumnActiveAndShowsTheMark) {
    open();
    auto markOf = [&](const char *field) {
        return boxes[QString::fromLatin1(field)]->findChild<QWidget *>(QStringLiteral("shpMark"));
    };
    boxOf(*boxes[QStringLiteral("Maybe")])->setFocus();
    // Lets queued focus events run before the active column and the mark are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(table->ActiveColumn(), column("Maybe"));
    EXPECT_TRUE(markOf("Maybe")->isVisible());

    // Moving on to a second box shows that the mark leaves the first one and is not just switched
    // on at each focus.
    boxOf(*boxes[QStringLiteral("Done")])->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(table->ActiveColumn(), column("Done"));
    EXPECT_FALSE(markOf("Maybe")->isVisible());
    EXPECT_TRUE(markOf("Done")->isVisible());
}

TEST_F(BoundChk, InTheDesignerTheLabelShowsTheBindingAgainWhenTheNameChanges) {
    open();
    const auto &done = boxes[QStringLiteral("Done")];
    auto *label = done->findChild<QLabel *>(QStringLiteral("lbl1"));
    const QColor yellow(255, 255, 0);
    // Clears the yellow left by the registration in open(), so that a later yellow can only come
    // from the name change.
    done->MarkConnected(false);
    form->notifyAmbientChanged(QStringLiteral("DisplayName"));
    EXPECT_NE(label->palette().color(QPalette::Window), yellow) << "nothing happens at run time";

    // With user mode off the form acts as a designer, and the same notification now makes the
    // control register again and colour its label.
    form->setUserMode(false);
    form->notifyAmbientChanged(QStringLiteral("DisplayName"));
    EXPECT_TRUE(done->Registered());
    EXPECT_EQ(label->palette().color(QPalette::Window), yellow);
    EXPECT_EQ(done->DesignDvw(), table);

    // A DataMember naming no control on the form finds no table.
    done->ExtenderObject()->setDataMember(QStringLiteral("dvw9"));
    EXPECT_FALSE(done->DesignDvw());
    done->ReRegister();
    EXPECT_FALSE(done->Registered());
}

TEST_F(BoundChk, KeyAndMouseEventsOfTheBoxArePassedOnByReference) {
    forms::setLogicalDpiOverride(72, 72); // 20 twips a pixel
    open();
    const auto &done = boxes[QStringLiteral("Done")];
    QCheckBox *box = boxOf(*done);
    std::vector<std::int16_t> downs;
    bool holdSpace = true;
    // The handler gets the key code by reference, and what it leaves there decides whether the box
    // sees the key. 32 is the space bar, which toggles a check box.
    done->KeyDown.connect([&](std::int16_t &keyCode, std::int16_t &shift) {
        downs.push_back(keyCode);
        EXPECT_EQ(shift, 0);
        if (holdSpace && keyCode == 32)
            keyCode = 0;
    });
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(downs, std::vector<std::int16_t>{32});
    EXPECT_EQ(stateOf(*done), 0) << "a KeyCode set to 0 keeps the key from the box";
    holdSpace = false;
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(stateOf(*done), 1);

    std::vector<float> at;
    done->MouseDown.connect([&](std::int16_t &button, std::int16_t &, float &x, float &y) {
        EXPECT_EQ(button, 1);
        at = {x, y};
    });
    // The point is 3 by 4 pixels, so at 20 twips a pixel the event carries 60 and 80.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(3, 4));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_EQ(at, (std::vector<float>{60, 80})) << "twips from the box's corner";
    forms::setLogicalDpiOverride(0, 0);
}

TEST_F(BoundChk, TheFormViewMakesACheckBoxForABooleanColumn) {
    open();
    gotoRecord(2);
    table->setView(FormView);
    // The form view names a control it makes after the table's site, then "_Auto_" and the
    // column's index.
    const QString name =
        QStringLiteral("dvw1_Auto_") + QString::number(column("Archived")->Index());
    forms::ExtenderPtr made = form->Controls().find(name);
    ASSERT_TRUE(made);
    auto control = com::query<chk>(made->object());
    ASSERT_TRUE(control);
    EXPECT_EQ(control->Caption(), QStringLiteral("Archived"));
    EXPECT_TRUE(control->Registered());
    EXPECT_EQ(column("Archived")->BoundControl().get(),
              static_cast<RokInterface::IRokControl *>(control.get()));
    EXPECT_EQ(stateOf(*control), 1);
    EXPECT_TRUE(boxOf(*control)->isVisible());

    // Archived is 1 in record 2, so the first click goes from True to Null as in the nullable
    // cycle.
    QTest::mouseClick(boxOf(*control), Qt::LeftButton);
    EXPECT_EQ(column("Archived")->Value(), Variant(vb::Null)) << "the field allows nulls";
}

TEST_F(BoundChk, LateBoundCallsReachTheControlThroughItsSite) {
    open();
    forms::ExtenderPtr site = boxes[QStringLiteral("Done")]->ExtenderObject();
    // The call goes to the site, by name, and must end up at the control behind it.
    com::callByName(site, u"Caption", com::InvokePropertyPut, {Variant("Finished")});
    EXPECT_EQ(boxes[QStringLiteral("Done")]->Caption(), QStringLiteral("Finished"));
    com::Arguments value{Variant(true)};
    // DispIdValue addresses the default property, which for this control is Value; True therefore
    // checks the box.
    com::invoke(site->object(), com::DispIdValue, com::InvokePropertyPut, value);
    EXPECT_EQ(stateOf(*boxes[QStringLiteral("Done")]), 1);
    EXPECT_NE(vb::CLng(com::callByName(site, u"hWnd", com::InvokePropertyGet)), 0);
    // An error raised in a setter has to come through a late-bound call with the same number as
    // through a direct one.
    EXPECT_EQ(errorOf([&] {
                  com::callByName(site, u"LabelAlign", com::InvokePropertyPut,
                                  {Variant(std::int32_t(2))});
              }),
              380);
}

} // namespace
