#pragma once

// What a message box shows the user, read from the real box while a scripted
// user answers it.

#include "platform/forms/scriptedanswerer.h"
#include "platform/sys/help.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

namespace testsupport {

struct MessageBoxSeen {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // their texts without mnemonics, sorted
};

// An inspection for ScriptedAnswerer::answerMessage that fills seen.
inline forms::ScriptedAnswerer::Inspect readMessageBox(MessageBoxSeen &seen) {
    return [&seen](const forms::Prompt &prompt) {
        auto *box = qobject_cast<QMessageBox *>(prompt.dialog);
        ASSERT_NE(box, nullptr);
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.buttons.clear();
        for (QAbstractButton *button : box->buttons())
            seen.buttons << button->text().remove(u'&');
        seen.buttons.sort();
    };
}

// What a user meets who clicks Help in a message box: the box's buttons
// (sorted), the title of the box asked again after Help, and the page the
// help window shows then.
struct HelpSeen {
    QStringList buttons;
    QString titleAfterHelp;
    QUrl page;
};

// Answers the next message box with a click on its Help button, then the box
// asked again with OK.
inline void answerWithHelpThenOk(forms::ScriptedAnswerer &user, HelpSeen &seen) {
    user.act(forms::PromptKind::Message,
             [&seen](forms::Prompt &prompt) {
                 auto *box = qobject_cast<QMessageBox *>(prompt.dialog);
                 ASSERT_NE(box, nullptr);
                 for (QAbstractButton *button : box->buttons())
                     seen.buttons << button->text().remove(u'&');
                 seen.buttons.sort();
                 ASSERT_NE(box->button(QMessageBox::Help), nullptr) << "no Help button";
                 box->button(QMessageBox::Help)->click();
             })
        .answerMessage(forms::vbOK, [&seen](const forms::Prompt &prompt) {
            seen.titleAfterHelp = prompt.title;
            if (QTextBrowser *browser = sys::helpBrowser())
                seen.page = browser->source();
        });
}

} // namespace testsupport
