// The library's class factory and self-registration entry.

#include "platform/com/classfactory.h"
#include "rokdll2/rokapputl.h"
#include "rokdll2/rokcon.h"

namespace {

using namespace CorvaneVmDll2;

// The classes a client can create directly. RokCons is not among them, because GetRokCon makes it;
// a RokCon created here is in no registry.
const com::ClassEntry classes[] = {
    {ProgIdRokAppUtl, ClsidRokAppUtl,
     []() -> com::ObjectPtr { return std::make_shared<rokAppUtl>(); }},
    {ProgIdRokCon, ClsidRokCon, []() -> com::ObjectPtr { return std::make_shared<RokCon>(); }},
};

const com::ServerInfo info{
    TypeLibName,
    TypeLibId,
    classes,
    std::size(classes),
    {"3.00.0006", "3.00.0006", "Corvane Velmora Dll", "Corvane Velmora", "RokDll2", "RokDll2.dll"},
};

} // namespace

// The returned structure is static, so the caller must not free it.
CORVANE_SERVER_EXPORT const com::ServerInfo *CorvaneServerInfo() {
    return &info;
}
