#pragma once

// Object designs opened as a user opens them: the object chosen in the tree
// of the real main window and Table > Design clicked; the design window that
// opened found among the main window's children.

#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include <QApplication>
#include <QPlainTextEdit>

namespace designtest {

// The design window the last command opened.
inline tessary::frmSqlCommand *shownDesign(QWidget *owner) {
    tessary::frmSqlCommand *shown = nullptr;
    for (tessary::frmSqlCommand *w : owner->findChildren<tessary::frmSqlCommand *>())
        if (w->isVisible())
            shown = w;
    return shown;
}

inline void closeDesigns(QWidget *owner) {
    for (tessary::frmSqlCommand *w : owner->findChildren<tessary::frmSqlCommand *>()) {
        w->setDirty(false);
        w->close();
    }
    QApplication::processEvents();
}

// Chooses the node in the tree and clicks Table > Design.
inline tessary::frmSqlCommand *designFromTree(tablewindowtest::MainWindowUser &u,
                                              const QString &key) {
    closeDesigns(u.window);
    u.click(key);
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTStruct")});
    QApplication::processEvents();
    return shownDesign(u.window);
}

inline QString text(const tessary::frmSqlCommand *w) {
    return w->txtSql()->toPlainText();
}

} // namespace designtest
