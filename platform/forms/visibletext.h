#pragma once

#include <QString>

namespace forms {

// A name as it is shown (in the tree, in a window's title): every control
// character and every character that changes the direction or the joining
// of the text around it (U+202E, U+200B...) written visibly as \uXXXX, so
// that no name hides part of itself, reads backwards or passes for another.
// The name itself is unchanged everywhere else.
QString visibleText(const QString &text);

} // namespace forms
