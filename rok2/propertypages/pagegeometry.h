#pragma once

#include <QRect>

namespace rok2 {

// The pages are laid out in twips at the 15 twips a pixel of their design.
inline QRect pageRect(int left, int top, int width, int height) {
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

} // namespace rok2
