/*
 * Gives tests a helper that registers a scripted answer for a form prompt.
 */
#pragma once

// Answers the library's error dialog with OK and keeps the text it showed.

#include "platform/forms/scriptedanswerer.h"
#include "rok2/foundation/frmerror.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

// The handler keeps a reference to reported, so that string must outlive the prompt. A failed
// ASSERT leaves only the handler, before any button is pressed.
inline forms::ScriptedAnswerer &answerErrorDialog(forms::ScriptedAnswerer &answers,
                                                  QString &reported) {
    return answers.act(forms::PromptKind::Form, [&reported](forms::Prompt &prompt) {
        auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
        ASSERT_NE(dialog, nullptr) << "the library's error dialog";
        reported = dialog->txtDescription()->toPlainText();
        EXPECT_TRUE(dialog->cmdCmd(2)->isHidden()) << "OK only";
        dialog->cmdCmd(1)->click();
    });
}
