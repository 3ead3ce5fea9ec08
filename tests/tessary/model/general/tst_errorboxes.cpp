// The program's error boxes as the user meets them: the real message box,
// its text, icon, buttons and title, and the answer the caller gets.
#include "tessary/model/general/errorboxes.h"

#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/err.h"
#include "tests/support/messageboxseen.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;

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
    const char *name;
    vb::ErrInfo error;
    QString expectedText;
    QStringList expectedButtons;
};

class ErrorBox : public ::testing::TestWithParam<ErrorBoxCase> {};

TEST_P(ErrorBox, ShowsTheDescriptionWithTheCriticalIconAndGivesAbort) {
    const ErrorBoxCase &c = GetParam();
    vb::Err().set(c.error);
    MessageBoxSeen seen;
    forms::ScriptedAnswerer user;
    user.answerMessage(forms::vbOK, readMessageBox(seen));

    EXPECT_EQ(tessary::Global::ShowErrorBox(QStringLiteral("Initial check")), forms::vbAbort);
    EXPECT_EQ(seen.text, c.expectedText);
    EXPECT_EQ(seen.title, QStringLiteral("Initial check"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, c.expectedButtons);
    vb::Err().Clear();
}

const QString setupHint = QStringLiteral("\n\nPlease try to run the setup again.");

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
                      ErrorBoxCase{
                          .name = "WithAHelpFile",
                          .error = errorInfo(5, QStringLiteral("Invalid call"),
                                             QStringLiteral("help.html"), 7),
                          .expectedText = QStringLiteral("Invalid call"),
                          .expectedButtons = {QStringLiteral("Help"), QStringLiteral("OK")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ErrorMessage, ShowsThePlainBoxAndGivesTheAnswer) {
    vb::Err().set(errorInfo(3021, QStringLiteral("No current record.")));
    MessageBoxSeen seen;
    forms::ScriptedAnswerer user;
    user.answerMessage(forms::vbOK, readMessageBox(seen));

    EXPECT_EQ(tessary::Global::ShowErrorMessage(QStringLiteral("OpenTbl")), forms::vbOK);
    EXPECT_EQ(seen.text, QStringLiteral("No current record."));
    EXPECT_EQ(seen.title, QStringLiteral("OpenTbl"));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Help"), QStringLiteral("OK")}));
    vb::Err().Clear();
}

} // namespace
