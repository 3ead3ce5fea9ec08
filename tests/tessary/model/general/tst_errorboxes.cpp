// The program's error boxes as the user meets them: the real message box,
// its text, icon, buttons and title, and the answer the caller gets.
#include "tessary/model/general/errorboxes.h"

#include "platform/forms/scriptedanswerer.h"
#include "platform/sys/help.h"
#include "platform/vb/err.h"
#include "tests/support/messageboxseen.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

namespace {

using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;

// Without the last two arguments the error names no help file and has context 0, which is what the
// cases without a Help button rely on.
vb::ErrInfo errorInfo(std::int32_t number, const QString &description, const QString &helpFile = {},
                      std::int32_t helpContext = 0) {
    vb::ErrInfo info;
    info.number = number;
    info.description = description;
    info.helpFile = helpFile;
    info.helpContext = helpContext;
    return info;
}

struct ErrorBoxCase {
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char *name;
    vb::ErrInfo error;
    QString expectedText;
    QStringList expectedButtons;
};

class ErrorBox : public ::testing::TestWithParam<ErrorBoxCase> {};

TEST_P(ErrorBox, ShowsTheDescriptionWithTheCriticalIconAndGivesAbort) {
    const ErrorBoxCase &c = GetParam();
    // The box functions take no error argument; they read the current one from vb::Err(), so it
    // has to be set before the call.
    vb::Err().set(c.error);
    MessageBoxSeen seen;
    forms::ScriptedAnswerer user;
    // The answer is queued before the box opens, because the call below returns only once the box
    // is answered. The reader fills seen while the box is up, so seen is meaningful only after
    // that call.
    user.answerMessage(forms::vbOK, readMessageBox(seen));

    // The user presses OK, yet the caller gets vbAbort: the result is not the button pressed.
    EXPECT_EQ(tessary::Global::ShowErrorBox(QStringLiteral("Initial check")), forms::vbAbort);
    EXPECT_EQ(seen.text, c.expectedText);
    EXPECT_EQ(seen.title, QStringLiteral("Initial check"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, c.expectedButtons);
    // The current error is shared state; left set, it would carry over into the next test.
    vb::Err().Clear();
}

const QString setupHint = QStringLiteral("\n\nPlease try to run the setup again.");

// Errors 339 and 713 get the setup hint after their description, while error 5 shows its
// description alone. The pair shows that the hint depends on the error's number.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorBox,
    ::testing::Values(ErrorBoxCase{.name = "ComponentNotRegistered",
                                   .error = errorInfo(339, QStringLiteral("Component missing")),
                                   .expectedText = QStringLiteral("Component missing") + setupHint,
                                   .expectedButtons = {QStringLiteral("OK")}},
                      ErrorBoxCase{.name = "ClassNotRegistered",
                                   .error = errorInfo(713, QStringLiteral("Class missing")),
                                   .expectedText = QStringLiteral("Class missing") + setupHint,
                                   .expectedButtons = {QStringLiteral("OK")}},
                      ErrorBoxCase{.name = "InvalidCall",
                                   .error = errorInfo(5, QStringLiteral("Invalid call")),
                                   .expectedText = QStringLiteral("Invalid call"),
                                   .expectedButtons = {QStringLiteral("OK")}},
                      // A help file that is not there: a Help button would open
                      // nothing, so there is none.
                      ErrorBoxCase{.name = "WithAMissingHelpFile",
                                   .error = errorInfo(5, QStringLiteral("Invalid call"),
                                                      QStringLiteral("/no/such/help.html"), 7),
                                   .expectedText = QStringLiteral("Invalid call"),
                                   .expectedButtons = {QStringLiteral("OK")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ErrorMessage, ShowsTheErrorWithTheCriticalIconAndGivesTheAnswer) {
    vb::Err().set(errorInfo(3021, QStringLiteral("No current record.")));
    MessageBoxSeen seen;
    forms::ScriptedAnswerer user;
    user.answerMessage(forms::vbOK, readMessageBox(seen));

    // Unlike ShowErrorBox, this one hands back the button the user pressed.
    EXPECT_EQ(tessary::Global::ShowErrorMessage(QStringLiteral("Open table")), forms::vbOK);
    EXPECT_EQ(seen.text, QStringLiteral("No current record."));
    EXPECT_EQ(seen.title, QStringLiteral("Open table"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical) << "an error says so";
    // The error names no help: no Help button that would do nothing.
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    vb::Err().Clear();
}

// A sentence of the program's own: the error's words and number are behind
// the box's details.
TEST(ErrorBox, SaysTheProgramsSentenceAndKeepsTheErrorInItsDetails) {
    vb::Err().set(errorInfo(-2147217865, QStringLiteral("no such table: Order")));
    MessageBoxSeen seen;
    QString details;
    forms::ScriptedAnswerer user;
    // The details are copied while the box is still open, since the dialog is reachable only
    // through the prompt. If the dialog were not a QMessageBox the cast would give null, details
    // would stay empty and the comparison below would fail.
    user.answerMessage(forms::vbOK, [&](const forms::Prompt &prompt) {
        readMessageBox(seen)(prompt);
        if (auto *box = qobject_cast<QMessageBox *>(prompt.dialog))
            details = box->detailedText();
    });
    // The second argument takes the place of the error's description as the box's text; the
    // description moves into the details.
    EXPECT_EQ(tessary::Global::ShowErrorBox(QStringLiteral("Open table"),
                                            QStringLiteral("The table Order could not be opened.")),
              forms::vbAbort);
    EXPECT_EQ(seen.text, QStringLiteral("The table Order could not be opened."));
    EXPECT_EQ(seen.title, QStringLiteral("Open table"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // The number appears in signed decimal and as the same 32 bits in hexadecimal: 4294967296 -
    // 2147217865 = 2147749431, which is 0x80040E37.
    EXPECT_EQ(details, QStringLiteral("no such table: Order\n\nError -2147217865 (0x80040E37)"));
    vb::Err().Clear();
}

// An error that names a help file with its pages: both boxes offer Help,
// which opens the page at the error's context and keeps the box open.
TEST(ErrorBoxes, HelpOpensTheErrorsHelpPageAndKeepsTheBox) {
    QTemporaryDir dir;
    // The .chm file itself is never created. Its pages are in a folder of the same name beside it,
    // and that is enough for the Help button to be offered.
    const QString helpFile = dir.filePath(QStringLiteral("Shop.chm"));
    QDir().mkpath(dir.filePath(QStringLiteral("Shop")));
    {
        // The inner block ends the life of the QFile, which closes it and writes the page out
        // before any box looks for it.
        QFile page(dir.filePath(QStringLiteral("Shop/index.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        // The anchor's id equals the help context set on the error below, so the page can be
        // opened at that heading.
        page.write("<html><body><h1>Shop</h1><p>...</p><h2><a id=\"3021\"></a>No current record"
                   "</h2><p>Move to a record first.</p></body></html>");
    }
    using Show = std::function<std::int32_t()>;
    // Both functions run through the same steps and differ only in the answer: vbAbort whatever is
    // pressed, or the vbOK that was pressed.
    const struct {
        const char *name;
        Show show;
        int answer;
    } boxes[] = {
        {"error box", [] { return tessary::Global::ShowErrorBox(QStringLiteral("Move")); },
         forms::vbAbort},
        {"error message", [] { return tessary::Global::ShowErrorMessage(QStringLiteral("Move")); },
         forms::vbOK},
    };
    for (const auto &box : boxes) {
        SCOPED_TRACE(box.name);
        // Set anew in each round, because the round before ends by clearing it.
        vb::Err().set(errorInfo(3021, QStringLiteral("No current record."), helpFile, 3021));
        forms::ScriptedAnswerer user;
        testsupport::HelpSeen help;
        testsupport::answerWithHelpThenOk(user, help);
        EXPECT_EQ(box.show(), box.answer);
        // No scripted answer is left over, so the box was still there to take OK after Help had
        // been pressed.
        EXPECT_EQ(user.remaining(), 0u);
        EXPECT_EQ(help.buttons, (QStringList{QStringLiteral("Help"), QStringLiteral("OK")}));
        EXPECT_EQ(help.titleAfterHelp, QStringLiteral("Move"));
        EXPECT_EQ(help.page, sys::helpUrl(helpFile, 3021));
        // Checked apart from the whole address: if helpUrl dropped the context, both sides of the
        // comparison above could still agree.
        EXPECT_EQ(help.page.fragment(), QStringLiteral("3021"));
        // Closes the help opened in this round, so the next box starts without it and nothing
        // still shows a page when the temporary folder is deleted.
        sys::CloseAllHelp();
        vb::Err().Clear();
    }
}

} // namespace
