/*
 * Carries out late-bound calls: invoke gets the object's table, looks the member up by name or id,
 * and leaves it to call to check the kind of use and run the member's function. That function
 * reads its arguments through argument and optionalArgument, which treat a position past the end
 * like a missing value. Failures are raised as errors, except in idOfName, which answers -1.
 */
#include "platform/com/dispatch.h"

#include "platform/vb/err.h"

namespace com {

DispatchTable::DispatchTable(std::initializer_list<DispatchMember> members) : m_members(members) {}

DispatchTable::DispatchTable(std::vector<DispatchMember> members) : m_members(std::move(members)) {}

// The first match wins. The pointer leads into the table's own vector, so it must not outlive the
// table.
const DispatchMember *DispatchTable::byName(QStringView name) const {
    for (const DispatchMember &m : m_members)
        if (QStringView(m.name).compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

const DispatchMember *DispatchTable::byId(DispId id) const {
    for (const DispatchMember &m : m_members)
        if (m.id == id)
            return &m;
    return nullptr;
}

static vb::Variant call(Object &self, const DispatchMember *member, InvokeKind kind,
                        Arguments &args) {
    // The lookups return null for an unknown member and leave raising the error to this test.
    if (!member)
        vb::raiseError(438);
    // A property get may be called as a method, as VB allows.
    if (kind == InvokeMethod && !(member->kinds & InvokeMethod) &&
        (member->kinds & InvokePropertyGet))
        kind = InvokePropertyGet;
    // The kinds are bits: a member with only InvokePropertyGet (2) that is called as a method has
    // become 2 by now and passes, while a put (4) shares no bit with 2 and raises 438.
    if (!(member->kinds & kind))
        vb::raiseError(438);
    return member->call(self, kind, args);
}

static const DispatchTable &tableOf(const ObjectPtr &object) {
    if (!object)
        vb::raiseError(91);
    const DispatchTable *table = object->dispatchTable();
    if (!table)
        vb::raiseError(438);
    return *table;
}

// The table first: it raises 91 for Nothing before the object is touched.
vb::Variant invoke(const ObjectPtr &object, QStringView name, InvokeKind kind, Arguments &args) {
    const DispatchMember *member = tableOf(object).byName(name);
    return call(*object, member, kind, args);
}

vb::Variant invoke(const ObjectPtr &object, DispId id, InvokeKind kind, Arguments &args) {
    const DispatchMember *member = tableOf(object).byId(id);
    return call(*object, member, kind, args);
}

// The arguments are taken by value, so what the callee writes back stays in this copy. A caller
// that needs those values must use invoke.
vb::Variant callByName(const ObjectPtr &object, QStringView name, InvokeKind kind, Arguments args) {
    return invoke(object, name, kind, args);
}

// Compare the result with -1 rather than testing for a negative number, since member ids can be
// negative too, such as DispIdNewEnum (-4).
DispId idOfName(const ObjectPtr &object, QStringView name) {
    if (!object || !object->dispatchTable())
        return -1;
    const DispatchMember *m = object->dispatchTable()->byName(name);
    return m ? m->id : -1;
}

const vb::Variant &argument(const Arguments &args, std::size_t index) {
    // The size is tested first because reading past the end of the vector is undefined.
    if (index >= args.size() || args[index].isMissing())
        vb::raiseError(449);
    return args[index];
}

// Returns by value because fallback is a local parameter, to which a reference would dangle.
vb::Variant optionalArgument(const Arguments &args, std::size_t index, vb::Variant fallback) {
    if (index >= args.size() || args[index].isMissing())
        return fallback;
    return args[index];
}

} // namespace com
