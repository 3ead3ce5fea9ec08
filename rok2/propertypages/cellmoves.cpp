/*
 * Lets the keyboard and the focus steer in-place editing in a grid. A moving key in an editor goes
 * from cellEditorEvent to moveCellByKey, which shifts the current cell and has the editor opened
 * again there. A focus loss closes the editor only when another widget outside the two editors has
 * taken the focus.
 */
#include "rok2/propertypages/cellmoves.h"

#include "platform/forms/flexgrid.h"
#include "platform/vb/err.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace rok2 {

bool moveCellByKey(forms::FlexGrid &grid, int key, Qt::KeyboardModifiers modifiers, bool inCombo,
                   const std::function<void()> &reopen) {
    int colStep = 0, rowStep = 0;
    switch (key) {
    case Qt::Key_Tab:
        colStep = (modifiers & Qt::ShiftModifier) ? -1 : 1;
        break;
    case Qt::Key_Backtab:
    case Qt::Key_Left:
        colStep = -1;
        break;
    case Qt::Key_Right:
        colStep = 1;
        break;
    case Qt::Key_Up:
        rowStep = inCombo ? 0 : -1;
        break;
    case Qt::Key_Down:
        rowStep = inCombo ? 0 : 1;
        break;
    default:
        return false;
    }
    if (colStep == 0 && rowStep == 0)
        return false; // Up and Down belong to the combo's list
    // Column 0 and row 0 are out of reach. In a grid of 4 columns, Right in column 3 would give 4,
    // so the step becomes 0; the cell is still edited again and the key still counts as used.
    if (grid.Col() + colStep >= grid.Cols() || grid.Col() + colStep < 1)
        colStep = 0;
    if (grid.Row() + rowStep >= grid.Rows() || grid.Row() + rowStep < 1)
        rowStep = 0;
    vb::resumeNext([&] {
        grid.setCol(grid.Col() + colStep);
        grid.setRow(grid.Row() + rowStep);
        reopen();
    });
    return true;
}

bool cellEditorEvent(forms::FlexGrid &grid, QLineEdit *edit, QComboBox *combo, QEvent *event,
                     bool inCombo, const std::function<void(bool open)> &editCell) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Qt numbers Left, Up, Right and Down in a row, so this range holds just the four arrows.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
             (key->key() >= Qt::Key_Left && key->key() <= Qt::Key_Down)) &&
            moveCellByKey(grid, key->key(), key->modifiers(), inCombo, [&] { editCell(true); }))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        QWidget *focus = QApplication::focusWidget();
        const bool stillEditing =
            focus == edit || focus == combo || (focus && combo->isAncestorOf(focus));
        // No focus widget means that the focus has left the application, and the editor then stays
        // open.
        if (!stillEditing && focus != nullptr)
            vb::resumeNext([&] { editCell(false); });
    }
    return false;
}

} // namespace rok2
