#pragma once

// An object whose default member (member id 0) answers a fixed value: what
// an assignment or a conversion without Set takes from it.

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/vb/variant.h"

#include <memory>

class WithDefault : public com::Object {
public:
    explicit WithDefault(vb::Variant value) : m_value(std::move(value)) {}
    const com::DispatchTable *dispatchTable() const override {
        static const com::DispatchTable table{
            {QStringLiteral("Value"), com::DispIdValue, com::InvokePropertyGet,
             [](com::Object &self, com::InvokeKind, com::Arguments &) {
                 return static_cast<WithDefault &>(self).m_value;
             }},
        };
        return &table;
    }

private:
    vb::Variant m_value;
};

// The object as a Variant.
inline vb::Variant withDefault(vb::Variant value) {
    return vb::Variant(std::make_shared<WithDefault>(std::move(value)));
}
