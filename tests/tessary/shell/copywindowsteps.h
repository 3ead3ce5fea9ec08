#pragma once

// Steps of a user in the record copy window (Table > Export), shared by the
// tests that drive it.

#include "tessary/designer/export/frmexport.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace copywindowtest {

// Types the destination table's name into its box, over what it holds.
// Letters beyond ASCII come from the input method, as a keyboard without
// them types them.
inline void typeTableName(tessary::frmExport *window, const QString &name) {
    QWidget *box = window->findChild<QWidget *>(QStringLiteral("txtTbl"));
    QLineEdit *edit = box ? box->findChild<QLineEdit *>() : nullptr;
    ASSERT_TRUE(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    for (const QChar c : name) {
        if (c.unicode() < 128) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            QInputMethodEvent typed;
            typed.setCommitString(QString(c));
            QApplication::sendEvent(edit, &typed);
        }
    }
}

} // namespace copywindowtest
