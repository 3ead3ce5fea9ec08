#pragma once

#include <QString>

#include <cstdint>

// The program's two boxes for the pending run-time error (vb::Err()).
namespace tessary::Global {

// The error box: the error's description with the critical icon and OK (and
// Help when the error names a help file); errors of a component or class
// that is not registered add a hint to run the setup again. Always gives 3
// (Abort) when closed with OK, so callers never retry or go on after it.
std::int32_t ShowErrorBox(const QString &title);
// The error box saying `message`, a sentence of the program's own about what
// failed; the error's own words and number stay behind its details button.
std::int32_t ShowErrorBox(const QString &title, const QString &message);

// The plain box: the error's description with the critical icon, OK and
// Help. Gives the box's answer.
std::int32_t ShowErrorMessage(const QString &title);

} // namespace tessary::Global
