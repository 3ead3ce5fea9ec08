#pragma once

// A grid control on a shown window, with the control library and the helper
// objects found beside the test.
#include "tessary/designer/grd/grd.h"

#include "platform/forms/flexgrid.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/conversions.h"
#include "tests/support/tablefixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace testsupport {

// The list shown inside a control (a box with a list, or the grid's editor
// over a list cell), or null.
inline QComboBox *visibleList(QWidget *control) {
    if (control)
        for (QComboBox *c : control->findChildren<QComboBox *>())
            if (c->isVisible())
                return c;
    return nullptr;
}

// Clicks a data cell of a grid with a caption row, on the form it sits on:
// where the editor already sits over the cell, the click lands on the editor.
inline void clickGridCell(QWidget *form, tessary::grd &control, int row, int col) {
    forms::FlexGrid &g = *control.MSFlexGrid1();
    const QRect cell = g.cellRect(row, col - 1);
    ASSERT_FALSE(cell.isEmpty()) << "cell " << row << "," << col << " is out of view";
    const QPoint at = g.viewport()->mapTo(form, cell.center());
    QWidget *target = form->childAt(at);
    ASSERT_TRUE(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(form, at));
}

// Opens a list by a click on its arrow; false when it did not open.
inline bool openList(QComboBox *combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxArrow, combo);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow.center());
    return QTest::qWaitFor([&] { return combo->view()->isVisible(); });
}

// Chooses an entry of a list as the user does: a click on its arrow opens
// it, a click on the entry chooses it.
inline void chooseFromList(QComboBox *combo, const QString &entry) {
    ASSERT_TRUE(combo) << "no list to choose " << entry.toStdString() << " from";
    const int index = combo->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString() << " is not in the list";
    ASSERT_TRUE(openList(combo)) << "the list did not open";
    QAbstractItemView *list = combo->view();
    // The pointer rests on the entry first: the list takes no release that
    // comes within a double click's time of its opening.
    list->scrollTo(combo->model()->index(index, 0)); // as the wheel would
    const QPoint entryPoint = list->visualRect(combo->model()->index(index, 0)).center();
    QTest::mouseMove(list->viewport(), entryPoint);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entryPoint);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); })) << "the list stayed open";
    QApplication::processEvents();
}

class GrdFixture : public ::testing::Test {
protected:
    void SetUp() override {
        useServersIn(QCoreApplication::applicationDirPath().toUtf8().constData());
        window = std::make_unique<QWidget>();
        window->resize(520, 260);
        auto *layout = new QVBoxLayout(window.get());
        control = forms::makeControl<tessary::grd>(window.get());
        control->InitProperties();
        layout->addWidget(control.get());
        other = new QLineEdit(window.get());
        other->setObjectName(QStringLiteral("other"));
        layout->addWidget(other);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_NE(control->txtEdi(), nullptr) << "the control library was not found";
    }
    void TearDown() override {
        control.reset();
        window.reset();
    }

    forms::FlexGrid &grid() const { return *control->MSFlexGrid1(); }

    // Clicks a cell at logical indexes.
    void clickCell(int row, int col) {
        const int r = row - (control->CaptionRow() ? 0 : 1);
        const int c = col - (control->CaptionCol() ? 0 : 1);
        const QRect cell = grid().cellRect(r, c);
        ASSERT_FALSE(cell.isEmpty()) << "cell " << row << "," << col << " is out of view";
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cell.center());
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // The text the user sees in the open editor.
    QString editorText() const {
        const auto edits = control->txtEdi()->findChildren<QLineEdit *>();
        for (QLineEdit *edit : edits)
            if (edit->isVisible())
                return edit->text();
        return {};
    }
    bool editorVisible() const { return control->txtEdi()->isVisible(); }
    void type(const QString &text) { QTest::keyClicks(focused(), text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(focused(), k, m); }

    // The grid's cell at logical indexes as the user reads it.
    QString cellText(int row, int col) const { return control->Text(row, col); }

    std::unique_ptr<QWidget> window;
    std::shared_ptr<tessary::grd> control;
    QLineEdit *other = nullptr;
};

} // namespace testsupport
