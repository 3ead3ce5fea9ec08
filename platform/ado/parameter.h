/*
 * Holds the description and the value of one command parameter as plain data. The setters store
 * what they are given without checking one field against another, so type, size and value agree
 * only if the caller makes them agree.
 */
#pragma once

#include "platform/ado/adoconstants.h"
#include "platform/ado/property.h"
#include "platform/com/object.h"

namespace ado {

// A positional parameter of a command ("?" in the text, in order).
class Parameter : public com::Object {
public:
    // The type is written ado::Properties because inside this class the bare name means the
    // accessor below. Properties() returns a shared pointer, so a caller's changes reach this
    // parameter's own collection.
    Parameter() : m_properties(std::make_shared<ado::Properties>()) {}

    const QString &Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int Type() const { return m_type; }
    void setType(int type) { m_type = type; }
    int Direction() const { return m_direction; }
    void setDirection(int direction) { m_direction = direction; }
    std::int32_t Size() const { return m_size; }
    void setSize(std::int32_t size) { m_size = size; }
    std::uint8_t Precision() const { return m_precision; }
    void setPrecision(std::uint8_t precision) { m_precision = precision; }
    std::uint8_t NumericScale() const { return m_scale; }
    void setNumericScale(std::uint8_t scale) { m_scale = scale; }
    int Attributes() const { return m_attributes; }
    void setAttributes(int attributes) { m_attributes = attributes; }
    const vb::Variant &Value() const { return m_value; }
    // Kept as given: the value is neither converted to m_type nor cut to m_size, and m_type stays
    // adEmpty until setType is called.
    void setValue(const vb::Variant &value) { m_value = value; }
    PropertiesPtr Properties() const { return m_properties; }
    QString typeName() const override { return QStringLiteral("Parameter"); }

private:
    QString m_name;
    int m_type = adEmpty;
    int m_direction = adParamInput;
    std::int32_t m_size = 0;
    std::uint8_t m_precision = 0;
    std::uint8_t m_scale = 0;
    int m_attributes = 0;
    vb::Variant m_value;
    PropertiesPtr m_properties;
};
using ParameterPtr = std::shared_ptr<Parameter>;

} // namespace ado
