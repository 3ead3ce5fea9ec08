#pragma once

#include <QPixmap>
#include <QString>

// The pictures of the data table: toolbar buttons, the refresh animation,
// row marks and check-box cells, drawn rather than loaded so that the
// library needs no picture files.
namespace dvwPictures {

// Toolbar pictures by key: "Form", "Grid", "New", "Delete", "Undo",
// "Filter", "Find", "Refresh", "FormAtStartup", "GridAtStartup" and the
// animation frames "Async0" to "Async5". hot draws the mouse-over variant.
QPixmap toolPicture(const QString &key, bool hot);
// Row marks by number (1 new-record line, 2 current, 3 current on the
// new-record line, 4 changed, 5 changed on the new-record line), opaque on
// the button face.
QPixmap rowMark(int mark);
// Check-box cells: 1 checked, 2 unchecked, 3 undetermined.
QPixmap checkPicture(int state);

} // namespace dvwPictures
