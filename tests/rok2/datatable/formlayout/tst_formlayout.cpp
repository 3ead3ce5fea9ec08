/*
 * Checks how a data table lays out and shows its form view, and how it swaps that view with the
 * grid, both at run time and while the form is being designed. At run time the fields move into
 * the form area, flow into columns by tab order and are reached with a scroll bar when the area is
 * too narrow; missing fields can be made by class name. While designed they stay children of the
 * table and are shifted sideways out of sight instead. Positions are compared in twips at a fixed
 * 15 to the pixel, so values that are no multiple of 15 get a tolerance of one pixel.
 */
#include "platform/ado/connection.h"
#include "platform/com/classfactory.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/tbt.h"
#include "tests/support/testfield.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dvwfixture.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// The flow tests build on these sizes and a gap of 30: a second field below the first starts at 30
// + 315 + 30 = 375, a second column at 30 + 1500 + 30 = 1560.
constexpr double controlHeight = 315; // twips
constexpr double controlWidth = 1500;

// A form with a data table over a small SQLite table and three fields placed
// inside the table, as a designer would place them.
class FormLayout : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the scale whatever the screen: 1440 twips to the inch over 96 pixels gives 15, so
        // 315 twips are exactly 21 pixels.
        forms::setLogicalDpiOverride(96, 96); // 15 twips a pixel
        testsupport::useServersIn(SERVER_FOLDER);
        con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("f.sqlite")));
        con->Execute(QStringLiteral("CREATE TABLE Person (Id INTEGER PRIMARY KEY, Name TEXT, "
                                    "City TEXT, Note TEXT, Active BOOLEAN)"));
        con->Execute(QStringLiteral("INSERT INTO Person VALUES (1, 'Ana', 'Lisboa', 'first', 1), "
                                    "(2, 'Jonas', 'Zürich', NULL, 0)"));
        window.resize(900, 600);
        // The table's own site is kept because placeFields needs it as the container of the
        // fields.
        tableSite = form->Controls().Site(table, QStringLiteral("dvw1"));
        tableSite->setVisible(true);
        table->resize(700, 300);
    }
    // The override is not tied to the fixture's life, so it is taken back here; googletest calls
    // this even after a failed assertion in the test body.
    void TearDown() override { forms::setLogicalDpiOverride(0, 0); }

    // Fields for the given columns inside the table, 315 by 1500 twips.
    void placeFields(const QStringList &names) {
        // Tab indexes follow the order of the names, and this is the order in which the form view
        // lays the fields out.
        int tab = 1;
        for (const QString &name : names) {
            auto control = forms::makeControl<TestField>();
            control->boundField = name;
            forms::ExtenderPtr e =
                form->Controls().Site(control, QStringLiteral("txt") + name, tableSite);
            // The fields are put on top of each other at 600, 600, so different places found later
            // can only come from the table's layout.
            e->Move(600, 600, controlWidth, controlHeight);
            e->setTabIndex(tab++);
            e->setVisible(true);
            sites.push_back(e);
        }
    }
    // The select list decides which columns the table has. Events are processed after opening, so
    // that work the table has put off is done before a test goes on.
    void open(const QString &select) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        testsupport::openTable(*table, con, QStringLiteral("Person"), QStringLiteral("Id"), select);
        QCoreApplication::processEvents();
    }
    // Sizes the table so that its main area is that many twips high inside.
    void setAreaHeight(double twips) {
        // The widget is resized by its outer height, so both edges of the frame and the toolbar
        // are added to the wanted height: 1200 twips are 80 pixels before these additions.
        const int frame = table->MainArea().frameWidth();
        const int toolbar = table->ToolBar().sizeHint().height();
        table->resize(table->width(), forms::twipsToPixelsY(twips) + 2 * frame + toolbar + 2);
    }
    // The room right of the record mark, in twips.
    double areaWidth() const {
        return forms::pixelsToTwipsX(table->width() - table->MainArea().frameWidth() -
                                     table->RecordScrollBar().sizeHint().width() -
                                     table->RecordMark().width());
    }
    // Measured from the inner edge of the main area's frame, so that it can be compared with the
    // record mark's width.
    double formAreaLeft() const {
        return forms::pixelsToTwipsX(table->FormArea().x() - table->MainArea().frameWidth());
    }
    // The bar counts upwards while the area moves to the left; the sign is turned so that the
    // value reads as the area's shift, -285 after one step.
    double scrollValue() const { return -table->FormScrollBar().value(); }

    // The folder is declared first and so removed last, after the fixture has released the table,
    // the form and the connection to the file inside it.
    QTemporaryDir dir;
    ado::ConnectionPtr con;
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
    forms::ExtenderPtr tableSite;
    std::vector<forms::ExtenderPtr> sites;
};

struct FlowCase {
    const char *name;
    double areaHeight;
    QList<QPointF> expected; // left and top of each field, in twips
};

class FlowColumns : public FormLayout, public ::testing::WithParamInterface<FlowCase> {};

} // namespace

TEST_P(FlowColumns, FieldsArePlacedTopDownAndStartNewColumnsWhenFull) {
    const FlowCase &c = GetParam();
    placeFields({QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Note")});
    open(QStringLiteral("Name, City, Note"));
    // The height is set before the form view is shown, so the switch already lays the fields out
    // for it.
    setAreaHeight(c.areaHeight);
    table->setView(FormView);
    ASSERT_EQ(table->BoundControls().size(), 3u);
    for (std::size_t i = 0; i < sites.size(); ++i) {
        EXPECT_EQ(sites[i]->widget()->parentWidget(), &table->FormArea()) << i;
        EXPECT_EQ(QPointF(sites[i]->Left(), sites[i]->Top()), c.expected[qsizetype(i)]) << i;
    }
    EXPECT_TRUE(table->FormArea().isVisible());
    EXPECT_FALSE(table->FormScrollBar().isVisible());
    // The last field stands in the rightmost column, so its right edge and the margin of 30 give
    // the form's width: 1560 + 1500 + 30 = 3090 when the third starts a second column.
    const double right = c.expected.last().x() + controlWidth + 30;
    EXPECT_EQ(table->FormArea().width(), forms::twipsToPixelsX(right));
    EXPECT_EQ(formAreaLeft(), forms::pixelsToTwipsX(table->RecordMark().width()));
}

// The third field would end at 720 + 315 = 1035. That fits into 1200 but not into 800, where it
// moves to the top of the next column. In 300 not even one fits, as it would end at 345, yet the
// first field still starts at the first column and leaves no empty one before it.
INSTANTIATE_TEST_SUITE_P(
    Heights, FlowColumns,
    ::testing::Values(FlowCase{"AllInOneColumn", 1200, {{30, 30}, {30, 375}, {30, 720}}},
                      FlowCase{"ThirdStartsASecondColumn", 800, {{30, 30}, {30, 375}, {1560, 30}}},
                      // Taller than the area: each field heads a column of its own.
                      FlowCase{"EachInAColumnOfItsOwn", 300, {{30, 30}, {1560, 30}, {3090, 30}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FormLayout, TheScrollBarShowsAFormWiderThanTheAreaAndMovesIt) {
    placeFields({QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Note")});
    open(QStringLiteral("Name, City, Note"));
    // 200 pixels are 3000 twips, less than the form's 4620 even before the mark and the record
    // scroll bar take their share.
    table->resize(200, table->height());
    setAreaHeight(300); // one column a field: 4620 twips wide
    table->setView(FormView);
    QScrollBar &bar = table->FormScrollBar();
    ASSERT_TRUE(bar.isVisible());
    const double formWidth = 3090 + controlWidth + 30;
    EXPECT_EQ(table->FormArea().width(), forms::twipsToPixelsX(formWidth));
    // The bar's range is what does not fit, form width less visible width, in twips. The expected
    // value is written the other way round, hence the minus sign on the left.
    EXPECT_EQ(-bar.maximum(), std::lround(areaWidth() - formWidth)) << "a negative maximum";
    EXPECT_EQ(bar.pageStep(), std::lround(formWidth));
    EXPECT_EQ(bar.singleStep(), 285);
    // The area stands above the bar.
    EXPECT_EQ(table->FormArea().height() + bar.height(), table->MainArea().contentsRect().height());
    EXPECT_EQ(bar.y(), table->FormArea().y() + table->FormArea().height());

    // The step goes through the bar's own action, as a click on its arrow would, so the move of
    // the area is checked along with the value.
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(scrollValue(), -285);
    EXPECT_NEAR(formAreaLeft(), forms::pixelsToTwipsX(table->RecordMark().width()) - 285, 15);

    // Wide enough again: the bar goes and the area returns to the mark.
    table->resize(800, table->height());
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(formAreaLeft(), forms::pixelsToTwipsX(table->RecordMark().width()));
}

TEST_F(FormLayout, TheGridViewHidesTheAreaTheScrollBarAndTheFields) {
    placeFields({QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Note")});
    open(QStringLiteral("Name, City, Note"));
    table->resize(200, table->height());
    setAreaHeight(300);
    table->setView(FormView);
    // Makes sure that the bar was there before the switch; otherwise its absence afterwards would
    // show nothing.
    ASSERT_TRUE(table->FormScrollBar().isVisible());
    table->setView(GridView);
    EXPECT_FALSE(table->FormArea().isVisible());
    EXPECT_FALSE(table->FormScrollBar().isVisible());
    for (const auto &site : sites)
        EXPECT_FALSE(site->Visible());
    EXPECT_TRUE(table->GridControl().isVisible());
}

TEST_F(FormLayout, WithoutMadeControlsTheAreaIsOnlyItsMargin) {
    placeFields({QStringLiteral("Name")});
    table->setFormLayout(1); // own area only: nothing is made or laid out in columns
    open(QStringLiteral("Name, City, Note"));
    table->setView(FormView);
    EXPECT_TRUE(table->BoundControls().empty());
    // With no field laid out the width is the bare margin: 30 twips, 2 pixels. The placed field
    // still moves into the area but keeps its own position.
    EXPECT_EQ(table->FormArea().width(), forms::twipsToPixelsX(30));
    EXPECT_EQ(sites[0]->widget()->parentWidget(), &table->FormArea());
    EXPECT_EQ(sites[0]->Left(), 600) << "left where the designer put it";
}

TEST_F(FormLayout, MadeControlsFollowTheTabOrderAndShareOneLabelWidth) {
    QTemporaryDir registry;
    // Class names are looked up in a registry file of the test's own, so the field server is
    // registered without touching another one. The trial object proves that the class can be made
    // before the table depends on it.
    qputenv("CORVANE_CLASS_REGISTRY", QFile::encodeName(registry.filePath("classes.ini")));
    com::RegisterServer(QStringLiteral(FIELD_SERVER));
    ASSERT_TRUE(com::CreateObject(QStringLiteral("CorvaneVm2.txt")));
    tableSite->setTabIndex(0);
    placeFields({QStringLiteral("City")});
    open(QStringLiteral("Name, City, Note AS Remarks_on_this_person, Active"));
    table->setView(FormView);

    // City is placed by the designer; Name, Note and Active are made, in
    // column order, after the highest tab index met so far.
    std::vector<QString> names;
    for (const com::ObjectPtr &ctl : table->BoundControls())
        names.push_back(std::dynamic_pointer_cast<forms::Extender>(ctl)->Name());
    // The number in a made name is the column's place: City is the second column and has a field
    // already, so 2 is left out.
    EXPECT_EQ(names,
              (std::vector<QString>{QStringLiteral("dvw1_Auto_1"), QStringLiteral("txtCity"),
                                    QStringLiteral("dvw1_Auto_3"), QStringLiteral("dvw1_Auto_4")}));
    const double widest = std::lround(table->TextWidth(QStringLiteral("Remarks_on_this_person")));
    // The server makes its fields with a label width of 300. A wider caption is needed here, or
    // the shared width below could not be told from the initial one.
    ASSERT_GT(widest, 300);
    for (const char *name : {"dvw1_Auto_1", "dvw1_Auto_3", "dvw1_Auto_4"}) {
        forms::ExtenderPtr made = form->Controls().Item(Variant(QString::fromLatin1(name)));
        auto field = std::dynamic_pointer_cast<TestField>(made->object());
        ASSERT_TRUE(field) << name;
        EXPECT_EQ(made->widget()->parentWidget(), &table->FormArea()) << name;
        EXPECT_EQ(field->labelWidth, widest) << name;
        // The control grows by as much as its label, so the part for the text keeps its size. With
        // a widest caption of 1900, the 120 pixels or 1800 twips would become 1800 + 1900 - 300 =
        // 3400.
        EXPECT_NEAR(made->Width(), forms::pixelsToTwipsX(120) + widest - 300, 15) << name;
        EXPECT_TRUE(made->Visible()) << name;
    }
    forms::ExtenderPtr active = form->Controls().Item(Variant(QStringLiteral("dvw1_Auto_4")));
    // The BOOLEAN column gets the check box class; the stored 1 arrives in it as True.
    EXPECT_EQ(std::dynamic_pointer_cast<TestField>(active->object())->kind, QStringLiteral("chk"));
    EXPECT_EQ(std::dynamic_pointer_cast<TestField>(active->object())->edit->text(),
              QStringLiteral("True"));
    forms::ExtenderPtr remarks = form->Controls().Item(Variant(QStringLiteral("dvw1_Auto_3")));
    EXPECT_EQ(remarks->Height(), 315) << "a text box is made 315 twips high";
    // A check box counts 315 twips high whatever its own height (450 here).
    EXPECT_EQ(active->Top(), remarks->Top() + 315 + 30);
    forms::ExtenderPtr name = form->Controls().Item(Variant(QStringLiteral("dvw1_Auto_1")));
    EXPECT_EQ(QPointF(name->Left(), name->Top()), QPointF(30, 30));
    // The variable belongs to the process and would otherwise send later tests to a folder that is
    // deleted with this one.
    qunsetenv("CORVANE_CLASS_REGISTRY");
}

TEST_F(FormLayout, ViewsAllowedNarrowedInTheFormViewKeepsIt) {
    placeFields({QStringLiteral("Name")});
    open(QStringLiteral("Name, City, Note"));
    table->setView(FormView);
    // Narrowing the choice only disables the button. The view on screen stays until a switch is
    // asked for, and from then on the form view is refused with error 5, even though it is the
    // current one.
    table->setViewsAllowed(GridOnly);
    EXPECT_EQ(table->View(), FormView);
    EXPECT_FALSE(table->ToolBar().Buttons().Item(Variant(QStringLiteral("Form")))->Enabled());
    EXPECT_TRUE(table->ToolBar().Buttons().Item(Variant(QStringLiteral("Grid")))->Enabled());
    EXPECT_EQ(table->FormLayout(), 0);
    EXPECT_EQ(errorOf([&] { table->setView(FormView); }), 5);
    EXPECT_EQ(errorOf([&] { table->setView(0); }), 5);
    table->setView(GridView);
    EXPECT_EQ(table->View(), GridView);
}

TEST_F(FormLayout, BeforeTheFirstPaintTheViewIsOnlyRemembered) {
    table->setView(FormView);
    // View() gives the wanted view at once, CurrentView() the one really shown; the two agree
    // again after the first paint.
    EXPECT_EQ(table->View(), FormView);
    EXPECT_EQ(table->CurrentView(), GridView) << "nothing switched yet";
    placeFields({QStringLiteral("Name")});
    open(QStringLiteral("Name, City, Note"));
    EXPECT_EQ(table->CurrentView(), FormView) << "the first paint applies it";
    EXPECT_TRUE(table->FormArea().isVisible());
}

namespace {

struct DesignCase {
    const char *name;
    double left;       // where the designer left the field
    double inGridView; // after the switch to the grid view
    double backInForm; // after the switch back
};

class DesignSwitch : public FormLayout, public ::testing::WithParamInterface<DesignCase> {};

} // namespace

// While designed, the fields are not hidden but moved 10000 twips to the left for the grid and
// back again for the form.
TEST_P(DesignSwitch, FieldsStepOutOfSightInTheGridView) {
    const DesignCase &c = GetParam();
    form->setUserMode(false);
    placeFields({QStringLiteral("Name")});
    sites[0]->setLeft(c.left);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    table->ShowView(GridView);
    // The shift of 10000 twips is no whole number of pixels (666.67), so the place read back may
    // differ by up to one pixel.
    EXPECT_NEAR(sites[0]->Left(), c.inGridView, 15) << "to the pixel";
    EXPECT_TRUE(table->GridControl().isVisible());
    EXPECT_FALSE(table->RecordMark().isVisible());
    table->ShowView(FormView);
    EXPECT_NEAR(sites[0]->Left(), c.backInForm, 15);
    EXPECT_FALSE(table->GridControl().isVisible());
    EXPECT_TRUE(table->RecordMark().isVisible());
    EXPECT_EQ(sites[0]->widget()->parentWidget(), table.get()) << "no form area while designed";
}

// 600 becomes 600 - 10000 = -9400 and returns to 600. A field at -20000 is not pushed further;
// moving it back by 10000 would leave it at -10000, still out of sight, so it ends at 0.
INSTANTIATE_TEST_SUITE_P(
    Lefts, DesignSwitch,
    ::testing::Values(DesignCase{"Inside", 600, -9400, 600}, DesignCase{"AtTheEdge", 0, -10000, 0},
                      // Already far out: pulled back to the edge, not left outside.
                      DesignCase{"FarOut", -20000, -20000, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// While designed, the view is the one to start with, and the button's picture tells which. With
// both views allowed, the mark goes to the grid button.
TEST_F(FormLayout, DesignTimeViewMarksTheStartUpButton) {
    form->setUserMode(false);
    struct {
        int view;
        const char *formImage;
        const char *gridImage;
    } cases[] = {{FormView, "FormAtStartup", "Grid"},
                 {GridView, "Form", "GridAtStartup"},
                 {BothViews, "Form", "GridAtStartup"}};
    forms::Buttons &buttons = table->ToolBar().Buttons();
    for (const auto &c : cases) {
        table->setView(c.view);
        EXPECT_EQ(table->View(), c.view);
        EXPECT_EQ(vb::CStr(buttons.Item(Variant(QStringLiteral("Form")))->Image()),
                  QString::fromLatin1(c.formImage))
            << c.view;
        EXPECT_EQ(vb::CStr(buttons.Item(Variant(QStringLiteral("Grid")))->Image()),
                  QString::fromLatin1(c.gridImage))
            << c.view;
    }
}

TEST_F(FormLayout, WhileDesignedTheFocusBringsTheGridAndLeavingItTheFields) {
    form->setUserMode(false);
    placeFields({QStringLiteral("Name")});
    auto *other = new QLineEdit(&window);
    window.show();
    // Focus changes only take effect in the active window, so the window is activated and waited
    // for before the focus is moved.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus starts outside the table, so that the later setFocus on the main area is a real change
    // and sets off the switch.
    other->setFocus();
    table->repaint(); // the first paint shows the placed fields
    EXPECT_FALSE(table->GridControl().isVisible());
    table->setView(FormView); // the start-up view
    table->MainArea().setFocus();
    // The switch is checked after events have run, so it need not happen inside setFocus.
    QCoreApplication::processEvents();
    EXPECT_EQ(table->CurrentView(), GridView) << "the developer sizes the grid's columns";
    EXPECT_TRUE(table->GridControl().isVisible());
    // The field was shifted from 600 to about -9400; any place beyond -5000 is enough to show that
    // it is out of the way.
    EXPECT_LT(sites[0]->Left(), -5000);
    EXPECT_EQ(table->View(), FormView) << "the start-up view stays";
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(table->CurrentView(), FormView);
    EXPECT_NEAR(sites[0]->Left(), 600, 15);
}

TEST_F(FormLayout, TheRecordMarkShowsTheStatusAndALockHidesTheFields) {
    placeFields({QStringLiteral("Name"), QStringLiteral("City")});
    open(QStringLiteral("Id, Name, City"));
    table->setView(FormView);
    ASSERT_TRUE(table->RecordMark().isVisible());
    // The picture is held by a shared pointer, so the mark of the unedited record can still be
    // compared after the mark has changed.
    const forms::StdPicturePtr current = table->RecordMark().Picture();
    EXPECT_TRUE(current) << "the current record's mark";
    // Setting a column's value edits the record without saving it, and this alone has to change
    // the mark.
    table->Columns()
        ->Item(Variant(QStringLiteral("Name")))
        ->setValue(Variant(QStringLiteral("Eva")));
    EXPECT_TRUE(table->RecordMark().Picture());
    EXPECT_NE(table->RecordMark().Picture(), current) << "an edited record shows another mark";

    // The lock hides the fields but does not leave the form view, so releasing it has to bring
    // them back without another switch.
    table->SetDataLocked(true);
    EXPECT_FALSE(table->RecordMark().isEnabled());
    for (const auto &site : sites)
        EXPECT_FALSE(site->Visible());
    table->SetDataLocked(false);
    EXPECT_TRUE(table->RecordMark().isEnabled());
    for (const auto &site : sites)
        EXPECT_TRUE(site->Visible());
}

TEST_F(FormLayout, ARecordMarkedForDeletionIsCrossedOutInTheFormView) {
    // No fields are placed or made in this layout, so nothing covers the middle of the area where
    // the cross is looked for.
    table->setFormLayout(1);
    open(QStringLiteral("Id, Name"));
    table->setView(FormView);
    // Looks for pure red in the 5 by 5 pixels around the centre, since the crossing lines may miss
    // the exact middle pixel by rounding.
    auto redInTheMiddle = [&] {
        const QImage shot = table->MainArea().grab().toImage();
        const QPoint middle = table->MainArea().contentsRect().center();
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (shot.pixelColor(middle + QPoint(dx, dy)) == QColor(255, 0, 0))
                    return true;
        return false;
    };
    EXPECT_FALSE(redInTheMiddle());
    bool deleteNow = true;
    // The argument is a named variable because the command takes its choice from it: true marks
    // the record, false below withdraws the mark. Nothing is deleted from the file in this test.
    table->DeleteCommand(deleteNow); // the first step only marks the record
    ASSERT_TRUE(table->DeletePending());
    EXPECT_TRUE(redInTheMiddle());
    bool undo = false;
    table->DeleteCommand(undo); // cancels the marking
    EXPECT_FALSE(redInTheMiddle());
}

TEST_F(FormLayout, WhileDesignedAnEmptyTableTellsWhatToSetNext) {
    form->setUserMode(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The hint is decided while painting, so the test repaints before each look at it.
    table->repaint();
    EXPECT_TRUE(table->DesignHint().isVisible());
    EXPECT_EQ(
        table->DesignHint().text(),
        QStringLiteral("You may set the DataSource property to connect to a DataEnvironment."));
    placeFields({QStringLiteral("Name")});
    table->repaint();
    EXPECT_FALSE(table->DesignHint().isVisible()) << "fields are placed: nothing to tell";
}

TEST_F(FormLayout, ATableWithoutASiteStillSwitchesAndFocuses) {
    // This table is a window of its own and has no extender, so the switches and the focus change
    // below have to work without a form behind them.
    auto loose = forms::makeControl<dvw>();
    loose->resize(400, 200);
    loose->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(loose.get()));
    testsupport::openTable(*loose, con, QStringLiteral("Person"), QString());
    // The main area gets the focus first, so the switch to the form view runs while the table
    // holds it.
    loose->MainArea().setFocus();
    loose->setView(FormView);
    EXPECT_EQ(loose->CurrentView(), FormView);
    EXPECT_TRUE(loose->BoundControls().empty()) << "no form to make controls on";
    loose->setView(GridView);
    EXPECT_EQ(loose->CurrentView(), GridView);
}
