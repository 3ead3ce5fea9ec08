/*
 * Drives the txt field control through a real Qt window and checks what a host form can observe of
 * it: stored properties, layout, the reading and showing of values, choice lists, the date picker,
 * keys and validation. The fixture sites a control on a form and leaves the focus elsewhere,
 * because several behaviours depend on whether the field has the focus. Parameterized suites hold
 * the tables of formats and expected results. The later fixture binds two controls to a data table
 * over a temporary SQLite file, so that an edit can be followed from the typed key through the
 * column to the stored row. Focus changes are followed by processEvents before their effects are
 * checked.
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
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/format.h"
#include "platform/vb/regional.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/opt.h"
#include "rok2/fields/txt.h"
#include "rok2/fields/txtedit.h"
#include "rok2/fields/txtpicture.h"
#include "rok2/foundation/dtp.h"
#include "rok2/foundation/frmabout.h"
#include "rok2/foundation/outsidehelpers.h"
#include "tests/support/errorof.h"
#include "tests/support/savedrecord.h"
#include "tests/support/tablefixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// Every test runs with the helper servers of this build and 20 twips a
// pixel, so that layouts fall on whole pixels.
class TxtTest : public ::testing::Test {
protected:
    // The expected values lean on these settings. An inch is 1440 twips, so 72 dpi gives 1440 / 72
    // = 20 twips a pixel, and the US locale gives the dollar sign, the month-first dates and the
    // AM/PM marks in the tables below.
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        forms::setLogicalDpiOverride(72, 72);
        vb::setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The overrides are set through free functions and do not belong to the fixture object, so
    // they are put back here to keep them from reaching whatever runs next in the same process.
    void TearDown() override {
        forms::setLogicalDpiOverride(0, 0);
        vb::resetLocale();
    }

    // A control sited on a shown form.
    std::shared_ptr<txt> sited(const QString &name = QStringLiteral("txtA"), double width = 3000) {
        // The control is returned, while its extender goes into the site member. A second call
        // therefore replaces site, and a test that needs two controls at once must site the other
        // one itself. The focus is moved to the outside line edit at the end, so a test starts
        // with the control unfocused and has to give it the focus on purpose.
        auto control = forms::makeControl<txt>();
        site = form->Controls().Site(control, name);
        site->Move(600, 600, width, 360);
        site->setVisible(true);
        window.resize(600, 400);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        outside.setFocus();
        QCoreApplication::processEvents();
        return control;
    }
    // The inner line edit is looked up by its object name. findChild answers null when the control
    // has no such child, so the name must stay in step with the one the control gives its editor.
    static QLineEdit *lineOf(const txt &control) {
        return control.findChild<QLineEdit *>(QStringLiteral("Text1"));
    }
    // Each call makes a fresh format object, so one test case can't alter the format of another.
    static std::shared_ptr<com::StdDataFormat> customFormat(const QString &text) {
        auto format = std::make_shared<com::StdDataFormat>();
        format->setType(com::StdDataFormat::fmtCustom);
        format->setFormat(text);
        return format;
    }

    // The order of these members matters. The form takes the address of window, and outside is a
    // child widget of it. Members are destroyed in reverse order, so outside leaves its parent
    // before window goes; the other way round, window would try to delete a widget that is a plain
    // member.
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    forms::ExtenderPtr site;
    // Somewhere else for the focus to be.
    QLineEdit outside{&window};
};

// ---- Stored properties ----

TEST_F(TxtTest, ANewControlStoresNothingAndReadsBackTheSame) {
    // An empty bag shows that WriteProperties leaves out whatever still has its default value. The
    // getters then pin those defaults, which forms saved without the keys depend on: changing one
    // would change how such forms load. VarType 8 is the String type.
    auto control = sited();
    control->InitProperties();
    forms::PropertyBag bag;
    control->WriteProperties(bag);
    EXPECT_EQ(bag.names(), QStringList());
    EXPECT_EQ(control->Caption(), QStringLiteral("Caption"));
    EXPECT_EQ(control->LabelWidth(), 1000);
    EXPECT_EQ(control->LabelAlign(), txt::AlignLeft);
    EXPECT_EQ(control->VarType(), 8);
    EXPECT_TRUE(control->NullAllowed());
}

// Each value set here has to differ from the control's default, since defaults are not written and
// the key check would then fail. A new stored property belongs in three places: the setters, the
// key list and the checks on the copy.
TEST_F(TxtTest, EverySettingRoundTripsThroughTheBag) {
    auto control = sited();
    control->setMultiLine(true);
    control->setAlignment(1);
    control->setBorderStyle(0);
    control->setAppearance(0);
    control->setStandardSize(false);
    control->setVarType(3);
    control->setBackColor(0xFF);
    control->setForeColor(0xFF00);
    control->setEnabled(false);
    control->setBackStyle(0);
    control->setLocked(true);
    control->setPasswordChar(QStringLiteral("*"));
    control->setUseMnemonic(false);
    // The default caption is the word "Caption", so an empty one must be written as a key of its
    // own. If it were left out as empty, the copy would load the default text instead.
    control->setCaption(QString());
    control->setLabelWidth(1500);
    control->setText(QStringLiteral("42"));
    control->setWhatsThisHelpID(7);
    control->setLabelAlign(txt::AlignTop);
    control->setNullAllowed(false);
    forms::PropertyBag bag;
    control->WriteProperties(bag);
    for (const char *key :
         {"MultiLine", "Alignment", "BorderStyle", "Appearance", "Standard", "VarType", "BackColor",
          "ForeColor", "Enabled", "BackStyle", "Locked", "PasswordChar", "UseMnemonic", "Caption",
          "LabelWidth", "Text", "WhatsThisHelpID", "LabelAlign", "NullAllowed"})
        EXPECT_TRUE(bag.names().contains(QString::fromLatin1(key))) << key;

    // The copy is a second control on the same form under another name. It gets its settings from
    // the bag alone, so a property that is written but not read back shows up as a default value
    // here.
    auto copy = forms::makeControl<txt>();
    form->Controls().Site(copy, QStringLiteral("txtB"));
    copy->ReadProperties(bag);
    EXPECT_TRUE(copy->MultiLine());
    EXPECT_EQ(copy->Alignment(), 1);
    EXPECT_EQ(copy->BorderStyle(), 0);
    EXPECT_EQ(copy->Appearance(), 0);
    EXPECT_FALSE(copy->StandardSize());
    EXPECT_EQ(copy->VarType(), 3);
    EXPECT_EQ(copy->BackColor(), 0xFF);
    EXPECT_EQ(copy->ForeColor(), 0xFF00);
    EXPECT_FALSE(copy->Enabled());
    EXPECT_EQ(copy->BackStyle(), 0);
    EXPECT_TRUE(copy->Locked());
    EXPECT_EQ(copy->PasswordChar(), QStringLiteral("*"));
    EXPECT_FALSE(copy->UseMnemonic());
    EXPECT_EQ(copy->Caption(), QString()) << "an empty caption stays empty";
    EXPECT_EQ(copy->LabelWidth(), 1500);
    EXPECT_EQ(copy->Text(), QStringLiteral("42"));
    EXPECT_EQ(copy->Value(), Variant(std::int32_t(42))) << "the stored text is read as a Long";
    EXPECT_EQ(copy->WhatsThisHelpID(), 7);
    EXPECT_EQ(copy->LabelAlign(), txt::AlignTop);
    EXPECT_FALSE(copy->NullAllowed());
}

// The alignment is first moved away from its default, so that the last check can tell "left as it
// was" from "set back to the default". The refused values 0, 2 and 4 lie around 1 and 3, the two
// values the layout cases use.
TEST_F(TxtTest, LabelAlignOutsideItsValuesRaises380AndChangesNothing) {
    auto control = sited();
    control->setLabelAlign(txt::AlignTop);
    for (std::int32_t align : {0, 2, 4})
        EXPECT_EQ(errorOf([&] { control->setLabelAlign(align); }), 380) << align;
    EXPECT_EQ(control->LabelAlign(), txt::AlignTop);
}

// The type of the argument counts, not just its number: 3 as a Long gives Empty, 3 as an Integer
// gives a Boolean. With 200 wide letters in a control of 3000 / 20 = 150 pixels the answer turns
// from False to True, and with the date type it is False again although the text was never
// replaced by the test.
TEST_F(TxtTest, AuxAnswersOnlyAnIntegerCode) {
    auto control = sited();
    EXPECT_TRUE(control->Aux(Variant(std::int32_t(3))).isEmpty()) << "a Long is no code";
    EXPECT_EQ(control->Aux(Variant(std::int16_t(3))), Variant(false));
    control->setText(QString(200, u'W'));
    EXPECT_EQ(control->Aux(Variant(std::int16_t(3))), Variant(true));
    control->setVarType(7);
    EXPECT_EQ(control->Aux(Variant(std::int16_t(3))), Variant(false)) << "never in a date field";
    EXPECT_NE(vb::CLng(control->Aux(Variant(std::int16_t(4)))), 0);
}

// Code 1 hands out an object that is read late bound, by member name. The test ties its title and
// version to those of the about box, so the two can't drift apart.
TEST_F(TxtTest, AuxOneAnswersTheLibrarysApplicationObject) {
    auto control = sited();
    EXPECT_TRUE(control->Aux(Variant(std::int32_t(1))).isEmpty()) << "a Long is no code";
    const Variant app = control->Aux(Variant(std::int16_t(1)));
    ASSERT_TRUE(app.isObject() && !app.isNothing());
    EXPECT_EQ(vb::typeName(app), QStringLiteral("App"));
    auto read = [&](const char *name) {
        return com::callByName(app.object(), QString::fromLatin1(name), com::InvokePropertyGet);
    };
    // The same title and version the library's about box shows.
    EXPECT_EQ(vb::CStr(read("Title")), rok2::frmAbout::AppTitle());
    const QString version = QStringLiteral("Version %1.%2.%3")
                                .arg(vb::CLng(read("Major")))
                                .arg(vb::CLng(read("Minor")))
                                .arg(vb::CLng(read("Revision")));
    EXPECT_EQ(version, rok2::frmAbout::VersionText());
    EXPECT_EQ(read("Major").varType(), vb::vbInteger);
    // Canonical paths have links and relative parts resolved, so two spellings of the same folder
    // compare equal.
    EXPECT_EQ(QFileInfo(vb::CStr(read("Path"))).canonicalFilePath(),
              QFileInfo(QStringLiteral(SERVER_FOLDER)).canonicalFilePath());
    EXPECT_FALSE(vb::CStr(read("EXEName")).isEmpty());
    // Error 438 is Visual Basic's "Object doesn't support this property or method": the object has
    // a Title to read, but a late bound put finds nothing to call.
    EXPECT_EQ(errorOf([&] {
                  com::callByName(app.object(), QStringLiteral("Title"), com::InvokePropertyPut,
                                  {Variant(QStringLiteral("x"))});
              }),
              438)
        << "read-only";
    EXPECT_EQ(control->Aux(Variant(std::int16_t(1))).object(), app.object()) << "one object";
}

// The window gets its red palette before the control is sited. With BackStyle 0 both the control
// and its label must take that colour, and going back to 1 must give the label a background of its
// own again.
TEST_F(TxtTest, ATransparentBackLetsTheFormsColourShowThrough) {
    QPalette red = window.palette();
    red.setColor(QPalette::Window, Qt::red);
    window.setPalette(red);
    auto control = sited();
    control->setBackStyle(0);
    EXPECT_EQ(control->label()->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(control->palette().color(QPalette::Window), QColor(Qt::red));
    control->setBackStyle(1);
    EXPECT_NE(control->label()->palette().color(QPalette::Window), QColor(Qt::red));
}

// The first calls go to the extender, which has to pass on names such as Caption and Text to the
// control it holds. The default member is invoked on the control object itself, by its dispatch
// id, and ends up as the text. The last call shows that an error raised in a setter keeps its
// number on the way through late binding.
TEST_F(TxtTest, LateBoundCallsReachTheControlThroughItsSite) {
    auto control = sited();
    com::callByName(site, u"Caption", com::InvokePropertyPut, {Variant("Name")});
    EXPECT_EQ(control->Caption(), QStringLiteral("Name"));
    com::Arguments value{Variant("abc")};
    com::invoke(site->object(), com::DispIdValue, com::InvokePropertyPut, value);
    EXPECT_EQ(control->Text(), QStringLiteral("abc"));
    EXPECT_EQ(com::callByName(site, u"Text", com::InvokePropertyGet), Variant("abc"));
    EXPECT_EQ(com::callByName(site, u"CanZoom", com::InvokePropertyGet), Variant(true));
    EXPECT_EQ(errorOf([&] {
                  com::callByName(site, u"LabelAlign", com::InvokePropertyPut,
                                  {Variant(std::int32_t(2))});
              }),
              380);
}

// ---- Layout ----

struct LayoutCase {
    // The name becomes the suffix of the test's name through the lambda at the end of the suite,
    // so it has to be unique within the table and made of letters and digits only, as GoogleTest
    // demands.
    const char *name;
    std::int32_t align;
    // The width asked for. It can differ from labelWidthAfter, as when the label would not fit
    // into the control.
    std::int32_t labelWidth;
    double height; // of the control after the layout
    QRect edit;    // twips: left, top, width, height
    bool labelShown;
    std::int32_t labelWidthAfter;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure, where it would otherwise dump the bytes of the struct.
void PrintTo(const LayoutCase &c, std::ostream *os) {
    *os << c.name;
}

class TxtLayout : public TxtTest, public ::testing::WithParamInterface<LayoutCase> {};

// The control starts at 3000 by 360 twips. The edit area's geometry comes in pixels and is turned
// back into twips, which is exact only because the expected numbers are multiples of 20.
TEST_P(TxtLayout, LabelAndEditAreaTakeTheirPlaces) {
    const LayoutCase &c = GetParam();
    auto control = sited();
    control->setLabelAlign(c.align);
    control->setLabelWidth(c.labelWidth);
    const QRect r = control->editBox()->geometry();
    EXPECT_EQ(QRect(int(forms::pixelsToTwipsX(r.x())), int(forms::pixelsToTwipsY(r.y())),
                    int(forms::pixelsToTwipsX(r.width())), int(forms::pixelsToTwipsY(r.height()))),
              c.edit);
    EXPECT_EQ(site->Height(), c.height);
    EXPECT_EQ(control->label()->isVisible(), c.labelShown);
    EXPECT_EQ(control->LabelWidth(), c.labelWidthAfter);
}

// With the label at the left, the edit area starts at 1000 + 40 = 1040 and keeps 3000 - 1040 =
// 1960. With the label above, the height is 200 for the label plus 320 for the edit area, 520 in
// all, and without a label just the 320. A label of 4000 can't fit into 3000, so the former 1000
// stays in force.
INSTANTIATE_TEST_SUITE_P(
    Txt, TxtLayout,
    ::testing::Values(LayoutCase{"LabelLeft", 3, 1000, 360, QRect(1040, 0, 1960, 320), true, 1000},
                      LayoutCase{"LabelAbove", 1, 1000, 520, QRect(0, 200, 3000, 320), true, 1000},
                      LayoutCase{"NoLabelLeft", 3, 0, 360, QRect(0, 0, 3000, 320), false, 0},
                      LayoutCase{"NoLabelAbove", 1, 0, 320, QRect(0, 0, 3000, 320), false, 0},
                      LayoutCase{"LabelTooWide", 3, 4000, 360, QRect(1040, 0, 1960, 320), true,
                                 1000}),
    [](const auto &info) { return std::string(info.param.name); });

// The left edge goes from 600 to 300 while the width grows from 3000 to 3300, so the right edge
// stays at 3600. The 300 twips gained go to the label, 1000 + 300 = 1300, and the edit area still
// begins at 300 + 1340 = 1640, as it did at 600 + 1040.
TEST_F(TxtTest, DraggingTheLeftEdgeWidensTheLabelAndKeepsTheEditArea) {
    auto control = sited();
    const QPoint before = control->editBox()->mapTo(&window, QPoint(0, 0));
    site->Move(300, 600, 3300);
    EXPECT_EQ(control->LabelWidth(), 1300);
    EXPECT_EQ(control->editBox()->mapTo(&window, QPoint(0, 0)), before);
    // Here the left edge moves but the width stays at 3300, which is a move and not a resize. The
    // label may grow only when both change together.
    site->Move(600, 600, 3300);
    EXPECT_EQ(control->LabelWidth(), 1300) << "moving the whole control changes nothing";
}

// QRect::right() is left + width - 1, hence the - 1 in the check that the button ends flush with
// the control. Going back to the text type must take the button away altogether: dropButton() then
// answers null, not a hidden widget.
TEST_F(TxtTest, ADateFieldShowsItsDropButtonBesideTheEditArea) {
    auto control = sited();
    control->setVarType(7);
    ASSERT_TRUE(control->dropButton());
    EXPECT_TRUE(control->dropButton()->isVisible());
    EXPECT_EQ(control->dropButton()->geometry().right(), control->width() - 1);
    EXPECT_LE(control->editBox()->geometry().right(), control->dropButton()->geometry().left());
    control->setVarType(8);
    EXPECT_FALSE(control->dropButton());
}

// ---- Value, text and display format ----

struct ParseCase {
    // One row of text typed into a field of a given type. A row either expects a value with error
    // 0 or expects an error number, in which case the value is not looked at.
    const char *name;
    std::int32_t varType;
    QString format; // custom format text; empty for general
    bool nullAllowed;
    QString typed;
    Variant value; // expected when error is 0
    std::int32_t error;
};

void PrintTo(const ParseCase &c, std::ostream *os) {
    *os << c.name;
}

class TxtParse : public TxtTest, public ::testing::WithParamInterface<ParseCase> {};

// setText itself takes the unreadable text without complaint; it is the reading of Value that
// converts it and may raise. That is why only the read is wrapped in errorOf, which answers 0 when
// nothing is raised.
TEST_P(TxtParse, TypedTextIsReadByTheDisplayFormat) {
    const ParseCase &c = GetParam();
    auto control = sited();
    if (!c.format.isEmpty())
        site->setDataFormat(customFormat(c.format));
    control->setVarType(c.varType);
    control->setNullAllowed(c.nullAllowed);
    control->setText(c.typed);
    Variant value;
    QString description;
    EXPECT_EQ(errorOf([&] { value = control->Value(); }, &description), c.error)
        << description.toStdString();
    // After a raise the local value is still Empty, so comparing it would say nothing.
    if (c.error == 0) {
        EXPECT_EQ(value, c.value);
    }
    // The message for unreadable input has to quote what was typed and carry the character 0xBB, a
    // right-pointing double angle quote.
    if (c.error == 4) {
        EXPECT_TRUE(description.contains(QLatin1String("Input: "))) << description.toStdString();
        EXPECT_TRUE(description.contains(QChar(0xBB))) << description.toStdString();
    }
}

// The two rows with "abc" in a Double field differ only in nullAllowed: with it the value is Null,
// without it error 4 is raised. Dates are day counts from 30 December 1899, so 31.12.2020 is day
// 44196. "31.xx.2020" fails at the month, and as Null isn't allowed there it must raise as well.
INSTANTIATE_TEST_SUITE_P(
    Txt, TxtParse,
    ::testing::Values(
        ParseCase{"Text", 8, {}, true, QStringLiteral("abc"), Variant("abc"), 0},
        ParseCase{"Long", 3, {}, true, QStringLiteral("123"), Variant(std::int32_t(123)), 0},
        ParseCase{
            "UnreadableNumberIsNull", 5, {}, true, QStringLiteral("abc"), Variant(vb::Null), 0},
        ParseCase{"UnreadableNumberRaises", 5, {}, false, QStringLiteral("abc"), {}, 4},
        ParseCase{"DoubleByPattern", 5, QStringLiteral("0.00"), false, QStringLiteral("12.50"),
                  Variant(12.5), 0},
        ParseCase{"Currency",
                  6,
                  {},
                  false,
                  QStringLiteral("$1,234.50"),
                  Variant(vb::Currency::fromDouble(1234.5)),
                  0},
        ParseCase{"DateByPattern", 7, QStringLiteral("dd.mm.yyyy"), false,
                  QStringLiteral("31.12.2020"), Variant(vb::Date{44196}), 0},
        ParseCase{"ImpossibleDate",
                  7,
                  QStringLiteral("dd.mm.yyyy"),
                  false,
                  QStringLiteral("31.xx.2020"),
                  {},
                  4}),
    [](const auto &info) { return std::string(info.param.name); });

struct ShowCase {
    // The reverse of ParseCase: a value goes in and the text it is shown as comes out. An empty
    // format again stands for the general one.
    const char *name;
    std::int32_t varType;
    QString format;
    Variant value;
    QString shown;
};

void PrintTo(const ShowCase &c, std::ostream *os) {
    *os << c.name;
}

class TxtShow : public TxtTest, public ::testing::WithParamInterface<ShowCase> {};

// The format and the type are in place before the value is given, so the text is made by the final
// settings and not by a later conversion.
TEST_P(TxtShow, AValueIsShownByTheDisplayFormat) {
    const ShowCase &c = GetParam();
    auto control = sited();
    if (!c.format.isEmpty())
        site->setDataFormat(customFormat(c.format));
    control->setVarType(c.varType);
    control->LetValue(c.value);
    EXPECT_EQ(control->Text(), c.shown);
}

// The fraction of a date is the time of day, so 44196.5 is noon on 31 December 2020. The general
// date and the currency text follow the US locale set by the fixture. Null has no text of its own
// and shows as an empty string.
INSTANTIATE_TEST_SUITE_P(Txt, TxtShow,
                         ::testing::Values(ShowCase{"GeneralDate",
                                                    7,
                                                    {},
                                                    Variant(vb::Date{44196.5}),
                                                    QStringLiteral("12/31/2020 12:00:00 PM")},
                                           ShowCase{"Currency",
                                                    6,
                                                    {},
                                                    Variant(vb::Currency::fromDouble(1234.5)),
                                                    QStringLiteral("$1,234.50")},
                                           ShowCase{"CustomNumber", 5, QStringLiteral("0.00"),
                                                    Variant(2.0), QStringLiteral("2.00")},
                                           ShowCase{
                                               "NullIsEmpty", 3, {}, Variant(vb::Null), QString()}),
                         [](const auto &info) { return std::string(info.param.name); });

// LetValue and setValue differ here. LetValue acts as an edit and refuses Null with error 13, Type
// mismatch, leaving both value and text at 5. setValue loads the value and makes it the entry
// value, so Null gets in even though it is not allowed, and after that LetValue may give Null too
// because the field came in that way.
TEST_F(TxtTest, NullIsRefusedWithoutNullAllowedUnlessTheFieldCameInNull) {
    auto control = sited();
    control->setVarType(3);
    control->setNullAllowed(false);
    control->LetValue(Variant(std::int32_t(5)));
    EXPECT_EQ(errorOf([&] { control->LetValue(vb::Null); }), 13);
    EXPECT_EQ(control->Value(), Variant(std::int32_t(5)));
    EXPECT_EQ(control->Text(), QStringLiteral("5"));
    control->setValue(vb::Null); // loaded Null: the entry value
    EXPECT_EQ(errorOf([&] { control->LetValue(vb::Null); }), 0);
    EXPECT_TRUE(control->Value().isNull());
}

// An empty text can mean Empty, Null or "", and the value held before decides. A field that was
// Empty or Null goes back to just that; one that held "x" becomes Null if Null is allowed and ""
// if not.
TEST_F(TxtTest, AnEmptiedFieldReadsByWhatItHeldBefore) {
    const struct {
        const char *name;
        Variant before;
        bool nullAllowed;
        Variant after;
    } cases[] = {{"WasEmpty", Variant(), true, Variant()},
                 {"WasNull", Variant(vb::Null), true, Variant(vb::Null)},
                 {"HeldAValue", Variant("x"), true, Variant(vb::Null)},
                 {"HeldAValueNoNulls", Variant("x"), false, Variant("")}};
    // These controls don't come from sited(), so they are made visible and refreshed by hand. The
    // value "y" goes in first, so that giving the "before" value is a real change. The Null rule
    // is set only after that, as it concerns the emptying and not the loading.
    for (const auto &c : cases) {
        auto control = forms::makeControl<txt>();
        form->Controls().Site(control, QString::fromLatin1(c.name))->setVisible(true);
        control->Refresh();
        control->LetValue(Variant("y"));
        control->LetValue(c.before);
        control->setNullAllowed(c.nullAllowed);
        control->setText(QString());
        EXPECT_EQ(control->Value(), c.after) << c.name;
    }
}

// A value that can be converted is carried over, "12" to 12.0. One that can't, such as "x", is
// dropped to Empty and raises nothing, unlike unreadable typed text, which reads as Null or raises
// an error.
TEST_F(TxtTest, ChangingTheValueTypeConvertsTheValue) {
    auto control = sited();
    control->LetValue(Variant("12"));
    control->setVarType(5);
    EXPECT_EQ(control->Value(), Variant(12.0));
    control->setVarType(8);
    control->LetValue(Variant("x"));
    control->setVarType(5);
    EXPECT_TRUE(control->Value().isEmpty());
}

// The count goes 0, 1, 1, 1, 2. A value given without the focus is silent, one given with the
// focus counts, an equal one does not, and typed letters wait until the focus leaves. The focus
// changes need processEvents so that what they post is done before the count is read.
TEST_F(TxtTest, ChangeIsRaisedOnceForACommittedChange) {
    auto control = sited();
    int changes = 0;
    control->Change.connect([&] { ++changes; });
    control->LetValue(Variant("a"));
    EXPECT_EQ(changes, 0) << "no focus, no typed text";
    control->editBox()->editor()->setFocus();
    QCoreApplication::processEvents();
    control->LetValue(Variant("b"));
    EXPECT_EQ(changes, 1);
    control->LetValue(Variant("b"));
    EXPECT_EQ(changes, 1) << "an equal value changes nothing";
    QTest::keyClicks(lineOf(*control), QStringLiteral("zz"));
    EXPECT_EQ(changes, 1) << "typing alone commits nothing";
    outside.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 2) << "leaving the field commits";
}

// A refusal from CanPropertyChange must come before anything is stored. The setter then simply
// returns: no error reaches the caller and the text stays empty.
TEST_F(TxtTest, TextRefusedByTheContainerChangesNothing) {
    struct Refusing : txt {
        bool CanPropertyChange(const QString &name) const override {
            return name != QLatin1String("Text");
        }
    };
    auto control = forms::makeControl<Refusing>();
    form->Controls().Site(control, QStringLiteral("txtR"));
    control->Refresh();
    control->setText(QStringLiteral("abc"));
    EXPECT_EQ(control->Text(), QString());
}

// The text is only a description of the bytes, so the field has to be read-only: typed text could
// not be turned back into them. At most eight bytes are listed here, so 2 bytes show in full,
// while 40 bytes of 'x', hex 78, show eight and an ellipsis.
TEST_F(TxtTest, AByteArrayFieldShowsItsSizeReadOnlyAndRaisesNoChange) {
    auto control = sited();
    control->setVarType(txt::BytesType);
    int changes = 0;
    control->Change.connect([&] { ++changes; });
    const Variant bytes = Variant::fromBytes(QByteArray::fromHex("0100"));
    control->LetValue(bytes);
    EXPECT_EQ(control->Text(), QStringLiteral("(2 bytes: 01 00)"));
    EXPECT_EQ(control->Value(), bytes) << "kept as given";
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(lineOf(*control)->isReadOnly());
    control->Refresh(); // the new kind of field shows at the next layout
    EXPECT_TRUE(control->dropButton());
    control->LetValue(Variant::fromBytes(QByteArray(40, 'x')));
    EXPECT_EQ(control->Text(), QStringLiteral("(40 bytes: 78 78 78 78 78 78 78 78\u2026)"));
}

// ---- Choice lists ----

struct OptionsCase {
    // The vectors texts and values run in parallel: entry i of the list shows texts[i] and stands
    // for values[i], so both must have the same length.
    const char *name;
    QString format;
    std::vector<Variant> texts;
    std::vector<Variant> values;
    bool freeText;
};

void PrintTo(const OptionsCase &c, std::ostream *os) {
    *os << c.name;
}

class TxtOptions : public TxtTest, public ::testing::WithParamInterface<OptionsCase> {};

// After the Refresh the choice list stands in for the text box, and editBox() answers null. Code
// that uses either of them has to ask which one is there first. The count is asserted before the
// loop, so that the indexes used in it exist in the list.
TEST_P(TxtOptions, AnOptionsFormatFillsTheChoiceList) {
    const OptionsCase &c = GetParam();
    auto control = sited();
    site->setDataFormat(customFormat(c.format));
    control->Refresh();
    ASSERT_TRUE(control->optionList());
    EXPECT_EQ(control->EditMode(), txt::EditOptions);
    EXPECT_FALSE(control->editBox()) << "the text box goes";
    opt &list = *control->optionList();
    ASSERT_EQ(std::size_t(list.ListCount()), c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        EXPECT_EQ(list.List(std::int16_t(i)), c.texts[i]) << i;
        EXPECT_EQ(list.ItemData(std::int16_t(i)), c.values[i]) << i;
    }
    EXPECT_EQ(list.FreeEditable(), c.freeText);
}

// Items come in pairs of text and value, and a text without a value is dropped. A comma inside
// quotes does not split and a doubled quote stands for one. Bare numbers become Integers. A single
// text that starts with a semicolon is a list in itself: each part is both text and value, free
// typing is allowed, and what follows the bracket is ignored. Empty brackets still make a list,
// with no entries.
INSTANTIATE_TEST_SUITE_P(
    Txt, TxtOptions,
    ::testing::Values(OptionsCase{"Pairs",
                                  QStringLiteral("Options(\"Yes\",True,\"No\",False)"),
                                  {Variant("Yes"), Variant("No")},
                                  {Variant(true), Variant(false)},
                                  false},
                      OptionsCase{"OddItemIgnored",
                                  QStringLiteral("Options(\"Yes\",True,\"No\")"),
                                  {Variant("Yes")},
                                  {Variant(true)},
                                  false},
                      OptionsCase{"QuotedCommaAndQuotes",
                                  QStringLiteral("Options(\"a, b\",1,\"say \"\"hi\"\"\",2)"),
                                  {Variant("a, b"), Variant("say \"hi\"")},
                                  {Variant(std::int16_t(1)), Variant(std::int16_t(2))},
                                  false},
                      OptionsCase{"FreeList",
                                  QStringLiteral("Options(\";red;green;blue\") ignored"),
                                  {Variant("red"), Variant("green"), Variant("blue")},
                                  {Variant("red"), Variant("green"), Variant("blue")},
                                  true},
                      OptionsCase{"Empty", QStringLiteral("Options()"), {}, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// True is matched against the values of the list, and the text shown is that of the entry found,
// "Nullable". The counter is connected only after this, so it counts the user's choice alone.
TEST_F(TxtTest, TheChoiceListDrivesTheValueAndAPlainFormatBringsTheTextBoxBack) {
    auto control = sited();
    control->setVarType(11);
    site->setDataFormat(customFormat(QStringLiteral("Options(\"-\",False,\"Nullable\",True)")));
    control->Refresh();
    control->LetValue(Variant(true));
    ASSERT_TRUE(control->optionList());
    EXPECT_EQ(control->optionList()->Value(), Variant(true));
    EXPECT_EQ(control->Text(), QStringLiteral("Nullable"));
    int changes = 0;
    control->Change.connect([&] { ++changes; });
    // The user picks "-" in the list the choice list shows at this height.
    ASSERT_EQ(control->optionList()->displayMode(), opt::ComboBox);
    // The combo box gets the focus before the choice is made, since a change counts as the user's
    // only while the field has the focus. Index 0 is "-", which stands for False.
    QComboBox *combo = control->optionList()->comboBox();
    combo->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    combo->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(control->Value(), Variant(false));
    EXPECT_EQ(changes, 1);

    // Without a format the field turns back into a text box. The list object is still there
    // afterwards and is only hidden, so its visibility and not its existence tells which editor is
    // in use.
    site->setDataFormat(nullptr);
    control->Refresh();
    ASSERT_TRUE(control->editBox());
    EXPECT_FALSE(control->optionList()->isVisible());
    EXPECT_EQ(control->EditMode(), txt::EditTextBox);
}

// The format text is the bare word "Options", and the entries come from TrueValue instead, joined
// from an array of rows. In a row, element 0 is left Empty, element 1 is the text and element 2
// the value.
TEST_F(TxtTest, AStoredListComesFromTrueValue) {
    auto control = sited();
    auto format = customFormat(QStringLiteral("Options"));
    // Builds a one-dimensional array with lower bound 0. The count is taken first, because items
    // is empty once it has been moved into the array.
    auto array = [](std::vector<Variant> items) {
        const std::int32_t count = std::int32_t(items.size());
        return Variant(vb::SafeArray{vb::vbVariant, {0}, {count}, std::move(items)});
    };
    Variant rows = array({array({Variant(), Variant("One"), Variant(std::int32_t(1))}),
                          array({Variant(), Variant("Two"), Variant(std::int32_t(2))})});
    format->setTrueValue(rok2::valueUtility().JoinArray(rows));
    site->setDataFormat(format);
    control->Refresh();
    ASSERT_TRUE(control->optionList());
    EXPECT_EQ(control->optionList()->ListCount(), 2);
    EXPECT_EQ(control->optionList()->List(1), Variant("Two"));
    EXPECT_EQ(control->optionList()->ItemData(1), Variant(std::int32_t(2)));
    site->setDataFormat(customFormat(QStringLiteral("options(\"a\",1)")));
    control->Refresh();
    EXPECT_EQ(control->EditMode(), txt::EditTextBox) << "the word is compared with its case";
}

// ---- The date picker ----

struct PictureCase {
    // One display format, with the value it is to show, and what the picker should make of it.
    const char *name;
    QString format;
    Variant value;
    QString picture;
    // True in the rows whose picture shows a time without a date, where a calendar would have
    // nothing to offer.
    bool upDown;
    QString initialFormat;
};

void PrintTo(const PictureCase &c, std::ostream *os) {
    *os << c.name;
}

class TxtPicture : public TxtTest, public ::testing::WithParamInterface<PictureCase> {};

// pickerPicture is a free function, so no control is sited. The fixture is still needed for its
// locale, which the rows with a general format depend on.
TEST_P(TxtPicture, ADisplayFormatBecomesThePickersPicture) {
    const PictureCase &c = GetParam();
    const PickerPicture p = pickerPicture(c.format, c.value);
    EXPECT_EQ(p.picture, c.picture);
    EXPECT_EQ(p.upDown, c.upDown);
    EXPECT_EQ(p.initialFormat, c.initialFormat);
}

// In the display format mm is the month and nn the minutes; the picker writes these as MM and mm.
// Hours become HH, or h with tt when AM/PM is present. A general format goes by the value: 14.5 /
// 24 is 14:30 with no day, so only a time is shown, while 44196.5 has both a day and a time. The
// initial format ends in :00 where the picture shows no seconds, and in ss where it does.
INSTANTIATE_TEST_SUITE_P(
    Txt, TxtPicture,
    ::testing::Values(PictureCase{"DateAndMinutes", QStringLiteral("dd.mm.yyyy hh:nn"), Variant(),
                                  QStringLiteral("dd.MM.yyyy HH:mm"), false,
                                  QStringLiteral("yyyy/mmm/dd hh:nn:00")},
                      PictureCase{"TwelveHours", QStringLiteral("h:nn AM/PM"), Variant(),
                                  QStringLiteral("h:mm tt"), true, QStringLiteral("hh:nn:00")},
                      PictureCase{"Literals", QStringLiteral("yyyy-mm-dd \\a\\t hh:nn"), Variant(),
                                  QStringLiteral("yyyy-MM-dd \\a\\t HH:mm"), false,
                                  QStringLiteral("yyyy/mmm/dd hh:nn:00")},
                      PictureCase{"GeneralTimeOfDay", QString(), Variant(vb::Date{14.5 / 24}),
                                  QStringLiteral("h:mm:ss tt"), true, QStringLiteral("hh:nn:ss")},
                      PictureCase{"GeneralDateAndTime", QStringLiteral("General Date"),
                                  Variant(vb::Date{44196.5}), QStringLiteral("M/d/yyyy h:mm:ss tt"),
                                  false, QStringLiteral("yyyy/mmm/dd hh:nn:ss")}),
    [](const auto &info) { return std::string(info.param.name); });

// Opening swaps the editors: the text box is hidden and the drop button is gone until the picker
// closes, so a button pointer taken before the click must not be used afterwards. The picker
// starts from the field's value, and day 44197 is the next one, 1 January 2021. The value reaches
// the field only with the closing.
TEST_F(TxtTest, TheDropButtonOpensThePickerAndClosingStoresItsDate) {
    auto control = sited();
    site->setDataFormat(customFormat(QStringLiteral("dd.mm.yyyy")));
    control->setVarType(7);
    control->LetValue(Variant(vb::Date{44196}));
    ASSERT_TRUE(control->dropButton());
    QTest::mouseClick(control->dropButton(), Qt::LeftButton);
    ASSERT_TRUE(control->PickerOpen());
    EXPECT_EQ(control->EditMode(), txt::EditPicker);
    EXPECT_FALSE(control->editBox()->isVisible()) << "the picker covers the text box";
    EXPECT_FALSE(control->dropButton()) << "and the button";
    EXPECT_EQ(control->datePicker()->Value(), Variant(vb::Date{44196}));
    control->datePicker()->setValue(Variant(vb::Date{44197}));
    // The calendar dropped down with the picker shows its date: Return picks
    // that day, which is stored as the calendar closes, and the picker with it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The picker closes some time after the key, so the test waits for it, up to ten seconds,
    // before it reads the value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !control->PickerOpen(); }, 10000));
    EXPECT_EQ(control->Value(), Variant(vb::Date{44197}));
    EXPECT_EQ(control->Text(), QStringLiteral("01.01.2021"));
    ASSERT_TRUE(control->dropButton()) << "the button is back";
}

// ---- Keys and validation, unbound ----

TEST_F(TxtTest, TabbingInSelectsAllAndTheCaretStaysOnAClick) {
    auto control = sited();
    control->LetValue(Variant("hello"));
    QLineEdit *line = lineOf(*control);
    line->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(control->SelLength(), 5);
    outside.setFocus();
    QCoreApplication::processEvents();
    line->deselect();
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(2, line->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(control->SelLength(), 0);
}

// Follows repeated failed attempts to leave the field: the first two only tell the user, the third
// offers the old text but keeps the focus, and the fourth lets the focus go after Yes. The second
// control gives Tab somewhere to go. Null is not allowed, because the unreadable text could
// otherwise be taken as Null.
TEST_F(TxtTest, AnUnreadableDateKeepsTheFocusAndTheThirdAttemptAsks) {
    auto control = sited();
    auto other = forms::makeControl<txt>();
    forms::ExtenderPtr otherSite = form->Controls().Site(other, QStringLiteral("txtB"));
    otherSite->Move(600, 1200, 3000, 360);
    otherSite->setVisible(true);
    site->setDataFormat(customFormat(QStringLiteral("dd.mm.yyyy")));
    control->setVarType(7);
    control->setNullAllowed(false);
    control->LetValue(Variant(vb::Date{44196}));
    const QString shown = control->Text();
    EXPECT_EQ(shown, QStringLiteral("31.12.2020"));
    QLineEdit *line = lineOf(*control);
    line->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(line, QStringLiteral("31.xx.2020"));
    // The refusal is said at once, naming the field, and again at each try
    // to leave with the same text.
    forms::ScriptedAnswerer answers;
    QString refused;
    // Answers are queued before the key is sent, since the message comes up and is answered while
    // keyClick is still running.
    answers.answerMessage(forms::vbOK, [&](const forms::Prompt &r) { refused = r.text; });
    QTest::keyClick(line, Qt::Key_Tab);
    EXPECT_EQ(refused, QStringLiteral("Caption: 31.xx.2020 is not a date."));
    EXPECT_TRUE(line->hasFocus()) << "the focus stays";
    // "31." can be read and the first x is at index 3, so the selection starts there and covers
    // the rest: 10 characters less 3 is 7.
    EXPECT_EQ(control->SelStart(), 3) << "from the failing character on";
    EXPECT_EQ(control->SelLength(), 7);
    answers.answerMessage(forms::vbOK);
    QTest::keyClick(line, Qt::Key_Tab);
    EXPECT_TRUE(line->hasFocus());
    EXPECT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked().back().text, QStringLiteral("Caption: 31.xx.2020 is not a date."));

    QString asked;
    answers.answerMessage(forms::vbYes, [&](const forms::Prompt &r) { asked = r.text; });
    QTest::keyClick(line, Qt::Key_Tab);
    EXPECT_TRUE(
        asked.contains(QStringLiteral("Do you want to set the input back to \"31.12.2020\"?")))
        << asked.toStdString();
    EXPECT_EQ(line->text(), shown) << "Yes restores the shown text";
    EXPECT_TRUE(line->hasFocus()) << "at the third failure the focus stays";
    // The text was restored and the focus kept, so new unreadable text has to be typed to make a
    // further attempt fail. The old date is still the value at the end: nothing unreadable was
    // ever stored.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("3x.12.2020"));
    answers.answerMessage(forms::vbYes);
    QTest::keyClick(line, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_FALSE(line->hasFocus()) << "from the fourth on Yes lets the focus go";
    EXPECT_EQ(control->Value(), Variant(vb::Date{44196}));
}

// Null is allowed by default, so deleting a fully selected date gives Null at once, without
// leaving the field.
TEST_F(TxtTest, DeleteWithTheWholeDateSelectedMakesItNull) {
    auto control = sited();
    control->setVarType(7);
    control->LetValue(Variant(vb::Date{44196}));
    QLineEdit *line = lineOf(*control);
    line->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    EXPECT_TRUE(control->Value().isNull());
}

// The handlers get the codes by reference, and setting one to 0 swallows the key. Of "aXqb", X is
// stopped at KeyDown and q at KeyPress, which leaves "ab". KeyDown sees key codes and KeyPress
// sees characters, hence the capital X in one and the small q in the other.
TEST_F(TxtTest, KeyEventsArePassedOnByReference) {
    auto control = sited();
    QLineEdit *line = lineOf(*control);
    std::vector<std::int16_t> downs;
    control->KeyDown.connect([&](std::int16_t &code, std::int16_t &) {
        downs.push_back(code);
        if (code == 'X')
            code = 0;
    });
    control->KeyPress.connect([&](std::int16_t &ascii) {
        if (ascii == 'q')
            ascii = 0;
    });
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("aXqb"));
    EXPECT_EQ(line->text(), QStringLiteral("ab"));
    // The arrows at the edges reach the host, which reads where the caret is.
    downs.clear();
    // In "ab" position 0 is the left edge and position 2 the right one, so neither arrow can move
    // the caret within the text. The host still has to see the codes 37 for Left and 39 for Right,
    // and can then read SelStart.
    line->setCursorPosition(0);
    QTest::keyClick(line, Qt::Key_Left);
    line->setCursorPosition(2);
    QTest::keyClick(line, Qt::Key_Right);
    EXPECT_EQ(downs, (std::vector<std::int16_t>{37, 39}));
    EXPECT_EQ(vb::CLng(com::callByName(site, u"SelStart", com::InvokePropertyGet)), 2);
}

// ---- Bound to a data table over a SQLite file ----

class BoundTxt : public TxtTest {
protected:
    // The rows cover what the tests need: Height has a scale of 2, some fields are Null, and Nick
    // may not be. Both controls point to the table by its site name, dvw1. The first names its
    // field, while the second is just called Height and sets no DataField. No data is loaded until
    // open() is called.
    void SetUp() override {
        TxtTest::SetUp();
        file = dir.filePath(QStringLiteral("people.sqlite"));
        con = testsupport::openNewDatabase(file);
        con->Execute(
            QStringLiteral("CREATE TABLE Person (Id INTEGER PRIMARY KEY, Name TEXT, "
                           "Born DATE, Height NUMERIC(5,2), Nick TEXT NOT NULL DEFAULT '')"));
        con->Execute(
            QStringLiteral("INSERT INTO Person VALUES (1, 'Ann', '1990-05-01', 1.70, "
                           "'a'), (2, 'Bob', NULL, 1.85, 'b'), (3, 'Cy', NULL, NULL, 'c')"));
        window.resize(800, 600);
        tableSite = form->Controls().Site(table, QStringLiteral("dvw1"));
        tableSite->setVisible(true);
        table->resize(500, 200);
        name = forms::makeControl<txt>();
        nameSite = form->Controls().Site(name, QStringLiteral("txtName"));
        nameSite->setDataMember(QStringLiteral("dvw1"));
        nameSite->setDataField(QStringLiteral("Name"));
        nameSite->Move(300, 4800, 3000, 360);
        nameSite->setVisible(true);
        other = forms::makeControl<txt>();
        otherSite = form->Controls().Site(other, QStringLiteral("Height"));
        otherSite->setDataMember(QStringLiteral("dvw1"));
        otherSite->Move(300, 5400, 3000, 360);
        otherSite->setVisible(true);
    }
    // The connection, the table and the order are all set before Refresh, which loads the records
    // by them. The focus starts outside, so neither bound field is active yet.
    void open() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        outside.setFocus();
        QCoreApplication::processEvents();
        table->setDisplayAll(true);
        table->setConnection(con);
        table->setSqlFrom(QStringLiteral("Person"));
        table->setSqlOrderBy(QStringLiteral("Id"));
        table->Refresh();
    }
    // Reads through a connection of its own, so the answer is what has reached the file and not a
    // change that the table still holds in memory.
    Variant stored(int id, const char *field) {
        auto reader = std::make_shared<ado::Connection>();
        reader->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
        auto rs = reader->Execute(QStringLiteral("SELECT %1 FROM Person WHERE Id = %2")
                                      .arg(QString::fromLatin1(field))
                                      .arg(id));
        return rs->Fields()->Item(0)->Value();
    }
    // Goes from the first record on until the Id matches. The id must be one of the rows, 1 to 3
    // here, because the loop has no check for the end of the records.
    void gotoRecord(int id) {
        const RecordsetPtr rs = table->Recordset();
        rs->MoveFirst();
        while (vb::CLng(rs->Fields()->Item(QStringLiteral("Id"))->Value()) != id)
            rs->MoveNext();
    }
    ColumnPtr column(const char *n) { return table->Columns()->Item(Variant(n)); }

    // The folder is declared first and so destroyed last, after the members below that hold the
    // connection and the table. It deletes its contents when it goes.
    QTemporaryDir dir;
    QString file;
    ado::ConnectionPtr con;
    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
    forms::ExtenderPtr tableSite;
    std::shared_ptr<txt> name;
    forms::ExtenderPtr nameSite;
    std::shared_ptr<txt> other;
    forms::ExtenderPtr otherSite;
};

// Both ways of binding end in the index of the column. Moving through the records pushes values
// into the fields, and this must not count as an edit, or each move would leave a record to be
// saved. Height is NUMERIC(5,2), so its numbers are shown with two places, 1.85 for Bob.
TEST_F(BoundTxt, RegistersByDataFieldOrNameAndFollowsTheRecord) {
    open();
    ASSERT_TRUE(name->Registered());
    EXPECT_EQ(name->BoundColumn(), column("Name")->Index());
    ASSERT_TRUE(other->Registered()) << "no DataField: its own name";
    EXPECT_EQ(other->BoundColumn(), column("Height")->Index());
    for (const auto &[id, shown] : {std::pair{1, "Ann"}, {2, "Bob"}, {3, "Cy"}}) {
        gotoRecord(id);
        EXPECT_EQ(name->Text(), QString::fromLatin1(shown)) << id;
    }
    EXPECT_FALSE(table->Dirty()) << "pushed values mark nothing";
    EXPECT_EQ(other->WorkingDataFormat()->Format(), vb::scaledNumberPattern(2))
        << "the field's scale gives the number format";
    gotoRecord(2);
    EXPECT_EQ(other->Text(), QStringLiteral("1.85"));
}

// The index is passed by reference and set only when the field is found. Here it stays at the -1
// it came with, so a caller can tell the failure from a column without an error being raised.
TEST_F(BoundTxt, AnUnknownFieldLeavesTheColumnAsPassedAndRaisesNothing) {
    open();
    nameSite->setDataField(QStringLiteral("NoSuchField"));
    com::ObjectPtr self = table;
    std::int16_t index = -1;
    EXPECT_EQ(errorOf([&] { name->Register(self, index); }), 0);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(name->Registered());
}

// Tab selects "Bob", so the typed name replaces it. Leaving the field moves the text into the
// column, and only saving the record writes it to the file, which is why the two are checked one
// after the other.
TEST_F(BoundTxt, TypedTextReachesTheFileWhenTheFieldIsLeft) {
    open();
    gotoRecord(2);
    QLineEdit *line = lineOf(*name);
    line->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->ActiveColumn(), column("Name")) << "the focus makes the column active";
    QTest::keyClicks(line, QStringLiteral("Robert"));
    lineOf(*other)->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(column("Name")->Value(), Variant("Robert"));
    EXPECT_TRUE(testsupport::saveRecord(*table));
    EXPECT_EQ(stored(2, "Name"), Variant("Robert"));
}

// The handler refuses the value until accept is set. A refused commit must leave the value marked
// as still to be stored: the second attempt follows with no typing in between, and if the first
// had cleared the mark, "Anna" would never reach the table.
TEST_F(BoundTxt, ARefusedValueIsTriedAgainAtTheNextCommit) {
    open();
    gotoRecord(1);
    bool accept = false;
    int asked = 0;
    table->ValidateValue.connect([&](std::int16_t &, bool &ok) {
        ++asked;
        ok = accept;
    });
    int changes = 0;
    name->Change.connect([&] { ++changes; });
    QLineEdit *line = lineOf(*name);
    line->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(line, QStringLiteral("Anna"));
    lineOf(*other)->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(changes, 1) << "Change still comes";
    EXPECT_TRUE(line->hasFocus()) << "the field takes the focus back";
    accept = true;
    lineOf(*other)->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 2) << "tried again without a new change";
    EXPECT_TRUE(testsupport::saveRecord(*table));
    EXPECT_EQ(stored(1, "Name"), Variant("Anna"));
}

// There are two levels of undo. Text that was only typed is taken back by the field itself, to the
// entry value "Ann", and the column never becomes dirty. A value that is already in the column has
// to be undone by the table, and the key sent for that here is Ctrl+Z.
TEST_F(BoundTxt, EscapeAfterTypingRestoresTheEntryValueAndOtherwiseUndoesInTheTable) {
    open();
    gotoRecord(1);
    QLineEdit *line = lineOf(*name);
    line->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(line, QStringLiteral("Zed"));
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_EQ(line->text(), QStringLiteral("Ann"));
    EXPECT_FALSE(column("Name")->Dirty());

    // A change already in the column is undone by the table.
    column("Name")->setValue(Variant("Zed"));
    EXPECT_EQ(line->text(), QStringLiteral("Zed"));
    line->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(column("Name")->Value(), Variant("Ann"));
    EXPECT_EQ(line->text(), QStringLiteral("Ann"));
}

// The counter is connected after the first move and the field is then made active, so the one
// Change comes from the second move. The entry value must follow the record to "Bob": if it stayed
// at "Ann", a later Escape would bring back the previous record's name.
TEST_F(BoundTxt, ARecordMoveIntoTheActiveFieldRaisesChangeButMarksNothing) {
    open();
    gotoRecord(1);
    int changes = 0;
    name->Change.connect([&] { ++changes; });
    lineOf(*name)->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->ActiveControl(), nameSite);
    gotoRecord(2);
    EXPECT_EQ(name->Text(), QStringLiteral("Bob"));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(table->Dirty());
    EXPECT_EQ(name->EntryValue(), Variant("Bob"));
}

// In a bound field Return is reported to the host as 9, the code for Tab, with or without Shift.
// The second click also sends the Shift key itself, code 16, which the handler leaves out of the
// list.
TEST_F(BoundTxt, EnterReachesTheHostAsTab) {
    open();
    std::vector<std::int16_t> downs;
    name->KeyDown.connect([&](std::int16_t &code, std::int16_t &) {
        if (code != 16) // the Shift key itself
            downs.push_back(code);
    });
    QLineEdit *line = lineOf(*name);
    line->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClick(line, Qt::Key_Return);
    QTest::keyClick(line, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(downs, (std::vector<std::int16_t>{9, 9}));
}

// The column is made read-only after the field was bound, so Register is called once more to make
// the field take it over. The lock shows in the property, in the line edit and in the tab order.
TEST_F(BoundTxt, AReadOnlyColumnLocksTheFieldAndTakesItOutOfTheTabOrder) {
    open();
    column("Name")->setReadOnly(true);
    com::ObjectPtr self = table;
    std::int16_t index = -1;
    name->Register(self, index);
    EXPECT_TRUE(name->Locked());
    EXPECT_FALSE(nameSite->TabStop());
    EXPECT_TRUE(lineOf(*name)->isReadOnly());
}

// Turning user mode off is followed by an ambient notification, which is what makes the bound
// control look at the mode again and colour its label.
TEST_F(BoundTxt, InTheDesignerTheLabelTurnsYellow) {
    open();
    form->setUserMode(false);
    form->notifyAmbientChanged(QStringLiteral("DisplayName"));
    EXPECT_EQ(name->label()->palette().color(QPalette::Window), QColor(255, 255, 0));
}

// Nick has no control of its own on the form, so the form view makes one, named after the table
// and the index of the column. The site holds a general object, and com::query gives null if that
// is not a txt, hence the check before it is used.
TEST_F(BoundTxt, TheFormViewMakesATextBoxForAPlainColumnAndAnEditReachesTheFile) {
    open();
    gotoRecord(3);
    table->setView(FormView);
    const QString made = QStringLiteral("dvw1_Auto_") + QString::number(column("Nick")->Index());
    forms::ExtenderPtr madeSite = form->Controls().find(made);
    ASSERT_TRUE(madeSite);
    auto control = com::query<txt>(madeSite->object());
    ASSERT_TRUE(control);
    EXPECT_EQ(control->Caption(), QStringLiteral("Nick"));
    EXPECT_TRUE(control->Registered());
    EXPECT_EQ(control->Text(), QStringLiteral("c"));
    QLineEdit *line = lineOf(*control);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    line->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(line, QStringLiteral("cee"));
    // Reading Value converts the typed "cee", and giving it straight back stores it in the column
    // without the focus having to leave the field.
    control->LetValue(control->Value()); // commits while it has the focus
    EXPECT_TRUE(testsupport::saveRecord(*table));
    EXPECT_EQ(stored(3, "Nick"), Variant("cee"));
}

} // namespace

TEST_F(TxtTest, ATextLongerThanTheBoxShowsItsStartUntilTheUserTypes) {
    const QString text = QStringLiteral("A text much longer than the box that shows it, so that "
                                        "only its start or its end can be seen at once");
    // The two ways for a program to fill the field, which must both leave the start of the text in
    // view.
    struct Case {
        const char *name;
        std::function<void(txt &)> give;
    };
    const Case cases[] = {
        {"as the value", [&](txt &c) { c.setValue(Variant(text)); }},
        {"as the text", [&](txt &c) { c.setText(text); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Spaces are taken out of the case name so that it can serve as a control name, as in
        // "txtasthevalue".
        auto control = sited(QStringLiteral("txt") + QString::fromLatin1(c.name).remove(u' '));
        QLineEdit *line = lineOf(*control);
        ASSERT_TRUE(line);
        c.give(*control);
        ASSERT_EQ(line->text(), text);
        // Guards the test itself: if the text fitted into the box, its start would be visible
        // wherever the caret was.
        ASSERT_GT(line->fontMetrics().horizontalAdvance(text), line->width());
        // A line edit scrolls to keep its caret in view, so a caret at 0 is what shows the start
        // of the text.
        EXPECT_EQ(line->cursorPosition(), 0);
        // The user goes to the end and types: the caret stays with the typing.
        QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, line->rect().center());
        QTest::keyClick(line, Qt::Key_End);
        QTest::keyClicks(line, QStringLiteral("!"));
        // The caret may be put at the start only when a program gives the text. If that also
        // happened on typing, the next letter would land at the front instead of after the "!".
        EXPECT_EQ(line->text(), text + u'!');
        EXPECT_EQ(line->cursorPosition(), text.size() + 1);
        // sited() puts each control at the same place, so the first one has to go before the next
        // round, or the two would lie on top of each other. The site member still refers to the
        // control of this round.
        form->Controls().Remove(Variant(site->Name()));
    }
}
