#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/vb/variant.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ado {

// A dynamic property of a connection, recordset or field.
class Property : public com::Object {
public:
    using Setter = std::function<void(const vb::Variant &)>;
    Property(QString name, vb::Variant value, int type, int attributes, Setter setter = {});

    const QString &Name() const { return m_name; }
    const vb::Variant &Value() const { return m_value; }
    // Raises 3251 for a read-only property; a setter may refuse the value.
    void setValue(const vb::Variant &value);
    int Type() const { return m_type; }
    int Attributes() const { return m_attributes; }
    // Changes the value from inside the layer, read-only or not.
    void assign(const vb::Variant &value) { m_value = value; }
    QString typeName() const override { return QStringLiteral("Property"); }
    // The members callable by name, for late-bound callers.
    const com::DispatchTable *dispatchTable() const override;

private:
    QString m_name;
    vb::Variant m_value;
    int m_type;
    int m_attributes;
    Setter m_setter;
};
using PropertyPtr = std::shared_ptr<Property>;

// Properties by name (without regard to case) or position from 0; an unknown
// one raises 3265.
class Properties : public com::Object {
public:
    int Count() const { return int(m_items.size()); }
    PropertyPtr Item(const vb::Variant &index) const;
    PropertyPtr find(const QString &name) const; // nullptr when absent
    void Refresh() {}
    // Adds or replaces a property; returns it.
    PropertyPtr set(const QString &name, const vb::Variant &value, bool writable = false,
                    Property::Setter setter = {});
    QString typeName() const override { return QStringLiteral("Properties"); }
    // The members callable by name, for late-bound callers.
    const com::DispatchTable *dispatchTable() const override;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<PropertyPtr> m_items;
};
using PropertiesPtr = std::shared_ptr<Properties>;

} // namespace ado
