/*
 * Keeps named values with read and write flags, and a list that finds them by name or position. A
 * caller's write passes through setValue, which checks the flag, runs the setter and then stores
 * the value. Properties::set writes to a name already listed through assign instead, past both the
 * flag and the setter. The list hands out shared pointers, so a holder of a property sees later
 * changes to it.
 */
#include "platform/ado/property.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"
#include "platform/vb/conversions.h"

namespace ado {

Property::Property(QString name, vb::Variant value, int type, int attributes, Setter setter)
    : m_name(std::move(name)), m_value(std::move(value)), m_type(type), m_attributes(attributes),
      m_setter(std::move(setter)) {}

void Property::setValue(const vb::Variant &value) {
    if (!(m_attributes & adPropWrite))
        raiseAdoError(adErrFeatureNotAvailable,
                      QStringLiteral("Property '%1' is read-only.").arg(m_name));
    // Runs before the value is stored, so that a setter that throws leaves the old value in place.
    if (m_setter)
        m_setter(value);
    m_value = value;
}

PropertyPtr Properties::find(const QString &name) const {
    for (const PropertyPtr &p : m_items)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

PropertyPtr Properties::Item(const vb::Variant &index) const {
    if (index.isString()) {
        // A string is looked up only as a name: "0" does not mean the first position.
        if (PropertyPtr p = find(index.stringRef()))
            return p;
        raiseAdoError(adErrItemNotFound);
    }
    if (!index.isNumeric())
        raiseAdoError(adErrItemNotFound);
    const std::int32_t i = vb::CLng(index);
    // Must come before the cast below, which would turn -1 into a huge index.
    if (i < 0 || i >= Count())
        raiseAdoError(adErrItemNotFound);
    return m_items[std::size_t(i)];
}

namespace {
int typeOfValue(const vb::Variant &value) {
    switch (value.varType()) {
    case vb::vbBoolean:
        return adBoolean;
    case vb::vbInteger:
        return adSmallInt;
    case vb::vbLong:
        return adInteger;
    case vb::vbDouble:
        return adDouble;
    case vb::vbString:
        return adBSTR;
    default:
        return adVariant;
    }
}
} // namespace

PropertyPtr Properties::set(const QString &name, const vb::Variant &value, bool writable,
                            Property::Setter setter) {
    const int attributes = adPropRead | (writable ? adPropWrite : 0);
    // A property already there keeps its object, type, attributes and setter; only its value
    // changes.
    if (PropertyPtr p = find(name)) {
        p->assign(value);
        return p;
    }
    auto p =
        std::make_shared<Property>(name, value, typeOfValue(value), attributes, std::move(setter));
    m_items.push_back(p);
    return p;
}

} // namespace ado
