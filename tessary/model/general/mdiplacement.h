#pragma once

class QWidget;

namespace tessary {

// Moves a child window of the MDI area that stands past the area's right or
// bottom edge back inside it as far as it fits, so that its buttons stay in
// reach; a window larger than the area keeps its top left corner in sight.
void keepInsideArea(QWidget *frame);

} // namespace tessary
