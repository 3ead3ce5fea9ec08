// The grid's cells as typed values: captions, Boolean check boxes, Null
// rules, growth by arrays, rows added and inserted, and what the control
// keeps between sessions.
#include "tests/tessary/designer/grdfixture.h"

#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/form.h"
#include "platform/forms/propertybag.h"
#include "tessary/model/general/outsidehelpers.h"

namespace {

using testsupport::GrdFixture;
using vb::Variant;

// Builds one grid row as an array of its cells. The lower bound decides where the first cell
// lands: 1, the default, is the first data column, 0 the caption column.
Variant row(std::vector<Variant> cells, int lower = 1) {
    return Variant::array(std::move(cells), lower);
}
// The outer array of a grid value, each item being an array made by row. With lower bound 1 the
// first item is data row 1; with 0 it is the caption row and the second item is data row 1.
Variant rows(std::vector<Variant> items, int lower = 1) {
    return Variant::array(std::move(items), lower);
}

// Bounds of the whole-grid array and of its first row.
struct Bounds {
    int rowLow, rowHigh, colLow, colHigh;
    // The defaulted comparison lets one EXPECT_EQ check all four bounds together.
    bool operator==(const Bounds &) const = default;
};
// Measures the column bounds on the first row alone, so the value must hold at least one row and
// that row must be an array itself. The first row is reached through lBound because it sits at 0
// or 1 depending on the captions.
Bounds boundsOf(const Variant &v) {
    return {v.lBound(), v.uBound(), v.at(v.lBound()).lBound(), v.at(v.lBound()).uBound()};
}

TEST_F(GrdFixture, WholeGridTakesTheCaptionsShown) {
    // Index -2 takes in whatever captions are shown, -1 the data alone. With both captions shown,
    // -2 gives rows 0 to 2 and columns 0 to 3; with neither shown it starts at 1 and 1.
    struct Case {
        bool captionRow, captionCol;
        int index;
        Bounds expected;
    } cases[] = {
        {true, false, -2, {0, 2, 1, 3}}, {true, false, -1, {1, 2, 1, 3}},
        {true, true, -2, {0, 2, 0, 3}},  {false, false, -2, {1, 2, 1, 3}},
        {false, true, -2, {1, 2, 0, 3}},
    };
    for (const Case &c : cases) {
        control->setCaptionRow(c.captionRow);
        control->setCaptionCol(c.captionCol);
        // Cols and Rows count data only: 3 and 2 stay the upper bounds in each case, and a caption
        // adds index 0 below them.
        control->setCols(3);
        control->setRows(2);
        SCOPED_TRACE(testing::Message() << c.captionRow << c.captionCol << c.index);
        EXPECT_EQ(boundsOf(control->Value(c.index, c.index)), c.expected)
            << c.captionRow << c.captionCol << c.index;
    }
    // The last case left the captions the other way round, so they are set again before the
    // caption text is written. The row index then starts at 0 but the column index at 1, hence
    // at(0).at(1).
    control->setCaptionRow(true);
    control->setCaptionCol(false);
    control->setValue("Name", 0, 1);
    EXPECT_EQ(control->Value(-2, -2).at(0).at(1), Variant("Name"));
    EXPECT_EQ(cellText(0, 1), "Name");
}

TEST_F(GrdFixture, WritingAnArrayGrowsTheGridAndNeverShrinksIt) {
    control->setCols(2);
    control->setValue(rows(
        {row({"a", "b"}), row({"c", "d"}), row({"e", "f"}), row({"g", "h"}), row({"i", "j"})}));
    EXPECT_EQ(control->Rows(), 5);
    // One row of three cells widens the grid from two columns to three, yet the rows below it
    // stay: "c" in row 2 and "j" in row 5 must survive a write that covers row 1 only.
    control->setValue(rows({row({"x", "y", "z"})}));
    EXPECT_EQ(control->Rows(), 5);
    EXPECT_EQ(control->Cols(), 3);
    const QStringList seen{cellText(1, 1), cellText(1, 3), cellText(2, 1), cellText(5, 2)};
    EXPECT_EQ(seen, QStringList({"x", "z", "c", "j"}));
    // The caption row is written from index 0.
    control->setValue(rows({row({"A", "B", "C"}), row({"1", "2", "3"})}, 0));
    // TextMatrix counts the inner grid's own columns from 0. No caption column is shown, so
    // logical column 2, which holds "B", is inner column 1.
    EXPECT_EQ(grid().TextMatrix(0, 1), "B");
}

TEST_F(GrdFixture, BooleanCellsShowPicturesAndReadByTheNullRule) {
    control->setCols(2);
    control->setRows(4);
    control->setVarType(2, 11);
    // What is read depends on the column's Null setting as well as on the value: a written Null
    // reads as False where Null is not allowed and as Null where it is. An empty Variant also
    // reads as Null where that is allowed.
    struct Case {
        Variant written;
        bool nullAllowed;
        Variant read;
    } cases[] = {
        {true, false, true},        {false, false, false}, {vb::Null, false, false},
        {vb::Null, true, vb::Null}, {true, true, true},    {Variant(), true, vb::Null},
    };
    for (const Case &c : cases) {
        control->setNullAllowed(2, c.nullAllowed);
        control->setValue(c.written, 1, 2);
        EXPECT_EQ(control->Value(1, 2), c.read)
            << vb::CStr(c.written).toStdString() << c.nullAllowed;
    }
    // Three pictures the user tells apart: check mark, empty box, grey box.
    QSet<QRgb> centres;
    for (const Variant &v : {Variant(true), Variant(false), Variant(vb::Null)}) {
        control->setValue(v, 2, 2);
        const QImage image = grid().grab(grid().cellRect(2, 1)).toImage();
        // The centre pixel stands for the whole picture. The set drops equal colours, so its size
        // reaches 3 only if all three states differ there.
        centres.insert(image.pixel(image.width() / 2, image.height() / 2));
    }
    EXPECT_EQ(centres.size(), 3);
    // A cell never written reads as the grey box.
    control->setNullAllowed(2, true);
    // Nothing is written to this cell between the two reads, yet it turns from Null to False with
    // the setting: the Null rule is applied when a cell is read, not when it is stored.
    EXPECT_EQ(control->Value(3, 2), Variant(vb::Null));
    control->setNullAllowed(2, false);
    EXPECT_EQ(control->Value(3, 2), Variant(false));
}

TEST_F(GrdFixture, EmptyTextReadsByTheNullRuleAndNumbersKeepTheirType) {
    control->setCols(2);
    control->setVarType(2, 5);
    control->setValue("", 1, 1);
    EXPECT_TRUE(control->Value(1, 1).isEmpty());
    // The cell is not written again: allowing Null on the column is enough to change what the same
    // content reads as.
    control->setNullAllowed(1, true);
    EXPECT_TRUE(control->Value(1, 1).isNull());
    control->setValue(12.5, 1, 2);
    EXPECT_EQ(control->Value(1, 2), Variant(12.5));
    EXPECT_EQ(control->Value(1, 2).varType(), vb::vbDouble);
}

TEST_F(GrdFixture, OptionColumnsShowTheTextsAndHoldTheValues) {
    control->setCols(1);
    control->setVarType(1, 3);
    auto format = std::make_shared<com::StdDataFormat>();
    format->setType(1);
    // The format lists pairs of a shown text and its value. A doubled quote inside a text stands
    // for one quote, so the third entry is shown as Say "hi".
    format->setFormat(R"(Options("Text",8,"Long",3,"Say ""hi""",11))");
    control->setDataFormat(1, format);
    struct Case {
        Variant value;
        QString shown;
    } cases[] = {
        {std::int16_t(8), "Text"}, {std::int16_t(3), "Long"}, {std::int16_t(11), "Say \"hi\""}};
    for (const Case &c : cases) {
        control->setValue(c.value, 1, 1);
        EXPECT_EQ(cellText(1, 1), c.shown);
        // Both sides are compared as Long, so the value may come back in another integer type than
        // the Integer written.
        EXPECT_EQ(vb::CLng(control->Value(1, 1)), vb::CLng(c.value)) << c.shown.toStdString();
    }
}

// Each cell is read by its own column's settings alone, whatever column
// was read before it: the columns of the table designer, read in every
// order.
TEST_F(GrdFixture, EachReadStandsAloneWhateverWasReadBefore) {
    // Makes a custom format. The true value is set only when one is passed, which here is done for
    // the joined list alone.
    auto options = [](const QString &text, const Variant &trueValue = Variant()) {
        auto format = std::make_shared<com::StdDataFormat>();
        format->setType(com::StdDataFormat::fmtCustom);
        format->setFormat(text);
        if (!trueValue.isEmpty())
            format->setTrueValue(trueValue);
        return format;
    };
    // A list entry has three parts: the first left empty, then the caption, then the value.
    auto entry = [](const QString &caption, const Variant &value) {
        return Variant::array({Variant(), Variant(caption), value});
    };
    // The caption and the value differ on purpose: the user sees customers.id, while the cell
    // holds the two names parted by a null character. A read that cut the text at that character
    // would lose the second name.
    Variant list = Variant::array({entry(QString(), Variant(QString())),
                                   entry("customers.id", Variant(QStringLiteral("customers") +
                                                                 QChar(0) + QStringLiteral("id")))},
                                  1);
    const Variant targets = tessary::Global::ValueUtility().JoinArray(list);
    struct Column {
        const char *what;
        int varType;
        bool nullAllowed;
        std::shared_ptr<com::StdDataFormat> format;
        Variant written;
    } columns[] = {
        {"name", 8, false, nullptr, Variant("qty")},
        {"type list", 3, false, options(R"(Options("Text",202,"Long",3,"Double",5))"),
         Variant(std::int32_t(3))},
        {"size", 3, true, nullptr, Variant(std::int32_t(20))},
        {"check box", 11, false, nullptr, Variant(true)},
        {"choice", 12, false, options(R"(Options("-",False,"Unique",True,"Primary",1))"),
         Variant(std::int32_t(1))},
        {"joined list", 8, false, options(QStringLiteral("Options"), targets),
         Variant(QStringLiteral("customers") + QChar(0) + QStringLiteral("id"))},
        {"position", 2, false, nullptr, Variant(std::int16_t(1))},
    };
    const int count = int(std::size(columns));
    control->setCols(count);
    control->setRows(1);
    // Logical columns start at 1 and the C++ array at 0, hence c - 1. Each column gets its type,
    // Null rule and format before its value, so that the value is written under the final
    // settings.
    for (int c = 1; c <= count; ++c) {
        const Column &k = columns[c - 1];
        control->setVarType(c, k.varType);
        control->setNullAllowed(c, k.nullAllowed);
        if (k.format)
            control->setDataFormat(c, k.format);
        control->setValue(k.written, 1, c);
    }
    // The first reading of each column is the yardstick for the later ones. It is checked against
    // the written values as text first, since a yardstick that was wrong itself would prove
    // nothing.
    std::vector<Variant> alone;
    for (int c = 1; c <= count; ++c)
        alone.push_back(control->Value(1, c));
    for (int c = 1; c <= count; ++c)
        EXPECT_EQ(vb::CStr(alone[c - 1]), vb::CStr(columns[c - 1].written)) << columns[c - 1].what;
    // Goes through each ordered pair, a column after itself included: 7 columns give 49 checks.
    for (int before = 1; before <= count; ++before)
        for (int c = 1; c <= count; ++c) {
            // The result is dropped on purpose; the read is made only for what it might leave
            // behind for the next one.
            control->Value(1, before);
            EXPECT_EQ(control->Value(1, c), alone[c - 1])
                << columns[c - 1].what << " read after " << columns[before - 1].what;
        }
}

TEST_F(GrdFixture, LateBoundHostsReachTheMembers) {
    const com::ObjectPtr object = control;
    // Index arguments come first and the new value last, so {3, 11} below sets column 3 to type
    // 11. Cols has to come first, because the members that take a column refuse one outside the
    // grid.
    com::callByName(object, u"Cols", com::InvokePropertyPut, {3});
    com::callByName(object, u"VarType", com::InvokePropertyPut, {3, 11});
    com::callByName(object, u"Value", com::InvokePropertyPut, {1, 2, "two"});
    com::callByName(object, u"Value", com::InvokePropertyPut, {2, 3, true});
    EXPECT_EQ(cellText(1, 2), "two");
    com::callByName(object, u"ColAlignment", com::InvokePropertyPut, {2, std::int16_t(7)});
    EXPECT_EQ(control->ColAlignment(2), 7);
    auto format = std::make_shared<com::StdDataFormat>();
    // An object is assigned by reference, so this needs the PutRef call instead of the plain put;
    // the very same format object must come back.
    com::callByName(object, u"DataFormat", com::InvokePropertyPutRef, {1, Variant(format)});
    EXPECT_EQ(control->DataFormat(1), format);
    EXPECT_EQ(com::callByName(object, u"Value", com::InvokePropertyGet, {2, 3}), Variant(true));
    EXPECT_EQ(com::callByName(object, u"Rows", com::InvokePropertyGet), Variant(2));
    // Without indexes, Value returns the data rows and columns only. The two rows come from the
    // write to row 2 above, which grew the grid.
    const Variant all = com::callByName(object, u"Value", com::InvokePropertyGet);
    EXPECT_EQ(boundsOf(all), (Bounds{1, 2, 1, 3}));
}

TEST_F(GrdFixture, NewRowsTakeTheEmptyContentOfTheirColumn) {
    control->setCols(2);
    control->setVarType(1, 11);
    control->setNullAllowed(1, true);
    control->setValue(true, 1, 1);
    // Rows 2 and 3 are new. They start as Null because the column is Boolean and allows it, while
    // row 1 keeps its True.
    control->setRows(3);
    EXPECT_EQ(control->Value(1, 1), Variant(true));
    EXPECT_EQ(control->Value(3, 1), Variant(vb::Null));
    control->setRows(1);
    // The inner grid counts the caption row too, so one data row makes two.
    EXPECT_EQ(grid().Rows(), 2);
}

TEST_F(GrdFixture, AppendAndInsertRaiseAfterAddNewOnce) {
    control->setCols(2);
    control->setValue(rows({row({"a", "1"}), row({"b", "2"})}));
    int added = 0;
    control->AfterAddNew.connect([&] { ++added; });
    control->AppendRow();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(control->Rows(), 3);
    EXPECT_EQ(control->Row(), 3);
    EXPECT_EQ(control->col(), 1);
    // AppendRow left row 3 current. InsertRow works at the current row, so row 2 is chosen first;
    // the new row takes its place and "b" moves down to row 3.
    control->setRow(2);
    control->InsertRow();
    EXPECT_EQ(added, 2);
    EXPECT_EQ(control->Rows(), 4);
    EXPECT_EQ(cellText(2, 1), "");
    EXPECT_EQ(cellText(3, 1), "b");
    // The inserted row is still the current one, so it is the row removed and "b" returns to row
    // 2.
    control->DeleteRow();
    EXPECT_EQ(cellText(2, 1), "b");
    EXPECT_EQ(control->Rows(), 3);
}

TEST_F(GrdFixture, PerColumnMembersRefuseColumnsOutsideTheGrid) {
    control->setCols(2);
    EXPECT_EQ(control->VarType(2), 8);
    // With two columns and no caption column shown, 0 lies just below the valid range and 3 just
    // above it.
    for (int bad : {0, 3, -1})
        EXPECT_THROW(control->VarType(bad), vb::VbError) << bad;
    // A negative row is refused when it comes with an ordinary column; -1 and -2 name the whole
    // grid when given for both.
    EXPECT_THROW(control->setValue("x", -1, 1), vb::VbError);
    EXPECT_THROW(control->Value(9, 1), vb::VbError);
}

TEST_F(GrdFixture, MergingTakesTheCaptionColumnIntoTheCount) {
    control->setCaptionCol(true);
    control->setCols(3);
    control->SetMergingColumns(2);
    EXPECT_EQ(grid().MergeCells(), forms::flexMergeRestrictRows);
    // Two merging columns means the caption column and the first data column, inner columns 0 and
    // 1; the second data column stays out.
    EXPECT_EQ((std::vector<bool>{grid().MergeCol(0), grid().MergeCol(1), grid().MergeCol(2)}),
              (std::vector<bool>{true, true, false}));
}

TEST_F(GrdFixture, StoredGridComesBackWithCaptionsCellsAndWidths) {
    control->setCaptionCol(true);
    control->setCols(2);
    control->setRows(3);
    // Both array levels start at 0, so the first row fills the captions and the first cell of each
    // row the caption column.
    control->setValue(rows({row({"", "Name", "Type"}, 0), row({"1", "id", "Long"}, 0),
                            row({"2", "name", "Text"}, 0), row({"3", "kind", "Text"}, 0)},
                           0));
    // The widths start at 0 as well: 300 belongs to the caption column and 1500 to the first data
    // column, which is inner column 1 in the check at the end.
    control->setColWidths(Variant::array({Variant(300), Variant(1500), Variant(900)}, 0));
    forms::PropertyBag bag;
    control->WriteProperties(bag);
    EXPECT_EQ(bag.ReadProperty("Cols"), Variant(2));
    EXPECT_FALSE(bag.contains("CaptionRow")); // the default is not stored

    // A second control is read back, so that whatever it shows can only have come through the bag.
    auto again = forms::makeControl<tessary::grd>(window.get());
    again->ReadProperties(bag);
    EXPECT_TRUE(again->CaptionCol());
    EXPECT_EQ(again->Rows(), 3);
    EXPECT_EQ(again->Cols(), 2);
    EXPECT_EQ(again->Text(0, 2), "Type");
    EXPECT_EQ(again->Text(3, 1), "kind");
    EXPECT_EQ(again->Text(2, 0), "2");
    EXPECT_EQ(again->MSFlexGrid1()->ColWidth(1), 1500);
}

// The grid's font is kept under "Font" when it is not the container's, and
// the cells show it again when the control is read back.
TEST_F(GrdFixture, TheFontIsStoredAndComesBack) {
    // Written before any font is set; the bag is used again at the end, to show that a control
    // read from it keeps its container's font.
    forms::PropertyBag plain;
    control->WriteProperties(plain);
    EXPECT_FALSE(plain.contains("Font")) << "the container's font is not stored";

    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSize(13);
    font.setBold(true);
    control->setFont(font);
    EXPECT_EQ(grid().font(), font);
    forms::PropertyBag bag;
    control->WriteProperties(bag);
    EXPECT_EQ(bag.ReadProperty("Font"), Variant(font.toString()));

    auto again = forms::makeControl<tessary::grd>(window.get());
    again->ReadProperties(bag);
    EXPECT_EQ(again->Font(), font);
    // The inner grid draws the cells, so the font must reach it and not just the control's own
    // property.
    EXPECT_EQ(again->MSFlexGrid1()->font(), font);
    auto fresh = forms::makeControl<tessary::grd>(window.get());
    fresh->ReadProperties(plain);
    EXPECT_EQ(fresh->Font().toString(), fresh->Ambient().Font().toString());
}

TEST_F(GrdFixture, GridWithoutDataRowsStoresItsCaptionRowAlone) {
    control->setCols(2);
    control->setValue(rows({row({"A", "B"})}, 0));
    // The captions were written alone, at index 0, and must outlive both the removal of the data
    // rows and the trip through the bag.
    control->setRows(0);
    forms::PropertyBag bag;
    control->WriteProperties(bag);
    auto again = forms::makeControl<tessary::grd>(window.get());
    again->ReadProperties(bag);
    EXPECT_EQ(again->Rows(), 0);
    EXPECT_EQ(again->Text(0, 2), "B");
}

// While the form is designed, a click on a column's heading makes the
// heading row current; on a running form the column stays selected below it.
TEST(GrdOnAForm, AHeadingClickTakesTheHeadingRowOnlyWhileTheFormIsDesigned) {
    for (const bool designing : {true, false}) {
        SCOPED_TRACE(designing ? "designed" : "running");
        QWidget window;
        window.resize(420, 200);
        auto *layout = new QVBoxLayout(&window);
        auto form = std::make_shared<forms::Form>(&window);
        auto control = forms::makeControl<tessary::grd>();
        form->Controls().Site(control, QStringLiteral("grd1"));
        layout->addWidget(control.get());
        control->setCols(3);
        control->setRows(2);
        // User mode is the opposite of designing. It is set before the window is shown and
        // clicked, as the click is handled by the mode then in force.
        form->setUserMode(!designing);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        forms::FlexGrid &g = *control->MSFlexGrid1();
        // Row 0 is the heading row, and inner column 1 is the middle one of three as no caption
        // column is shown.
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(0, 1).center());
        // On a running form the current row becomes 1, the first data row, and the selection runs
        // from there to row 2, the last one.
        EXPECT_EQ(g.Row(), designing ? 0 : 1);
        EXPECT_EQ(g.Col(), 1) << "a column short of the last is no whole selection of columns";
        if (!designing) {
            EXPECT_EQ(g.RowSel(), 2) << "the column is selected to its last row";
        }
        form->Unload();
    }
}

} // namespace
