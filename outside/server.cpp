// The helper library's class factory and self-registration entry.

#include "outside/fieldnamelister.h"
#include "outside/propertiesdialog.h"
#include "outside/textformatter.h"
#include "outside/valueutility.h"
#include "platform/com/classfactory.h"

namespace {

using namespace CorvaneUtil;

// Pairs each class's ProgID and class id with a factory that makes a new object per call. A class
// without an entry here is not offered by this table.
const com::ClassEntry classes[] = {
    {ProgIdValueUtility, ClsidValueUtility,
     []() -> com::ObjectPtr { return std::make_shared<ValueUtility>(); }},
    {ProgIdTextFormatter, ClsidTextFormatter,
     []() -> com::ObjectPtr { return std::make_shared<TextFormatter>(); }},
    {ProgIdFieldNameLister, ClsidFieldNameLister,
     []() -> com::ObjectPtr { return std::make_shared<FieldNameLister>(); }},
    {ProgIdPropertiesDialog, ClsidPropertiesDialog,
     []() -> com::ObjectPtr { return std::make_shared<PropertiesDialog>(); }},
};

// Points into classes instead of copying it, and std::size keeps the count in step when an entry
// is added.
const com::ServerInfo info{
    "CorvaneUtil",
    "{52B1EB60-0382-11D2-AD86-0080AD00724A}",
    classes,
    std::size(classes),
    {"3.00.0006", "3.00.0006", "Corvane Velmora Helpers", "Corvane Velmora", "CorvaneUtil",
     "CorvaneUtil.dll"},
};

} // namespace

// The caller gets a pointer to static data and must not free it.
CORVANE_SERVER_EXPORT const com::ServerInfo *CorvaneServerInfo() {
    return &info;
}
