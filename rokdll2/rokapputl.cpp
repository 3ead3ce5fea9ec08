/*
 * Finds or makes the broker for a connection in the calling thread's registry, and drops brokers
 * that no longer hold a connection. GetRokCon creates the registry on demand and RokTerminate
 * resets the same thread-local pointer once it is empty, so a later GetRokCon starts a new one.
 */
#include "rokdll2/rokapputl.h"

#include "platform/com/dispatch.h"
#include "platform/vb/err.h"
#include "rokdll2/modrokdll.h"
#include "rokdll2/rokcons.h"

namespace CorvaneVmDll2 {

RokConPtr rokAppUtl::GetRokCon(const ado::ConnectionPtr &con) {
    // The error reporter asks for a broker while it reports: the caller's
    // pending error must come through unchanged.
    const vb::ErrInfo saved = vb::Err().info();

    RokConPtr broker;
    RokConsPtr &reg = modRokDll::registry();
    vb::resumeNext([&] {
        if (!reg)
            reg = std::make_shared<RokCons>();
    });
    if (reg) {
        // A failed lookup or Add leaves broker null, so the caller gets null instead of an error.
        vb::resumeNext([&] { broker = reg->Item(vb::Variant(con)); });
        if (!broker)
            vb::resumeNext([&] { broker = reg->Add(con); });
    }

    vb::ErrObject &err = vb::Err();
    // Put back field by field, so that one failing setter does not keep the others from being
    // restored.
    vb::resumeNext([&] { err.setNumber(saved.number); });
    vb::resumeNext([&] { err.setDescription(saved.description); });
    vb::resumeNext([&] { err.setHelpFile(saved.helpFile); });
    vb::resumeNext([&] { err.setHelpContext(saved.helpContext); });
    vb::resumeNext([&] { err.setSource(saved.source); });
    return broker;
}

void rokAppUtl::RokTerminate() {
    RokConsPtr &reg = modRokDll::registry();
    if (!reg)
        return;
    // Counts down because a removal moves later entries up: after removing 2 of 3, the old 3 is at
    // 2, and an upward loop would pass over it.
    for (std::int32_t i = reg->Count(); i >= 1; --i) {
        RokConPtr broker = reg->Item(i);
        if (broker && !broker->Connection())
            reg->Remove(i);
    }
    if (reg->Count() == 0)
        reg.reset();
}

const com::DispatchTable *rokAppUtl::dispatchTable() const {
    using namespace com;
    static const DispatchTable table{
        {QStringLiteral("GetRokCon"), 0x60030000, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             const vb::Variant &v = argument(a, 0);
             auto con = v.isObject() ? v.objectAs<ado::Connection>() : nullptr;
             return vb::Variant(static_cast<rokAppUtl &>(o).GetRokCon(con));
         }},
        {QStringLiteral("RokTerminate"), 0x60030001, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             static_cast<rokAppUtl &>(o).RokTerminate();
             return {};
         }},
    };
    return &table;
}

} // namespace CorvaneVmDll2
