/*
 * Runs a small Qt dialog through `showModal` while a `ScriptedAnswerer` stands in for the user.
 * The script's steps are queued before the dialog is shown and used up in order, first by the form
 * itself and then by the message box its OK button raises. `fillAndPressOk` is the action that
 * types into the real widgets and clicks. Afterwards the tests compare the dialog result, the list
 * of prompts asked and any reported failures.
 */
#include "platform/forms/promptservice.h"
#include "platform/forms/scriptedanswerer.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace forms;

namespace {

// A small form as the program has them: a name box, OK asks before it closes.
class NameForm : public QDialog {
public:
    NameForm() {
        setObjectName(QStringLiteral("frmName"));
        setWindowTitle(QStringLiteral("New table"));
        auto *layout = new QVBoxLayout(this);
        txtName = new QLineEdit(this);
        txtName->setObjectName(QStringLiteral("txtName"));
        cmdOK = new QPushButton(QStringLiteral("OK"), this);
        cmdOK->setObjectName(QStringLiteral("cmdOK"));
        layout->addWidget(txtName);
        layout->addWidget(cmdOK);
        connect(cmdOK, &QPushButton::clicked, this, [this] {
            // An empty name short-circuits the test, so the form is accepted with no question.
            // With "Orders" typed, "Create Orders?" is asked, and an answer other than vbYes
            // leaves the dialog open.
            if (txtName->text().isEmpty() ||
                MsgBox(QStringLiteral("Create ") + txtName->text() + QLatin1Char('?'),
                       vbYesNo | vbQuestion, windowTitle()) == vbYes)
                accept();
        });
    }
    void showEvent(QShowEvent *event) override {
        ++shown;
        QDialog::showEvent(event);
    }
    QLineEdit *txtName;
    QPushButton *cmdOK;
    int shown = 0;
};

void fillAndPressOk(Prompt &prompt, const QString &name) {
    auto *edit = prompt.dialog->findChild<QLineEdit *>(QStringLiteral("txtName"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, name);
    // The click lands once the window stands where the form says it does.
    QWidget *form = prompt.dialog;
    // On a timeout the assertion leaves only this helper, so no click is sent and the dialog stays
    // open for the script to deal with.
    ASSERT_TRUE(QTest::qWaitFor([form] {
        return form->windowHandle() &&
               form->windowHandle()->position() == form->mapToGlobal(QPoint());
    }));
    QTest::mouseClick(prompt.dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")),
                      Qt::LeftButton);
}

} // namespace

TEST(ModalForm, AnActionFillsTheRealFormAndItsOwnQuestionsAreAnsweredInTurn) {
    NameForm form;
    ScriptedAnswerer script;
    // The click inside the action opens the message box before the action returns, so
    // `answerMessage` has to be the next step in the script.
    script.act(PromptKind::Form, [](Prompt &p) { fillAndPressOk(p, QStringLiteral("Orders")); })
        .answerMessage(vbYes);
    EXPECT_EQ(showModal(&form), QDialog::Accepted);
    EXPECT_EQ(form.txtName->text(), QStringLiteral("Orders"));
    EXPECT_EQ(form.shown, 1) << "the form is shown as a user would see it";
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[0].kind, PromptKind::Form);
    EXPECT_EQ(script.asked()[0].text, QStringLiteral("frmName"));
    EXPECT_EQ(script.asked()[0].title, QStringLiteral("New table"));
    EXPECT_EQ(script.asked()[1].text, QStringLiteral("Create Orders?"));
}

TEST(ModalForm, CancelRejectsAndAFormLeftOpenIsAFailure) {
    NameForm form;
    ScriptedAnswerer script;
    QStringList failures;
    script.setFailureHandler([&](const QString &why) { failures << why; });
    // One script serves both `showModal` calls: `cancel` is used up by the first, the action and
    // its vbNo by the second. After that nothing is left to close the form, which is what raises
    // the single failure.
    script.cancel()
        .act(PromptKind::Form,
             [](Prompt &p) { fillAndPressOk(p, QStringLiteral("Orders")); }) // asks, answered No
        .answerMessage(vbNo);
    EXPECT_EQ(showModal(&form), QDialog::Rejected);
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(showModal(&form), QDialog::Rejected)
        << "No keeps the form open, the script closes it";
    ASSERT_FALSE(script.asked().empty());
    EXPECT_EQ(script.asked().back().text, QStringLiteral("Create Orders?"));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QLatin1String("left the dialog open")));
    EXPECT_FALSE(form.isVisible());
}
