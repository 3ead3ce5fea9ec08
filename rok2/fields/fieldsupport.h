// Pieces the bound field controls (txt, chk, cbo, opt) have in common.

#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace CorvaneVm2::fieldsupport {

// Runs one step with its errors ignored and the caller's pending error kept.
template <class F> void quietly(F &&step) {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext(std::forward<F>(step));
    vb::Err().set(before);
}

// A control's late-bound members with the ones the library drives every
// bound field by placed between `own` and `after`: the data table places
// the control's window by hWnd, the property pages mark the binding
// through the other three. Their slot ids are the same on every field.
template <class Field>
std::vector<com::DispatchMember>
withLibraryMembers(std::initializer_list<com::DispatchMember> own,
                   std::initializer_list<com::DispatchMember> after = {}) {
    using namespace com;
    auto self = [](Object &o) -> Field & { return static_cast<Field &>(o); };
    std::vector<DispatchMember> members(own);
    members.push_back({QStringLiteral("hWnd"), 0x60030100, InvokePropertyGet,
                       [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                           return vb::Variant(self(o).hWnd());
                       }});
    members.push_back({QStringLiteral("ExtenderObject"), 0x60030101, InvokePropertyGet,
                       [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                           return vb::Variant(ObjectPtr(self(o).ExtenderObject()));
                       }});
    members.push_back({QStringLiteral("ReRegister"), 0x60030102, InvokeMethod,
                       [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                           self(o).ReRegister();
                           return {};
                       }});
    members.push_back({QStringLiteral("MarkConnected"), 0x60030103, InvokeMethod,
                       [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
                           self(o).MarkConnected(vb::CBool(argument(a, 0)));
                           return {};
                       }});
    members.insert(members.end(), after);
    return members;
}

} // namespace CorvaneVm2::fieldsupport
