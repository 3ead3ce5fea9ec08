#pragma once

#include "interfaces/outside/helpers.h"

// The library's helper objects: each created on first use and kept for the
// life of the library. A helper library that cannot be loaded raises the
// creation error (429) at that first use.
namespace rok2 {

CorvaneUtil::IValueUtility &valueUtility();
CorvaneUtil::ITextFormatter &textFormatter();

} // namespace rok2
