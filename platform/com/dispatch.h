#pragma once

#include "platform/com/object.h"
#include "platform/vb/variant.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

namespace com {

using DispId = std::int32_t;
constexpr DispId DispIdValue = 0;
constexpr DispId DispIdNewEnum = -4;
constexpr DispId DispIdAboutBox = -552;

enum InvokeKind : int {
    InvokeMethod = 1,
    InvokePropertyGet = 2,
    InvokePropertyPut = 4,
    InvokePropertyPutRef = 8,
};

// Arguments of a late-bound call, in call order. Arguments passed by
// reference are written back into this vector by the callee.
using Arguments = std::vector<vb::Variant>;

struct DispatchMember {
    QString name;
    DispId id;
    int kinds; // the InvokeKind values the member answers
    std::function<vb::Variant(Object &self, InvokeKind kind, Arguments &args)> call;
};

// The members of a class callable by name (without regard to case) or by
// member id, as a late-bound caller reaches them.
class DispatchTable {
public:
    DispatchTable(std::initializer_list<DispatchMember> members);
    explicit DispatchTable(std::vector<DispatchMember> members);
    const DispatchMember *byName(QStringView name) const;
    const DispatchMember *byId(DispId id) const;
    const std::vector<DispatchMember> &members() const { return m_members; }

private:
    std::vector<DispatchMember> m_members;
};

// Late-bound calls. A Nothing object raises 91, an unknown member 438, a
// member called in a way it does not answer 438, a missing argument 449.
vb::Variant invoke(const ObjectPtr &object, QStringView name, InvokeKind kind, Arguments &args);
vb::Variant invoke(const ObjectPtr &object, DispId id, InvokeKind kind, Arguments &args);
vb::Variant callByName(const ObjectPtr &object, QStringView name, InvokeKind kind,
                       Arguments args = {});
DispId idOfName(const ObjectPtr &object, QStringView name); // -1 when unknown

// Argument helpers for member implementations.
const vb::Variant &argument(const Arguments &args, std::size_t index);
vb::Variant optionalArgument(const Arguments &args, std::size_t index,
                             vb::Variant fallback = vb::Variant::missing());

} // namespace com
