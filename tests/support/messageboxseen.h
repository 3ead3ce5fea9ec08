#pragma once

// What a message box shows the user, read from the real box while a scripted
// user answers it.

#include "platform/forms/scriptedanswerer.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>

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

} // namespace testsupport
