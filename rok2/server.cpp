// The library's class factory and self-registration entry.

#include "rok2/server.h"

namespace rok2 {

// Collects the library's classes and describes them to the host. The list is created on first use,
// so registrars in other source files can add to it during static initialization in any order.
std::vector<com::ClassEntry> &serverClasses() {
    static std::vector<com::ClassEntry> classes;
    return classes;
}

} // namespace rok2

CORVANE_SERVER_EXPORT const com::ServerInfo *CorvaneServerInfo() {
    // The list's address and size are taken once, at the first call, so the registrars must have
    // run before it.
    static const com::ServerInfo info{
        "CorvaneVm2",
        "{E98593A0-D866-11D2-AEBE-0080AD00724A}",
        rok2::serverClasses().data(),
        rok2::serverClasses().size(),
        {"3.00.0006", "3.00.0006", "Corvane Velmora Controls", "Corvane Velmora", "Rok2",
         "Rok2.ocx"},
    };
    return &info;
}
