#pragma once

#include "interfaces/rokdll2/rokdll2.h"

// The module of the broker library: the registry of the calling thread.
namespace CorvaneVmDll2::modRokDll {

// Empty until the first GetRokCon on this thread.
RokConsPtr &registry();

} // namespace CorvaneVmDll2::modRokDll
