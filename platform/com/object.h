#pragma once

#include <QString>

#include <memory>

namespace com {

class DispatchTable;

// Base of every automation object. Ownership is shared (Nothing is an empty
// pointer); an interface query is a dynamic cast to the interface class.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();
    // The members callable by name or member id; empty for objects that are
    // reached through their C++ interface only.
    virtual const DispatchTable *dispatchTable() const { return nullptr; }
    // The class name as VB's TypeName gives it.
    virtual QString typeName() const { return QStringLiteral("Object"); }
};

using ObjectPtr = std::shared_ptr<Object>;

template <class Interface> std::shared_ptr<Interface> query(const ObjectPtr &object) {
    return std::dynamic_pointer_cast<Interface>(object);
}

} // namespace com
