#pragma once

#include <QIcon>

namespace tessary {

// The picture of the table designer's windows, which the SQL command window
// takes too while it designs an object: a table's grid with a pencil.
QIcon DesignerIcon();

} // namespace tessary
