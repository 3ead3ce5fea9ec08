#pragma once

#include "platform/com/classfactory.h"

namespace rok2 {

// The classes this library creates by ProgID. Each class registers itself
// from its own source file:
//   static const rok2::ClassRegistrar registrar{"CorvaneVm2.dvw", clsid, &create};
std::vector<com::ClassEntry> &serverClasses();

struct ClassRegistrar {
    ClassRegistrar(const char *progId, const char *clsid, com::ObjectPtr (*create)()) {
        serverClasses().push_back({progId, clsid, create});
    }
};

} // namespace rok2
