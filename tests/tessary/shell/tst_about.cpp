// Help > About of the program: its texts as the user reads them, the system
// information button, and what the string table gives.
#include "platform/forms/app.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/sys/registry.h"
#include "platform/sys/settings.h"
#include "tessary/shell/baslocale.h"
#include "tessary/shell/frmabout.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString textOf(QWidget *form, const char *name) {
    auto *label = form->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

struct AboutFixture : ::testing::Test {
    QTemporaryDir settings;
    forms::AppObject saved = forms::App();
    AboutFixture() {
        sys::setSettingsFolder(settings.path());
        tessary::applyVersionInformation();
        forms::App().setVersion(3, 1, 27);
    }
    ~AboutFixture() override {
        forms::App() = saved;
        sys::setSettingsFolder({});
    }
};

TEST_F(AboutFixture, ShowsTheProgramsTitleVersionAndNotices) {
    forms::ScriptedAnswerer answers;
    QStringList seen;
    answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        QDialog *box = prompt.dialog;
        ASSERT_NE(box, nullptr);
        seen << box->windowTitle() << textOf(box, "lblProduct") << textOf(box, "lblVersion")
             << textOf(box, "lblDisclaimer");
        box->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/about.png"));
        // Nothing stands outside the box.
        for (QWidget *child : box->findChildren<QWidget *>())
            EXPECT_TRUE(box->rect().contains(child->geometry()))
                << child->objectName().toStdString();
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    tessary::frmAbout::Show(nullptr);
    EXPECT_EQ(answers.remaining(), 0u);
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], QStringLiteral("About Corvane Tessary"));
    EXPECT_EQ(seen[1], QStringLiteral("Tessary"));
    // Major, minor and revision: the build number is not shown.
    EXPECT_EQ(seen[2], QStringLiteral("Version 3.1.27"));
    EXPECT_EQ(seen[3],
              forms::App().LegalTrademarks() + QLatin1Char('\n') + forms::App().LegalCopyright());
}

TEST_F(AboutFixture, SystemInfoWithoutTheProgramTellsSoAndStartsNothing) {
    forms::ScriptedAnswerer answers;
    answers
        .act(forms::PromptKind::Form,
             [&](forms::Prompt &prompt) {
                 QTest::mouseClick(
                     prompt.dialog->findChild<QPushButton *>(QStringLiteral("cmdSysInfo")),
                     Qt::LeftButton);
                 QTest::mouseClick(prompt.dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")),
                                   Qt::LeftButton);
             })
        .answerMessage(forms::vbOK, [&](const forms::Prompt &prompt) {
            EXPECT_EQ(prompt.text,
                      QStringLiteral("Systeminformationen sind momentan nicht verfügbar"));
        });
    tessary::frmAbout::Show(nullptr);
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_TRUE(answers.failures().isEmpty());
}

TEST(basLocale, TheStringTableGivesItsTextsAndNothingForOthers) {
    EXPECT_EQ(tessary::basLocale::LoadStringLang(2503), QStringLiteral("About "));
    EXPECT_EQ(tessary::basLocale::LoadStringLang(2504), QString());
}

} // namespace
