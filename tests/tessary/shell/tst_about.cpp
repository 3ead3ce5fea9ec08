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

// A label that is not found yields a marker such as "<no lblProduct>" instead of a null
// dereference, so the comparison in the test fails with the missing name in its message.
QString textOf(QWidget *form, const char *name) {
    auto *label = form->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// Each test runs on an empty temporary settings folder and with a fixed version, and the
// destructor undoes both, because the settings folder and the App object are shared by the whole
// process.
struct AboutFixture : ::testing::Test {
    QTemporaryDir settings;
    // Member initialisers run before the constructor body, so this copy holds the state from
    // before the version information is applied.
    forms::AppObject saved = forms::App();
    AboutFixture() {
        sys::setSettingsFolder(settings.path());
        tessary::applyVersionInformation();
        // Set after applyVersionInformation, so that these numbers are the ones in force when a
        // test opens the box and reads "Version 3.1.27".
        forms::App().setVersion(3, 1, 27);
    }
    ~AboutFixture() override {
        forms::App() = saved;
        // Members are destroyed after this body, so the setting stops naming the temporary folder
        // before the folder is removed.
        sys::setSettingsFolder({});
    }
};

TEST_F(AboutFixture, ShowsTheProgramsTitleVersionAndNotices) {
    forms::ScriptedAnswerer answers;
    QStringList seen;
    // Queued before Show, since the handler fills the list that is checked as soon as Show
    // returns.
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
    // An ASSERT inside the handler leaves only the handler, not the test, so the size is checked
    // here before the list is indexed.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], QStringLiteral("About Corvane Tessary"));
    EXPECT_EQ(seen[1], QStringLiteral("Tessary"));
    // Major, minor and revision: the build number is not shown.
    EXPECT_EQ(seen[2], QStringLiteral("Version 3.1.27"));
    EXPECT_EQ(seen[3],
              forms::App().LegalTrademarks() + QLatin1Char('\n') + forms::App().LegalCopyright());
}

// The middle of the box names the maker, what the program is and what it
// runs on, each line whole and none over another.
TEST_F(AboutFixture, ShowsTheMakerAndWhatTheProgramRunsOn) {
    forms::ScriptedAnswerer answers;
    QStringList lines;
    answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        QDialog *box = prompt.dialog;
        QList<QRect> places;
        for (const char *name : {"lblX(2)", "lblX(3)", "lblX(4)", "lblSystem"}) {
            auto *label = box->findChild<QLabel *>(QLatin1String(name));
            ASSERT_TRUE(label) << name;
            EXPECT_TRUE(label->isVisible()) << name;
            lines << label->text();
            // A label's geometry() is relative to its own parent; mapping to the box puts all four
            // rectangles in one coordinate system, so that they can be compared.
            const QRect place(label->mapTo(box, QPoint()), label->size());
            EXPECT_TRUE(box->rect().contains(place)) << name;
            // Each label is compared with the ones before it, so every pair is checked once: 0 + 1
            // + 2 + 3 = 6 comparisons.
            for (const QRect &other : places)
                EXPECT_FALSE(place.intersects(other)) << name;
            places << place;
            // Nothing cut at the right: the text fits its label.
            if (!label->wordWrap()) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << name;
            }
        }
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    tessary::frmAbout::Show(nullptr);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Corvane"));
    EXPECT_EQ(lines[1], QStringLiteral("The Universal Database Editor"));
    // qVersion() is the version of the Qt library loaded at run time, so the expectation follows
    // the installed Qt. Only the start of the text is fixed, and lines[2] is checked for place and
    // fit alone.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Qt ") + QLatin1String(qVersion())))
        << lines[3].toStdString();
}

TEST_F(AboutFixture, SystemInfoWithoutTheProgramTellsSoAndStartsNothing) {
    forms::ScriptedAnswerer answers;
    // The answers stand in the order of the prompts: the form first, then the message that the
    // click on cmdSysInfo brings up.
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
            // In the program's own language, English.
            EXPECT_EQ(prompt.text,
                      QStringLiteral("System information is not available at the moment."));
        });
    tessary::frmAbout::Show(nullptr);
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_TRUE(answers.failures().isEmpty());
}

TEST(basLocale, TheStringTableGivesItsTextsAndNothingForOthers) {
    EXPECT_EQ(tessary::basLocale::LoadStringLang(2503), QStringLiteral("About "));
    // QString equality treats null and empty alike, so either result passes for an unknown number.
    EXPECT_EQ(tessary::basLocale::LoadStringLang(2504), QString());
}

} // namespace
