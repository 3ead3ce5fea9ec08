/*
 * Checks that MsgBox turns its style number into the right box and the clicked button into the
 * right answer, and that help, titles and failing scripts behave. A ScriptedAnswerer makes itself
 * the runner of the shared PromptService for as long as it lives, so MsgBox returns without a
 * person at the screen. Its answers are queued first and used in order, one for each time a
 * question is put. Handlers set on the service outlive a test unless they are taken off again.
 */
#include "platform/forms/promptservice.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/sys/help.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

using namespace forms;

namespace {

struct MessageCase {
    const char *name;
    int style;
    QMessageBox::Icon icon;
    // These are the numbers MsgBox returns, such as vbYes, not Qt's own button codes.
    std::vector<int> results; // the answers its buttons give, in order
    int defaultResult;        // the answer of the default button
    int answer;               // the button the script clicks
};

void PrintTo(const MessageCase &c, std::ostream *os) {
    *os << c.name;
}

// Holds no state of its own; it only ties the cases below to the test body.
class MessageBoxes : public ::testing::TestWithParam<MessageCase> {};

// Gives null when the prompt shows some other kind of dialog. The box may be used only while the
// question is open, as the record kept afterwards has no dialog.
QMessageBox *boxOf(const Prompt &prompt) {
    return qobject_cast<QMessageBox *>(prompt.dialog);
}

} // namespace

TEST_P(MessageBoxes, ShowTheStyleAndAnswerWithTheClickedButton) {
    const MessageCase &c = GetParam();
    ScriptedAnswerer script;
    // Runs while MsgBox is waiting, so the box can be inspected on screen. The closing click is
    // what lets MsgBox return.
    script.act(PromptKind::Message, [&](Prompt &prompt) {
        QMessageBox *box = boxOf(prompt);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->text(), QStringLiteral("Save the changes?"));
        // The equal count together with a button found for each expected answer rules out extra
        // buttons.
        EXPECT_EQ(box->buttons().size(), qsizetype(c.results.size()));
        for (int result : c.results)
            EXPECT_NE(messageBoxButton(box, result), nullptr) << "button for " << result;
        // Both sides are pointers to buttons of the same box, so this checks which button is the
        // default and not just its label.
        EXPECT_EQ(box->defaultButton(), messageBoxButton(box, c.defaultResult));
        QTest::mouseClick(messageBoxButton(box, c.answer), Qt::LeftButton);
    });

    EXPECT_EQ(MsgBox(QStringLiteral("Save the changes?"), c.style, QStringLiteral("Design")),
              c.answer);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].kind, PromptKind::Message);
    EXPECT_EQ(script.asked()[0].title, QStringLiteral("Design"));
    EXPECT_EQ(script.asked()[0].buttons, c.style);
    EXPECT_EQ(script.asked()[0].dialog, nullptr) << "records keep no dialog that is gone";
    EXPECT_TRUE(script.failures().isEmpty());
}

// A style is a sum of button set, icon and default button. OkCancelSecondDefault is 1 + 256 + 64 =
// 321: OK and Cancel, the second as default, with the information icon. The button clicked often
// differs from the default, so an answer that merely repeated the default would be noticed.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxes,
    ::testing::Values(
        MessageCase{"OkOnly", vbOKOnly, QMessageBox::NoIcon, {vbOK}, vbOK, vbOK},
        MessageCase{"OkCancelSecondDefault",
                    vbOKCancel | vbDefaultButton2 | vbInformation,
                    QMessageBox::Information,
                    {vbOK, vbCancel},
                    vbCancel,
                    vbOK},
        MessageCase{"AbortRetryIgnore",
                    vbAbortRetryIgnore | vbCritical,
                    QMessageBox::Critical,
                    {vbAbort, vbRetry, vbIgnore},
                    vbAbort,
                    vbIgnore},
        MessageCase{"YesNoCancelThirdDefault",
                    vbYesNoCancel | vbQuestion | vbDefaultButton3,
                    QMessageBox::Question,
                    {vbYes, vbNo, vbCancel},
                    vbCancel,
                    vbNo},
        MessageCase{
            "YesNo", vbYesNo | vbExclamation, QMessageBox::Warning, {vbYes, vbNo}, vbYes, vbYes},
        MessageCase{"RetryCancel",
                    vbRetryCancel,
                    QMessageBox::NoIcon,
                    {vbRetry, vbCancel},
                    vbRetry,
                    vbRetry}),
    [](const auto &info) { return std::string(info.param.name); });

// A short message under a long title: the window manager would cut the
// title of a box as narrow as its text, with details (which lay the box out
// anew) or without. The title bar offers closing only.
TEST(MessageBox, IsWideEnoughForItsTitleAndOffersNoMinimiseOrMaximise) {
    const QString title =
        QStringLiteral("Could not open /home/someone/databases/orders of the year.sqlite");
    for (const QString &details : {QString(), QStringLiteral("SQLITE_NOTADB (26)")}) {
        SCOPED_TRACE(details.toStdString());
        ScriptedAnswerer script;
        script.act(PromptKind::Message, [&](Prompt &prompt) {
            QMessageBox *box = boxOf(prompt);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->detailedText(), details);
            // Bold text usually runs wider than plain, so measuring the title in bold leaves room
            // for window managers that draw it that way.
            QFont bold = box->font();
            bold.setBold(true);
            EXPECT_GT(box->width(), QFontMetrics(bold).horizontalAdvance(title));
            const Qt::WindowFlags flags = box->windowFlags();
            EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
            EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
            EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
            EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
            // The box has to be closed here, or the script would report that it was left open.
            QTest::mouseClick(messageBoxButton(box, vbOK), Qt::LeftButton);
        });
        EXPECT_EQ(
            MsgBox(QStringLiteral("file is not a database"), vbCritical, title, {}, 0, details),
            vbOK);
        EXPECT_TRUE(script.failures().isEmpty());
    }
}

TEST(MessageBox, ScriptedAnswersAreTakenInOrderAndInspectTheQuestion) {
    ScriptedAnswerer script;
    QString seen;
    // The function passed along sees the question before the answer is given; the text is copied
    // out for the check after the call.
    script.answerMessage(vbNo, [&](const Prompt &p) { seen = p.text; })
        .answerMessage(vbRetry)
        .cancel();
    EXPECT_EQ(MsgBox(QStringLiteral("First?"), vbYesNo), vbNo);
    EXPECT_EQ(seen, QStringLiteral("First?"));
    EXPECT_EQ(MsgBox(QStringLiteral("Second"), vbAbortRetryIgnore), vbRetry);
    EXPECT_EQ(MsgBox(QStringLiteral("Third"), vbOKCancel), vbCancel) << "cancel takes Escape's way";
    EXPECT_EQ(script.remaining(), 0u);
    ASSERT_EQ(script.asked().size(), 3u);
    EXPECT_EQ(script.asked()[2].text, QStringLiteral("Third"));
    // The first call passed no title, yet its record has one.
    EXPECT_FALSE(script.asked()[0].title.isEmpty()) << "an empty title takes the program's name";
}

TEST(MessageBox, HelpButtonShowsHelpAndKeepsTheQuestionOpen) {
    ScriptedAnswerer script;
    QString helpFile;
    int helpContext = 0;
    // The handler writes to local variables by reference and the service outlives this test, so it
    // must be removed before they go out of scope.
    PromptService::instance().setHelpHandler([&](const QString &file, int context) {
        helpFile = file;
        helpContext = context;
    });
    // Help does not answer the question. The click uses up the first scripted step, the box is put
    // again, and the second step closes it with OK.
    script.act(PromptKind::Message, [](Prompt &p) { boxOf(p)->button(QMessageBox::Help)->click(); })
        .answerMessage(vbOK);
    EXPECT_EQ(MsgBox(QStringLiteral("Can't get object for form \"x\"."),
                     vbOKOnly | vbMsgBoxHelpButton, QStringLiteral("Rok Popup"),
                     QStringLiteral("rok.chm"), 2711),
              vbOK);
    // An empty handler brings back the service's own way of showing help.
    PromptService::instance().setHelpHandler({});
    EXPECT_EQ(helpFile, QStringLiteral("rok.chm"));
    EXPECT_EQ(helpContext, 2711);
    EXPECT_EQ(script.asked().size(), 2u) << "the same question is asked again after help";
}

// Without a handler of its own the service shows the help's own pages: the
// Help button is there only when the help file has them, and it opens the
// page at the box's context.
TEST(MessageBox, HelpButtonOnlyWhereThereIsHelpToShow) {
    QTemporaryDir dir;
    // The pages lie in a folder named like the help file without its ending: Guide.chm leads to
    // Guide/index.html. The .chm file itself is never created.
    QDir().mkpath(dir.filePath(QStringLiteral("Guide")));
    {
        // The inner block closes the file, so its contents are written out before the help reads
        // them.
        QFile page(dir.filePath(QStringLiteral("Guide/index.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        // The anchor's id is the help context passed to MsgBox below, 12.
        page.write("<html><body><a id=\"12\"></a>Twelve</body></html>");
    }
    const struct {
        const char *what;
        QString helpFile;
        bool help;
    } cases[] = {
        {"no help file", QString(), false},
        {"a help file without pages", dir.filePath(QStringLiteral("Missing.chm")), false},
        {"a help file with pages", dir.filePath(QStringLiteral("Guide.chm")), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAnswerer script;
        bool hasHelp = false;
        QUrl shown;
        script.act(PromptKind::Message, [&](Prompt &p) {
            QAbstractButton *help = boxOf(p)->button(QMessageBox::Help);
            // Kept outside because the button is gone with its box once MsgBox returns.
            hasHelp = help;
            // The question recorded for the script loses the help bit when there is nothing to
            // show, even though the caller asked for it in each case.
            EXPECT_EQ(p.buttons & vbMsgBoxHelpButton, c.help ? int(vbMsgBoxHelpButton) : 0);
            (help ? help : boxOf(p)->button(QMessageBox::Ok))->click();
        });
        // Only a click on Help brings the question back, so only then is a second answer needed. A
        // spare one in the other cases would fail the check for leftovers.
        if (c.help)
            script.answerMessage(vbOK, [&](const Prompt &) {
                // Read while the repeated question is open, which is after Help has loaded its
                // page.
                if (QTextBrowser *browser = sys::helpBrowser())
                    shown = browser->source();
            });
        EXPECT_EQ(MsgBox(QStringLiteral("Twelve went wrong."), vbOKOnly | vbMsgBoxHelpButton,
                         QStringLiteral("Guide"), c.helpFile, 12),
                  vbOK);
        EXPECT_EQ(hasHelp, c.help);
        EXPECT_EQ(script.remaining(), 0u);
        if (c.help) {
            // The expected address is the page itself with #12 added, so opening the page at its
            // top would not pass.
            EXPECT_EQ(shown, QUrl::fromLocalFile(dir.filePath(QStringLiteral("Guide/index.html")))
                                 .resolved(QUrl(QStringLiteral("#12"))));
        }
        sys::CloseAllHelp();
    }
}

struct FailureCase {
    const char *name;
    // Fills a fresh answerer with a script that cannot answer the question properly.
    std::function<void(ScriptedAnswerer &)> script;
    int expected; // MsgBox's answer after the failure
    // A part of the failure message, enough to tell one cause from another.
    const char *reason;
};

void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

class ScriptFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ScriptFailures, FailLoudlyInsteadOfWaiting) {
    const FailureCase &c = GetParam();
    ScriptedAnswerer script;
    QStringList reported;
    // Collects the reports so that a provoked failure can be checked here.
    script.setFailureHandler([&](const QString &why) { reported << why; });
    c.script(script);
    // A Yes/No box has no Cancel button, so vbCancel as the answer shows that neither choice was
    // made on the script's behalf.
    EXPECT_EQ(MsgBox(QStringLiteral("Delete the table?"), vbYesNo, QStringLiteral("Drop")),
              c.expected);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QLatin1String(c.reason))) << qPrintable(reported[0]);
    EXPECT_TRUE(reported[0].contains(QLatin1String("Delete the table?")))
        << "the failure names the question";
    EXPECT_EQ(script.failures(), reported);
    // The question is recorded even when nothing could answer it.
    EXPECT_EQ(script.asked().size(), 1u);
}

// The four ways a script can fall short: it is empty, its answer is for another kind of question,
// it names a button the box does not have, or its action returns without closing the box. The
// third case answers vbOK, whose value is 1, hence the number in its reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptFailures,
    ::testing::Values(
        FailureCase{"NoAnswerLeft", [](ScriptedAnswerer &) {}, vbCancel, "No scripted answer"},
        FailureCase{"AnswerOfAnotherKind",
                    [](ScriptedAnswerer &s) { s.answerText(QStringLiteral("x")); }, vbCancel,
                    "Unexpected question"},
        FailureCase{"ButtonTheBoxLacks", [](ScriptedAnswerer &s) { s.answerMessage(vbOK); },
                    vbCancel, "No button answers 1"},
        FailureCase{"ActionLeavesItOpen",
                    [](ScriptedAnswerer &s) { s.act(PromptKind::Message, [](Prompt &) {}); },
                    vbCancel, "left the dialog open"}),
    [](const auto &info) { return std::string(info.param.name); });

// Each answerer remembers the runner it replaced and restores it when it goes, so nested ones must
// end in reverse order, as the blocks here ensure.
TEST(MessageBox, AnswererPutsThePreviousRunnerBack) {
    PromptRunner *before = PromptService::instance().runner();
    {
        ScriptedAnswerer outer;
        {
            ScriptedAnswerer inner;
            EXPECT_EQ(PromptService::instance().runner(), &inner);
        }
        EXPECT_EQ(PromptService::instance().runner(), &outer);
    }
    EXPECT_EQ(PromptService::instance().runner(), before);
}

TEST(MessageBoxDeathTest, WithoutAnAnswererOnAHeadlessScreenStopsInsteadOfWaiting) {
    // The threadsafe style starts the test program afresh for the child process instead of going
    // on from a fork, which matters when Qt may already have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call runs in the child process, which must end with this text in its error output; a box
    // that waited for a click would hang the test run.
    EXPECT_DEATH(MsgBox(QStringLiteral("Anybody there?"), vbYesNo), "no one to answer");
}
