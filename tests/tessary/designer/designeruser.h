#pragma once

// The table designer as the user fills it: its grid typed into and chosen
// from, its buttons clicked.
#include "tests/tessary/designer/grdfixture.h"

#include "tessary/designer/struct/frmstruct.h"

#include <QPushButton>

namespace designertest {

// Types into a cell of the designer's grid; leaving the grid writes the text.
inline void typeInto(tessary::frmStruct *form, int row, int col, const QString &text) {
    testsupport::clickGridCell(form, *form->grd1(), row, col);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }))
        << "the cell took no focus";
    QTest::keyClicks(QApplication::focusWidget(), text);
    form->findChild<QPushButton *>(QStringLiteral("cmdCreateTable"))->setFocus(Qt::TabFocusReason);
}

// Chooses an entry of a list cell of the designer's grid.
inline void pick(tessary::frmStruct *form, int row, int col, const QString &entry) {
    testsupport::clickGridCell(form, *form->grd1(), row, col);
    testsupport::chooseFromList(testsupport::visibleList(form->grd1()->txtEdi()), entry);
}

// A check-box cell of the designer's grid: a click turns it over.
inline void tick(tessary::frmStruct *form, int row, int col) {
    testsupport::clickGridCell(form, *form->grd1(), row, col);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

// The table designer shown among the window's children, found by its C++
// type (it has no meta-object of its own); null when none is shown.
inline tessary::frmStruct *shownDesigner(QWidget *window) {
    for (QWidget *w : window->findChildren<QWidget *>())
        if (auto *d = dynamic_cast<tessary::frmStruct *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Clicks a button of a form, which must be shown and enabled.
inline void press(QWidget *form, const char *name) {
    auto *b = form->findChild<QPushButton *>(QLatin1String(name));
    ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << name;
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
}

} // namespace designertest
