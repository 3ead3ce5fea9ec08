// Exports the test control as a server library would.
#include "testcontrol.h"

#include "platform/com/classfactory.h"

namespace {

// `makeControl` is required here, as a form refuses a control from plain `make_shared` with error
// 5.
com::ObjectPtr createTestControl() {
    return forms::makeControl<TestControl>();
}

const com::ClassEntry classes[] = {
    {TestControl::ProgId, "{6F1C2B1E-0000-4000-8000-000000000001}", &createTestControl},
};

} // namespace

CORVANE_SERVER_EXPORT const com::ServerInfo *CorvaneServerInfo() {
    // Static because the caller receives its address. The 1 after `classes` goes with that array's
    // single entry.
    static const com::ServerInfo info{
        "CorvaneTest",
        "{6F1C2B1E-0000-4000-8000-000000000000}",
        classes,
        1,
        {"1.0", "1.0", "Test controls", "Test", "TestControls", "TestControls.so"},
    };
    return &info;
}
