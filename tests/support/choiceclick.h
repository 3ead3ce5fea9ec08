#pragma once

// Picks a choice of an option box as the user clicks it: its option button,
// or its line in the list the box shows where it is too low for buttons.

#include <QListWidget>
#include <QRadioButton>
#include <QTest>

namespace testsupport {

// False when the box has no visible choice with that text (without its
// mnemonic).
inline bool clickChoice(QWidget *box, const QString &text) {
    for (QRadioButton *option : box->findChildren<QRadioButton *>())
        if (option->isVisible() && option->text().remove(u'&') == text) {
            // On the button's round mark.
            QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
            return true;
        }
    for (QListWidget *list : box->findChildren<QListWidget *>())
        for (int i = 0; list->isVisible() && i < list->count(); ++i)
            if (list->item(i)->text().remove(u'&') == text) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(i)).center());
                return true;
            }
    return false;
}

} // namespace testsupport
