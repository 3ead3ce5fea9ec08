/*
 * Checks the page that edits a text box's data format: none, a date format, a custom text or a
 * list of options. The control and the test share one StdDataFormat, which the page reads on
 * selection and writes on Apply. Options are shown in a two-column grid and stored as a text such
 * as Options("a",1%), with each value written as a Visual Basic literal. The remaining tests cover
 * refused values, unreadable lists and controls that have no format at all.
 */
#include "platform/com/stddataformat.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/propertysheet.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/conversions.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/outsidehelpers.h"
#include "rok2/propertypages/grd.h"
#include "rok2/propertypages/ppgtxtformat.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "tests/rok2/propertypages/errordialog.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

class FormatPage : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        window.resize(400, 300);
        // The control gets the very object the tests hold, so what Apply writes can be read
        // straight from format.
        form->Controls().Site(box, QStringLiteral("txt1"))->setDataFormat(format);
        page = static_cast<ppgTxtFormat *>(sheet.AddPage(std::make_unique<ppgTxtFormat>()));
        sheet.show();
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    }
    void select() { sheet.setSelection({box}); }
    // Rows count from 1 and include no heading here. Column 1 holds the option's text and column 2
    // its value as a literal, so the pair "a" and 1% reads "a=1%".
    QStringList cells() const {
        QStringList out;
        for (int r = 1; r <= page->grdOptList()->Rows(); ++r)
            out << vb::CStr(page->grdOptList()->Value(r, 1)) + "=" +
                       vb::CStr(page->grdOptList()->Value(r, 2));
        return out;
    }

    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<txt> box = forms::makeControl<txt>();
    std::shared_ptr<com::StdDataFormat> format = std::make_shared<com::StdDataFormat>();
    forms::PropertySheet sheet;
    ppgTxtFormat *page = nullptr;
};

TEST_F(FormatPage, ReadsEveryKindOfFormat) {
    // The grid shows these values as literals: the 32-bit 5 as 5&, with the suffix of a Long, and
    // the string s in quotes.
    std::vector<Variant> joinedRows{Variant::array({"x", std::int32_t(5)}, 1),
                                    Variant::array({"y", "s"}, 1)};
    Variant joinedList = Variant::array(joinedRows, 1);
    // When the format text is the bare word Options, the list itself comes from TrueValue in this
    // joined form.
    const Variant joined = rok2::valueUtility().JoinArray(joinedList);
    // Type 0 means None whatever the text says, type 1 is decided by the text, and type 2 selects
    // no entry. Blanks around list items are ignored, and a last text without a value is dropped.
    // The raw string of the "z" case ends at its first bracket and quote, so that list is read
    // without a closing bracket.
    const struct Case {
        int type;
        const char *format;
        Variant trueValue;
        QString entry; // "" for none selected
        QStringList rows;
        QString shownDateTime;
    } cases[] = {
        {0, "dd/mm", {}, "None", {}, {}},
        {1, "dd/mm", {}, "Custom", {}, {}},
        {1, "Short Date", {}, "Date/Time", {}, "Short Date"},
        {1, R"(Options("a",1%, "b",  2%))", {}, "Options", {"a=1%", "b=2%"}, {}},
        {1, R"(Options("a",1%,"b"))", {}, "Options", {"a=1%"}, {}},
        {1, R"(Options("a","z")", {}, "Options", {"a=\"z\""}, {}},
        {1, "Options", joined, "Options", {"x=5&", "y=\"s\""}, {}},
        {2, "dd/mm", {}, "", {}, {}},
    };
    for (const Case &c : cases) {
        format->setType(c.type);
        format->setFormat(QString::fromUtf8(c.format));
        format->setTrueValue(c.trueValue);
        // The page reads the format only on selection, so all three properties are set before
        // this.
        select();
        EXPECT_EQ(page->cboFType()->currentText(), c.entry) << c.format;
        EXPECT_FALSE(page->Changed()) << c.format;
        if (c.entry == "Options") {
            EXPECT_EQ(cells(), c.rows) << c.format;
            EXPECT_EQ(page->txtListCount()->text(), QString::number(c.rows.size()));
        }
        if (!c.shownDateTime.isEmpty()) {
            EXPECT_EQ(page->cboDateTimeFormat()->currentText(), c.shownDateTime);
        }
        if (c.entry == "Custom") {
            EXPECT_EQ(page->txtFormat()->text(), "dd/mm");
        }
    }
}

TEST_F(FormatPage, EditsMarkChangedAndOnlyApplyWrites) {
    format->setType(1);
    format->setFormat(QStringLiteral("dd/mm"));
    select();
    page->txtFormat()->selectAll();
    QTest::keyClicks(page->txtFormat(), "yyyy");
    EXPECT_TRUE(page->Changed());
    EXPECT_EQ(format->Format(), "dd/mm");
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(format->Format(), "yyyy");
    EXPECT_FALSE(page->Changed());

    select();
    // Choosing None alters the type alone; the text "yyyy" stays in the format and is there if the
    // user switches back.
    page->cboFType()->setCurrentIndex(0); // None keeps the format text
    EXPECT_TRUE(page->Changed());
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(format->Type(), 0);
    EXPECT_EQ(format->Format(), "yyyy");
}

TEST_F(FormatPage, OptionListIsEditedInTheGridAndWrittenAsText) {
    format->setType(1);
    format->setFormat(QStringLiteral(R"(Options("a",1%))"));
    select();
    // The count box drives the size of the grid, so typing 2 adds an empty second row.
    page->txtListCount()->setText(QStringLiteral("2"));
    EXPECT_EQ(page->grdOptList()->Rows(), 2);
    page->grdOptList()->setCol(1);
    page->grdOptList()->setRow(2);
    QLineEdit *editor = page->grdOptList()->txtEdi();
    QTest::keyClicks(editor, "b");
    QTest::keyClick(editor, Qt::Key_Tab);
    // Tab has moved the same editor on to the value column. The blanks are trimmed and 7 is stored
    // as the Integer literal 7%.
    QTest::keyClicks(editor, "  7");
    ASSERT_TRUE(sheet.Apply()); // the open cell counts
    EXPECT_EQ(format->Format(), R"(Options("a",1%,"b",7%))");

    page->txtListCount()->setText(QStringLiteral("0"));
    ASSERT_TRUE(sheet.Apply());
    // A list without rows is still an option list and is written with empty brackets.
    EXPECT_EQ(format->Format(), "Options()");
}

TEST_F(FormatPage, RefusedValueIsReportedAndNothingIsLost) {
    format->setType(1);
    format->setFormat(QStringLiteral(R"(Options("a",1%))"));
    select();
    // Column 2 takes literals, so free text without quotes cannot be turned into a value.
    page->grdOptList()->setCol(2);
    page->grdOptList()->setRow(1);
    QLineEdit *editor = page->grdOptList()->txtEdi();
    editor->selectAll();
    QTest::keyClicks(editor, "not a literal");
    QString reported;
    forms::ScriptedAnswerer answers;
    // The error dialog opens inside Apply and would wait for a user, so the answer is set up
    // first.
    answerErrorDialog(answers, reported);
    EXPECT_FALSE(sheet.Apply());
    EXPECT_TRUE(reported.startsWith("The option list cannot be applied")) << reported.toStdString();
    // The old format stays whole, the page stays changed, and the cell keeps the typed text for
    // correction.
    EXPECT_EQ(format->Format(), R"(Options("a",1%))");
    EXPECT_TRUE(page->Changed());
    EXPECT_EQ(vb::CStr(page->grdOptList()->Value(1, 2)), "not a literal");
}

TEST_F(FormatPage, AnUnreadableOptionListIsReportedWithAbortRetryIgnore) {
    format->setType(1);
    format->setFormat(QStringLiteral(R"(Options("a",not a literal))"));
    forms::ScriptedAnswerer answers;
    answers.act(forms::PromptKind::Form, [](forms::Prompt &prompt) {
        auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
        ASSERT_NE(dialog, nullptr) << "the library's error dialog";
        // isHidden asks about the button itself, whereas isVisible would also depend on the dialog
        // being on screen.
        for (int i : {1, 2, 3})
            EXPECT_FALSE(dialog->cmdCmd(i)->isHidden()) << i;
        dialog->cmdCmd(1)->click(); // Abort ends the load
    });
    select();
    // One prompt in all: Abort neither tries the load again nor goes on to a further message.
    EXPECT_EQ(answers.asked().size(), 1u);
    EXPECT_FALSE(page->Changed());
}

TEST_F(FormatPage, AControlWithoutFormatDisablesThePage) {
    auto bare = forms::makeControl<txt>();
    form->Controls().Site(bare, QStringLiteral("txt2"));
    sheet.setSelection({bare});
    // With no format object there is nothing to edit. Apply still succeeds, so the page does not
    // hold up the sheet, and selecting a control with a format enables it again.
    EXPECT_FALSE(page->isEnabled());
    EXPECT_TRUE(sheet.Apply());
    select();
    EXPECT_TRUE(page->isEnabled());
}

} // namespace
