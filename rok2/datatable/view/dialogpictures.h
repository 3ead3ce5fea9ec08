#pragma once

#include <QPixmap>
#include <QString>

#include <memory>

// The 15 x 15 monochrome button pictures of the find and filter dialogs,
// black on white; white is their mask colour.
namespace dialogPictures {

// A cross: the buttons that empty a criterion box.
QPixmap cross();
// The search directions: 0 a bar over an upward triangle (first), 1 an upward
// triangle (previous), 2 a downward triangle (next), 3 a downward triangle
// over a bar (last).
QPixmap findDirection(int direction);

} // namespace dialogPictures

class QWidget;
namespace rok2 {
class tbt;
}

namespace dialogPictures {

// A button of the library showing a picture with white as its mask colour;
// button style 0 the push-button look, 1 the toolbar look.
std::shared_ptr<rok2::tbt> pictureButton(QWidget *parent, const QString &name,
                                         const QPixmap &picture, int buttonStyle);
// Two lines along the left side of a panel, a shadow and a highlight, that
// draw a sunken edge.
void addSunkenEdge(QWidget *panel);

} // namespace dialogPictures
