#pragma once

#include <Qt>

#include <functional>

class QComboBox;
class QEvent;
class QLineEdit;

namespace forms {
class FlexGrid;
}

namespace rok2 {

// Moves the current cell of a page's grid by a key pressed in its in-place
// editor: Tab and Right one column on, Shift+Tab, Backtab and Left one back,
// Up and Down one row (not while a combo box edits, whose list they move).
// The first column and row and the grid's end are never crossed; a step that
// would cross them stays put. `reopen` then edits the (new) current cell.
// False for a key that moves nothing.
bool moveCellByKey(forms::FlexGrid &grid, int key, Qt::KeyboardModifiers modifiers, bool inCombo,
                   const std::function<void()> &reopen);

// Handles an event of a page's in-place editors, the line `edit` and the
// combo box `combo` (`inCombo` when the event is the combo's): the moving
// keys move the cell, and the focus going elsewhere in the application
// closes the editing through `editCell(false)`. True when the event is
// consumed.
bool cellEditorEvent(forms::FlexGrid &grid, QLineEdit *edit, QComboBox *combo, QEvent *event,
                     bool inCombo, const std::function<void(bool open)> &editCell);

} // namespace rok2
