/*
 * Checks the text prompt through the InputBox function and through PromptService::inputBox.
 * Scripted answers drive it, either by working the real QInputDialog or by giving the result
 * directly. The two entry points differ on Cancel: the first returns an empty string, the second
 * no value.
 */
#include "platform/forms/promptservice.h"
#include "platform/forms/scriptedanswerer.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace forms;

TEST(InputBox, ShowsPromptTitleAndDefaultAndReturnsTheTypedText) {
    ScriptedAnswerer script;
    script.act(PromptKind::Input, [](Prompt &prompt) {
        auto *dialog = qobject_cast<QInputDialog *>(prompt.dialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Enter new name:"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit name"));
        auto *edit = dialog->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("Orders"));
        // The typed text has to replace the default; without the selection it would be added to
        // Orders.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Invoices"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(InputBox(QStringLiteral("Enter new name:"), QStringLiteral("Edit name"),
                       QStringLiteral("Orders")),
              QStringLiteral("Invoices"));
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].kind, PromptKind::Input);
    EXPECT_EQ(script.asked()[0].defaultText, QStringLiteral("Orders"));
}

TEST(InputBox, CancelGivesAnEmptyTextAndNoAnswer) {
    ScriptedAnswerer script;
    // The answers are used up in this order: a cancel for each of the next two calls, then OK on
    // an empty text.
    script.cancel().cancel().answerText(QString());
    // Cancelling gives an empty text even though a default was offered.
    EXPECT_EQ(InputBox(QStringLiteral("Name?"), {}, QStringLiteral("kept")), QString());
    EXPECT_EQ(PromptService::instance().inputBox(QStringLiteral("Name?")), std::nullopt);
    const std::optional<QString> empty =
        PromptService::instance().inputBox(QStringLiteral("Name?"));
    ASSERT_TRUE(empty.has_value()) << "OK on an empty text is an answer, unlike Cancel";
    EXPECT_TRUE(empty->isEmpty());
}
