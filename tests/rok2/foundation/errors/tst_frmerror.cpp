/*
 * Checks the error dialog frmError: which pages it builds from run-time and provider errors, what
 * its buttons do, and which number the static Pop returns. Tests that go through Pop usually leave
 * an error pending, queue a scripted answer for the form prompt and then call Pop; the queued
 * lambda runs while the dialog is up, inspects it and clicks a button, and that click becomes
 * Pop's result. Other tests fill a dialog themselves with setPages, then call ShowPage or read
 * reportText. The pending error, the help opener and the language override outlive a single
 * dialog, so the fixture resets them around each test.
 */
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/twips.h"
#include "platform/sys/help.h"
#include "platform/sys/language.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/frmerror.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWindow>

#include <gtest/gtest.h>

using forms::PromptKind;
using rok2::frmError;

namespace {

// Gives each test an empty vb::Err() and US English captions, and holds the helpers that raise
// errors and read the dialog a prompt carries.
class ErrorDialog : public ::testing::Test {
protected:
    // The language override has to be in place before Reinitialize, which picks it up; the
    // expected captions such as "Abort" and "More >>" depend on it.
    void SetUp() override {
        sys::setUserDefaultLanguageOverride(sys::LanguageEnglishUS);
        basLocale::Reinitialize();
        vb::Err().Clear();
    }
    // The empty opener drops whatever lambda a test installed. One of them captures a local vector
    // by reference, which no longer exists once the test body has ended. The language is again
    // reset before Reinitialize, so that the locale does not stay on the override.
    void TearDown() override {
        vb::Err().Clear();
        frmError::setHelpOpener({});
        sys::setUserDefaultLanguageOverride(std::nullopt);
        basLocale::Reinitialize();
    }

    // A pending run-time error as a failed statement leaves it.
    static void raisePending(std::int32_t number, const QString &description,
                             const QString &source = QStringLiteral("Rok2"),
                             const QString &helpFile = {}, std::int32_t helpContext = 0) {
        // resumeNext swallows the raise, so control comes back here while the error's details stay
        // in vb::Err(), where Pop finds them when it is given no error object.
        vb::resumeNext([&] { vb::raiseError(number, description, source, helpFile, helpContext); });
    }

    // Takes the records by value so that they can be moved into the list. An empty argument gives
    // a list without entries, which is a different input to Pop than the null pointer other calls
    // pass as {}.
    static ado::ErrorsPtr providerErrors(std::vector<ado::ErrorRecord> records) {
        auto errors = std::make_shared<ado::Errors>();
        for (ado::ErrorRecord &r : records)
            errors->append(std::move(r));
        return errors;
    }

    // Uses EXPECT and not ASSERT because ASSERT leaves a function with a plain return, which does
    // not compile where a value is returned. When the prompt holds another kind of form, the
    // failure is recorded and the result is null.
    static frmError *dialogOf(const forms::Prompt &prompt) {
        auto *dialog = qobject_cast<frmError *>(prompt.dialog);
        EXPECT_TRUE(dialog) << "the form asked is not the error dialog";
        return dialog;
    }

    // isHidden reads the button's own state. isVisible would also depend on whether the dialog
    // around it is on screen at that moment.
    static std::vector<bool> answerButtonsShown(const frmError &dialog) {
        return {!dialog.cmdCmd(1)->isHidden(), !dialog.cmdCmd(2)->isHidden(),
                !dialog.cmdCmd(3)->isHidden()};
    }
};

// Stands for a provider error without a help file, so the help button is disabled on its page. The
// number is a signed 32-bit value: -2147217900 has the bits 0x80040E14. The 1 after the source is
// the native error, and "42000" appears in the SQL box.
const ado::ErrorRecord syntaxError{-2147217900,
                                   QStringLiteral("near \"SELEC\": syntax error"),
                                   QStringLiteral("SQLite"),
                                   1,
                                   QStringLiteral("42000"),
                                   {},
                                   0};
// Differs from syntaxError in carrying a help file and context, so its page has the help button
// enabled.
const ado::ErrorRecord constraintError{-2147467259,
                                       QStringLiteral("UNIQUE constraint failed: t.id"),
                                       QStringLiteral("SQLite"),
                                       2067,
                                       QStringLiteral("23000"),
                                       QStringLiteral("sqlite.chm"),
                                       77};

// Fills a page directly, for tests that need neither a pending error nor a provider list. The
// context comes before the help file here, so a call that wants only a help file still has to pass
// a context.
frmError::Page makePage(const QString &description, std::int32_t number, const QString &source = {},
                        const QString &sql = {}, std::int32_t context = 0,
                        const QString &helpFile = {}) {
    frmError::Page page;
    page.Description = description;
    page.Number = number;
    page.Source = source;
    page.SQL = sql;
    page.HelpContext = context;
    page.HelpFile = helpFile;
    return page;
}

} // namespace

// The button code sets how many answers are offered: 0 shows one button, 1 shows two, 2 shows
// three. The answer is the clicked index plus 2, so buttons 1, 2 and 3 give 3, 4 and 5. A lone OK
// therefore answers 3, just as Abort does.
TEST_F(ErrorDialog, ButtonCodesOfferTheirButtonsAndAnswers) {
    struct Case {
        std::int32_t buttons;
        int clicked; // index of cmdCmd
        std::vector<bool> shown;
        QString firstCaption;
        std::int32_t answer;
    };
    const Case cases[] = {
        {0, 1, {true, false, false}, QStringLiteral("OK"), 3},
        {1, 1, {true, true, false}, QStringLiteral("Abort"), 3},
        {1, 2, {true, true, false}, QStringLiteral("Abort"), 4},
        {2, 1, {true, true, true}, QStringLiteral("Abort"), 3},
        {2, 2, {true, true, true}, QStringLiteral("Abort"), 4},
        {2, 3, {true, true, true}, QStringLiteral("Abort"), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.buttons << ", button " << c.clicked);
        // Raised anew for each case, because the error is cleared at the end of the loop body.
        // Without a pending error Pop would answer 5 and never run the lambda.
        raisePending(13, QStringLiteral("Type mismatch"));
        forms::ScriptedAnswerer answers;
        // act only queues the lambda; it runs inside the Pop call below. Capturing by reference is
        // fine because the loop variables outlive that call.
        answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
            frmError *dialog = dialogOf(prompt);
            // A failing ASSERT returns from the lambda only, so Pop still has to come back and the
            // checks after it still run.
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(frmError::busy());
            EXPECT_EQ(prompt.title, QStringLiteral("Corvane Velmora: Init"));
            EXPECT_EQ(answerButtonsShown(*dialog), c.shown);
            EXPECT_EQ(dialog->cmdCmd(1)->text(), c.firstCaption);
            // Code 0 leaves the captions of the hidden buttons unchecked. Code 1 checks the third
            // caption too, although that button is hidden.
            if (c.buttons != 0) {
                EXPECT_EQ(dialog->cmdCmd(2)->text(), QStringLiteral("Retry"));
                EXPECT_EQ(dialog->cmdCmd(3)->text(), QStringLiteral("Ignore"));
            }
            dialog->cmdCmd(c.clicked)->click();
        });
        EXPECT_EQ(frmError::Pop(c.buttons, QStringLiteral("Corvane Velmora: Init"), nullptr, {}),
                  c.answer);
        EXPECT_FALSE(frmError::busy());
        EXPECT_EQ(answers.asked().size(), 1u);
        vb::Err().Clear();
    }
}

// Closing the window counts as answer 3, the same as the first button, even when three answers are
// offered. The dialog object must survive the close: the lambda reads its visibility and answer
// afterwards, and Pop still needs the answer.
TEST_F(ErrorDialog, CloseBoxAnswersLeaveAndOnlyHides) {
    raisePending(5, QStringLiteral("Invalid procedure call or argument"));
    forms::ScriptedAnswerer answers;
    bool stillThere = false;
    answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
        frmError *dialog = dialogOf(prompt);
        // windowHandle() is null until the widget has a native window, so it is checked before the
        // close goes through it.
        ASSERT_TRUE(dialog && dialog->windowHandle());
        // The window system's close, as the close box or Alt+F4 sends it.
        dialog->windowHandle()->close();
        stillThere = !dialog->isVisible() && dialog->answer() == 3;
    });
    EXPECT_EQ(frmError::Pop(2, QStringLiteral("Corvane Velmora"), nullptr, {}), 3);
    EXPECT_TRUE(stillThere);
}

// No pending error together with either no list or an empty list means there is nothing to report.
// Pop then returns 5, the value of the Ignore button, so a caller can handle the result as it
// handles an ignored error.
TEST_F(ErrorDialog, NothingToShowAnswersGoOnWithoutAsking) {
    forms::ScriptedAnswerer answers; // no answer: any question would fail
    EXPECT_EQ(frmError::Pop(2, QStringLiteral("x"), nullptr, {}), 5);
    EXPECT_EQ(frmError::Pop(0, QStringLiteral("x"), nullptr, providerErrors({})), 5);
    EXPECT_TRUE(answers.asked().empty());
}

// Only one dialog may be up at a time. A nested Pop returns 0, which no button gives, so the
// caller can tell that its error was not shown. The nested call passes a provider error on
// purpose: with nothing to show it would be a different case. The single entry in asked() shows
// that no second prompt came up.
TEST_F(ErrorDialog, ReportWhileOnScreenAnswersZero) {
    raisePending(91, QStringLiteral("Object variable or With block variable not set"));
    forms::ScriptedAnswerer answers;
    // Starts at -1 so that the 0 expected below can only come from the nested call.
    std::int32_t inner = -1;
    answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
        // Another window's event reports while the dialog is open.
        inner = frmError::Pop(2, QStringLiteral("again"), nullptr, providerErrors({syntaxError}));
        dialogOf(prompt)->cmdCmd(3)->click();
    });
    EXPECT_EQ(frmError::Pop(2, QStringLiteral("Corvane Velmora"), nullptr, {}), 5);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(answers.asked().size(), 1u);
}

// The run-time error takes the first page and the provider errors follow in list order, so one
// pending error and two records give three pages.
TEST_F(ErrorDialog, PagesOfRuntimeAndProviderErrors) {
    raisePending(3021, QStringLiteral("Either BOF or EOF is True"), QStringLiteral("dvw"),
                 QStringLiteral("rokhelp.chm"), 4711);
    // The first page shows this value as "6 (0x6)" in the native box under the label "Dll";
    // provider pages show their own native error there under "Native".
    vb::Err().setLastDllError(6);
    forms::ScriptedAnswerer answers;
    answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
        frmError *d = dialogOf(prompt);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->pageCount(), 3);

        struct Shown {
            QString description, number, native, source, sql, nativeLabel;
            bool sqlShown, prev, next, help;
        };
        // On the run-time page the SQL box holds "(VBA)" but is hidden together with its label, so
        // its text and its visibility are compared separately. Previous is disabled on the first
        // page and next on the last, and help is enabled only where the page has a help file.
        const Shown expected[] = {
            {QStringLiteral("Either BOF or EOF is True"), QStringLiteral("3021 (0xBCD)"),
             QStringLiteral("6 (0x6)"), QStringLiteral("dvw"), QStringLiteral("(VBA)"),
             QStringLiteral("Dll"), false, false, true, true},
            {QStringLiteral("near \"SELEC\": syntax error"),
             QStringLiteral("-2147217900 (0x80040E14)"), QStringLiteral("1 (0x1)"),
             QStringLiteral("SQLite"), QStringLiteral("42000"), QStringLiteral("Native"), true,
             true, true, false},
            {QStringLiteral("UNIQUE constraint failed: t.id"),
             QStringLiteral("-2147467259 (0x80004005)"), QStringLiteral("2067 (0x813)"),
             QStringLiteral("SQLite"), QStringLiteral("23000"), QStringLiteral("Native"), true,
             true, false, true},
        };
        // Pages count from 1 and the array from 0. Pop has already shown page 1, so next is
        // clicked only from the second round on.
        for (int p = 1; p <= 3; ++p) {
            SCOPED_TRACE(p);
            if (p > 1)
                d->cmdNext()->click();
            const Shown &e = expected[p - 1];
            EXPECT_EQ(d->currentPage(), p);
            EXPECT_EQ(d->txtDescription()->toPlainText(), e.description);
            EXPECT_EQ(d->txtNumber()->text(), e.number);
            EXPECT_EQ(d->txtNative()->text(), e.native);
            EXPECT_EQ(d->txtSource()->text(), e.source);
            EXPECT_EQ(d->txtSql()->text(), e.sql);
            EXPECT_EQ(d->lblNative()->text(), e.nativeLabel);
            EXPECT_EQ(!d->txtSql()->isHidden(), e.sqlShown);
            EXPECT_EQ(!d->lblSql()->isHidden(), e.sqlShown);
            EXPECT_EQ(d->cmdPrev()->isEnabled(), e.prev);
            EXPECT_EQ(d->cmdNext()->isEnabled(), e.next);
            EXPECT_EQ(d->cmdHelp()->isEnabled(), e.help);
        }
        // Going back from page 3 must land on 2. The answer does not depend on the page on screen:
        // button 1 still gives 3.
        d->cmdPrev()->click();
        EXPECT_EQ(d->currentPage(), 2);
        d->cmdCmd(1)->click();
    });
    EXPECT_EQ(frmError::Pop(2, QStringLiteral("Corvane Velmora"), nullptr,
                            providerErrors({syntaxError, constraintError})),
              3);
}

// An error object passed to Pop replaces the pending error and is not added to it: there is a
// single page with number 52, and the pending 13 does not appear.
TEST_F(ErrorDialog, GivenErrorObjectStandsForThePendingOne) {
    vb::ErrObject other;
    other.setNumber(52);
    other.setDescription(QStringLiteral("Bad file name or number"));
    raisePending(13, QStringLiteral("Type mismatch"));
    forms::ScriptedAnswerer answers;
    answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
        frmError *d = dialogOf(prompt);
        ASSERT_EQ(d->pageCount(), 1);
        EXPECT_EQ(d->page(1).Number, 52);
        d->cmdCmd(1)->click();
    });
    EXPECT_EQ(frmError::Pop(0, QStringLiteral("x"), &other, {}), 3);
}

// Both "\n" and "\r\n" have to start a new block in the description box, so this text makes three
// blocks, numbered 0 to 2. The date given to reportText is invalid on purpose, as only the
// description matters here.
TEST_F(ErrorDialog, BareLineFeedsShowAsLines) {
    frmError dialog;
    dialog.setPages({makePage(QStringLiteral("first\nsecond\r\nthird"), 5)});
    dialog.ShowPage(1);
    const QTextDocument *doc = dialog.txtDescription()->document();
    ASSERT_EQ(doc->blockCount(), 3);
    EXPECT_EQ(doc->findBlockByNumber(1).text(), QStringLiteral("second"));
    EXPECT_EQ(doc->findBlockByNumber(2).text(), QStringLiteral("third"));
    // The report keeps the text as it came.
    EXPECT_TRUE(dialog.reportText(QDateTime()).contains(QStringLiteral("first\nsecond\r\nthird")));
}

// For this exact source, a description with "ORA-" and a number gets the help file ORA.HLP and the
// number as context: "ORA-00942: ..." gives 942, and a blank before the digits is allowed. A
// record with its own help file keeps both of its values. Text without a number, the number 0,
// lower-case "ora-" or another source give no help file; for ORA-00000 even the record's context 3
// becomes 0.
TEST_F(ErrorDialog, OracleMessagesGetTheirHelpContext) {
    const QString oracle = QStringLiteral("Microsoft OLE DB Provider for Oracle");
    struct Case {
        QString source, description, helpFile;
        std::int32_t context;
        QString expectedFile;
        std::int32_t expectedContext;
    };
    const Case cases[] = {
        {oracle,
         QStringLiteral("ORA-00942: table or view does not exist"),
         {},
         0,
         QStringLiteral("ORA.HLP"),
         942},
        {oracle,
         QStringLiteral("ORA-01017: invalid username/password; logon denied"),
         {},
         0,
         QStringLiteral("ORA.HLP"),
         1017},
        {oracle, QStringLiteral("ORA- 12154 x"), {}, 0, QStringLiteral("ORA.HLP"), 12154},
        {oracle, QStringLiteral("ORA-XYZ"), {}, 0, {}, 0},
        {oracle, QStringLiteral("ORA-00000: normal, successful completion"), {}, 3, {}, 0},
        {oracle, QStringLiteral("ORA-00942: x"), QStringLiteral("own.chm"), 5,
         QStringLiteral("own.chm"), 5},
        {oracle, QStringLiteral("ora-00942: x"), {}, 0, {}, 0},
        {QStringLiteral("OraOLEDB"), QStringLiteral("ORA-00942: x"), {}, 0, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        ado::ErrorRecord r;
        r.number = -2147217865;
        r.description = c.description;
        r.source = c.source;
        r.helpFile = c.helpFile;
        r.helpContext = c.context;
        frmError dialog;
        // The fresh error object has no error and adds no page, so page 1 is the provider record.
        dialog.setPages(vb::ErrObject(), providerErrors({r}));
        ASSERT_EQ(dialog.pageCount(), 1);
        EXPECT_EQ(dialog.page(1).HelpFile, c.expectedFile);
        EXPECT_EQ(dialog.page(1).HelpContext, c.expectedContext);
        dialog.ShowPage(1);
        EXPECT_EQ(dialog.cmdHelp()->isEnabled(), !c.expectedFile.isEmpty());
    }
}

// The hexadecimal part shows the 32-bit two's complement pattern without leading zeros, so -1
// becomes 0xFFFFFFFF while 13 stays 0xD.
TEST_F(ErrorDialog, NumberFormat) {
    // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit
    // int, and the minus sign is applied only after the literal has been typed.
    const std::pair<std::int32_t, const char *> cases[] = {
        {0, "0 (0x0)"},
        {13, "13 (0xD)"},
        {-1, "-1 (0xFFFFFFFF)"},
        {-2147217900, "-2147217900 (0x80040E14)"},
        {2147483647, "2147483647 (0x7FFFFFFF)"},
        {-2147483647 - 1, "-2147483648 (0x80000000)"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(frmError::formatNumber(value), QLatin1String(text));
}

// The detail boxes are not hidden while closed; they lie outside the window, and cmdMore switches
// between two window heights. The closed height is checked twice: as loaded from fixed twips, and
// after a round trip from the position of cmdMore.
TEST_F(ErrorDialog, DetailsOpenAndCloseBelowTheAnswers) {
    frmError dialog;
    dialog.setPages(
        {makePage(QStringLiteral("d"), 1, QStringLiteral("s"), QStringLiteral("HY000"))});
    dialog.ShowPage(1);
    dialog.show();
    // As loaded: the details lie below the lower edge.
    EXPECT_FALSE(dialog.detailsShown());
    EXPECT_EQ(dialog.cmdMore()->text(), QStringLiteral("More >>"));
    // A top edge at or beyond the window height means the box lies completely out of sight.
    EXPECT_GE(dialog.txtNumber()->y(), dialog.height());
    // A twip is 1/1440 inch, so at 96 dpi 7065 twips are 471 pixels and 2610 twips are 174.
    EXPECT_EQ(dialog.width(), forms::twipsToPixelsX(7065));
    EXPECT_EQ(dialog.height(), forms::twipsToPixelsY(2610));

    dialog.cmdMore()->click();
    EXPECT_TRUE(dialog.detailsShown());
    EXPECT_EQ(dialog.cmdMore()->text(), QStringLiteral("<< More"));
    const QWidget *sql = dialog.txtSql();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to reach its lower edge.
    // The margin of 90 twips is 6 pixels at 96 dpi.
    EXPECT_EQ(dialog.height(), sql->geometry().bottom() + 1 + forms::twipsToPixelsY(90));
    EXPECT_LT(dialog.cmdCopy()->geometry().bottom(), dialog.height());

    dialog.cmdMore()->click();
    EXPECT_FALSE(dialog.detailsShown());
    EXPECT_EQ(dialog.cmdMore()->text(), QStringLiteral("More >>"));
    EXPECT_EQ(dialog.height(),
              dialog.cmdMore()->geometry().bottom() + 1 + forms::twipsToPixelsY(90));
}

TEST_F(ErrorDialog, RendersOffscreenInTheUsersLanguage) {
    // Replaces the fixture's English before the dialog is built, and the locale is initialized
    // again so that the German captions apply. TearDown undoes both.
    sys::setUserDefaultLanguageOverride(0x0C07); // German (Austria)
    basLocale::Reinitialize();
    frmError dialog;
    dialog.setPages({makePage(QStringLiteral("Die Verbindung ist unterbrochen."), 3709,
                              QStringLiteral("dvw"), frmError::RuntimeErrorMarker)});
    // Pop takes the button code as an argument; a dialog built by hand needs it set, here for all
    // three answers.
    dialog.setButtons(2);
    dialog.ShowPage(1);
    dialog.setWindowTitle(QStringLiteral("Corvane Velmora"));
    dialog.show();
    EXPECT_EQ(dialog.cmdCmd(1)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(dialog.cmdCmd(2)->text(), QStringLiteral("Wiederholen"));
    EXPECT_EQ(dialog.cmdCmd(3)->text(), QStringLiteral("Ignorieren"));
    EXPECT_EQ(dialog.cmdHelp()->text(), QStringLiteral("Hilfe"));
    EXPECT_EQ(dialog.cmdMore()->text(), QStringLiteral("Details >>"));
    EXPECT_EQ(dialog.cmdCopy()->text(), QStringLiteral("Kopieren"));

    // grab() paints the widget into a pixmap, so nothing has to be read back from a real screen.
    // The image is measured in device pixels, which is why the size below is multiplied by the
    // pixel ratio.
    const QImage image = dialog.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), dialog.size() * image.devicePixelRatio());
    // The description box and the buttons are drawn: more than one colour.
    const QRect box = dialog.txtDescription()->geometry();
    // The centre of the box serves as background colour, since the short description sits at the
    // top. The loop walks a row six pixels below the top edge and stops at the first pixel that
    // differs from it; a value of 0, fully transparent black, does not count as drawn.
    const QRgb face = image.pixel(box.center());
    bool drawn = false;
    for (int x = box.left(); x < box.right() && !drawn; ++x)
        drawn = image.pixel(x, box.top() + 6) != face && image.pixel(x, box.top() + 6) != 0;
    EXPECT_TRUE(drawn);
    // The button-face background of the text boxes.
    EXPECT_EQ(dialog.txtNumber()->palette().color(QPalette::Base),
              dialog.palette().color(QPalette::Button));
}

// The file's extension picks the viewer, whatever its case: .chm goes to HtmlHelp with command
// 0x0F, .hlp to WinHelp with command 1. The file name is passed on as the page holds it, with its
// folder and its capitals.
TEST_F(ErrorDialog, HelpGoesToTheViewerByKindOfFile) {
    struct Case {
        QString file;
        frmError::HelpRequest::Kind kind;
        std::int32_t command;
    };
    const Case cases[] = {
        {QStringLiteral("rokhelp.chm"), frmError::HelpRequest::HtmlHelp, 0x0F},
        {QStringLiteral("C:\\Help\\OWN.CHM"), frmError::HelpRequest::HtmlHelp, 0x0F},
        {QStringLiteral("ORA.HLP"), frmError::HelpRequest::WinHelp, 1},
        {QStringLiteral("vb6.Hlp"), frmError::HelpRequest::WinHelp, 1},
    };
    std::vector<frmError::HelpRequest> requests;
    // Records the requests in place of opening a viewer. The lambda refers to the local vector, so
    // it must not be used after this test; TearDown removes it.
    frmError::setHelpOpener([&](const frmError::HelpRequest &r) { requests.push_back(r); });
    for (const Case &c : cases) {
        frmError dialog;
        dialog.setPages({makePage(QStringLiteral("d"), 1, {}, {}, 42, c.file)});
        dialog.ShowPage(1);
        dialog.cmdHelp()->click();
        // back() on an empty vector is undefined, so the test stops here if the click sent no
        // request.
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().kind, c.kind) << c.file.toStdString();
        EXPECT_EQ(requests.back().command, c.command);
        EXPECT_EQ(requests.back().file, c.file);
        EXPECT_EQ(requests.back().context, 42);
    }
    EXPECT_EQ(requests.size(), 4u);
}

// The opener fails for both pages, but only the .chm page tells the user, with the raised error's
// description as text. For the .hlp page the failure is swallowed.
TEST_F(ErrorDialog, MissingHtmlHelpIsSaidWinHelpFailsSilently) {
    frmError::setHelpOpener([](const frmError::HelpRequest &) {
        vb::raiseError(429, QStringLiteral("ActiveX component can't create object"));
    });
    forms::ScriptedAnswerer answers;
    answers.answerMessage(forms::vbOK, [](const forms::Prompt &p) {
        EXPECT_EQ(p.title, QStringLiteral("HTML Help not available"));
        EXPECT_EQ(p.text, QStringLiteral("ActiveX component can't create object"));
        EXPECT_EQ(p.buttons, forms::vbOKOnly);
    });
    frmError dialog;
    dialog.setPages({makePage(QStringLiteral("a"), 1, {}, {}, 1, QStringLiteral("x.chm")),
                     makePage(QStringLiteral("b"), 2, {}, {}, 1, QStringLiteral("x.hlp"))});
    dialog.ShowPage(1);
    dialog.cmdHelp()->click();
    // The opener's error must not stay pending, or a later Pop would take it for something to
    // report.
    EXPECT_EQ(vb::Err().Number(), 0);
    dialog.ShowPage(2);
    dialog.cmdHelp()->click(); // no second message
    EXPECT_EQ(answers.asked().size(), 1u);
}

// The report takes its time as a parameter so that the text can be compared exactly. Seconds are
// cut off, not rounded: 07:05:59 is written as 07:05.
TEST_F(ErrorDialog, ReportTextAsCopied) {
    const QDateTime at(QDate(2026, 3, 9), QTime(7, 5, 59));
    frmError one;
    raisePending(13, QStringLiteral("Type mismatch"), QStringLiteral("Rok2"));
    // A run-time error reports "(VBA)" under SQL, although the dialog hides that box for such a
    // page.
    one.setPages(vb::Err(), {});
    EXPECT_EQ(one.reportText(at), QStringLiteral("Error information 2026-03-09 07:05\r\n"
                                                 "\r\n"
                                                 "\r\n"
                                                 "# 1\r\n"
                                                 "\r\n"
                                                 "Description\r\n"
                                                 "\tType mismatch\r\n"
                                                 "Number\r\n"
                                                 "\t13 (0xD)\r\n"
                                                 "Native\r\n"
                                                 "\t0 (0x0)\r\n"
                                                 "Source\r\n"
                                                 "\tRok2\r\n"
                                                 "SQL\r\n"
                                                 "\t(VBA)\r\n"));

    frmError two;
    // The heading comes once, then each page follows under its own "# n", in the order of the
    // list.
    two.setPages(vb::ErrObject(), providerErrors({syntaxError, constraintError}));
    EXPECT_EQ(two.reportText(at),
              QStringLiteral("Error information 2026-03-09 07:05\r\n\r\n"
                             "\r\n# 1\r\n"
                             "\r\nDescription\r\n\tnear \"SELEC\": syntax error"
                             "\r\nNumber\r\n\t-2147217900 (0x80040E14)"
                             "\r\nNative\r\n\t1 (0x1)"
                             "\r\nSource\r\n\tSQLite"
                             "\r\nSQL\r\n\t42000"
                             "\r\n# 2\r\n"
                             "\r\nDescription\r\n\tUNIQUE constraint failed: t.id"
                             "\r\nNumber\r\n\t-2147467259 (0x80004005)"
                             "\r\nNative\r\n\t2067 (0x813)"
                             "\r\nSource\r\n\tSQLite"
                             "\r\nSQL\r\n\t23000"
                             "\r\n"));

    // The copy button puts the report, dated now, on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    // Page 2 is on screen when copying, yet the clipboard has to receive both pages.
    two.ShowPage(2);
    two.cmdCopy()->click();
    const QString copied = QGuiApplication::clipboard()->text();
    // The button stamps the report with the current time, which the test cannot know in advance.
    // It takes the stamp out of the copied heading and builds the expected report from it, so a
    // minute that turns during the test does no harm. The "old" text set before would not match
    // the heading.
    const QRegularExpressionMatch heading =
        QRegularExpression(
            QStringLiteral("^Error information (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d)\r\n"))
            .match(copied);
    ASSERT_TRUE(heading.hasMatch()) << copied.toStdString();
    const QDateTime stamped =
        QDateTime::fromString(heading.captured(1), QStringLiteral("yyyy-MM-dd hh:mm"));
    EXPECT_EQ(copied, two.reportText(stamped));
}

// No opener is set, so the built-in way to show help runs. It does not need RokHelp.chm itself: it
// opens index.html in the folder of the same name beside it and uses the help context as the
// fragment.
TEST_F(ErrorDialog, DefaultHelpShowsTheShippedPages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("RokHelp"));
    QFile page(dir.filePath(QStringLiteral("RokHelp/index.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The anchor's id equals the page's help context 4711, so the fragment leads to an existing
    // place.
    page.write("<html><body><p>Start</p><a id=\"4711\">Record errors</a></body></html>");
    // Closing writes out the buffered text before the browser reads the file.
    page.close();

    frmError dialog;
    dialog.setPages(
        {makePage(QStringLiteral("a"), 1, {}, {}, 4711,
                  dir.filePath(QStringLiteral("RokHelp.chm"))),
         makePage(QStringLiteral("b"), 2, {}, {}, 1, dir.filePath(QStringLiteral("Missing.chm")))});
    dialog.ShowPage(1);
    dialog.cmdHelp()->click();
    const QTextBrowser *browser = sys::helpBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("4711"));
    EXPECT_TRUE(browser->source().path().endsWith(QStringLiteral("RokHelp/index.html")));

    // A help file without pages: the user is told.
    forms::ScriptedAnswerer answers;
    answers.answerMessage(forms::vbOK, [](const forms::Prompt &p) {
        EXPECT_EQ(p.title, QStringLiteral("HTML Help not available"));
        EXPECT_TRUE(p.text.contains(QStringLiteral("Missing.chm"))) << p.text.toStdString();
    });
    dialog.ShowPage(2);
    dialog.cmdHelp()->click();
    EXPECT_EQ(answers.asked().size(), 1u);
    // Closes the help window so that it does not stay open for the tests that follow.
    sys::CloseAllHelp();
}

// An exception during the prompt must not escape from Pop, which answers 3 as if the dialog had
// been closed. The busy state has to end as well, since a Pop that finds a dialog still up answers
// 0 and shows nothing.
TEST_F(ErrorDialog, FailureWhileShownLeavesNoBusyDialogBehind) {
    raisePending(7, QStringLiteral("Out of memory"));
    {
        // Lives in its own block so that the throwing script is gone before the second answerer is
        // set up.
        forms::ScriptedAnswerer answers;
        answers.act(PromptKind::Form,
                    [](forms::Prompt &) { throw std::runtime_error("the display went away"); });
        EXPECT_EQ(frmError::Pop(2, QStringLiteral("x"), nullptr, {}), 3);
    }
    EXPECT_FALSE(frmError::busy());
    forms::ScriptedAnswerer answers;
    answers.act(PromptKind::Form,
                [](forms::Prompt &prompt) { dialogOf(prompt)->cmdCmd(3)->click(); });
    EXPECT_EQ(frmError::Pop(2, QStringLiteral("x"), nullptr, {}), 5) << "the next report shows";
}
