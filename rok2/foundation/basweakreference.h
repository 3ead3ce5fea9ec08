#pragma once

#include "rok2/foundation/windowhandle.h"

#include <memory>

namespace CorvaneVm2 {
class dvw;
}

// A data table found again from its window without a counted reference:
// the table marks its own window while it lives.
namespace basWeakReference {

void SetDvwRef(CorvaneVm2::dvw *table, rok2::Hwnd hwnd);
void RemoveDvwRef(rok2::Hwnd hwnd);
// The data table whose window this is, or none (no window, no mark, or a
// table that has ended).
std::shared_ptr<CorvaneVm2::dvw> DvwFromHwnd(rok2::Hwnd hwnd);

} // namespace basWeakReference
