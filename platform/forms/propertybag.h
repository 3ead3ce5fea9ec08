#pragma once

#include "platform/com/object.h"
#include "platform/vb/variant.h"

#include <QJsonArray>
#include <QStringList>

#include <vector>

namespace forms {

// The values a control keeps between sessions, by key. Keys are compared
// without regard to case and keep the order in which they were first
// written. A value equal to the default given when writing is not stored, so
// that reading it gives the same default back; equal means the same kind and
// the same value (texts with exact case), so that whatever is read back is
// exactly what was written. Values may be Null, arrays (nested, any lower
// bounds) and pictures (StdPicture).
class PropertyBag : public com::Object {
public:
    // The stored value, or defaultValue when the key is not stored.
    vb::Variant ReadProperty(const QString &name, const vb::Variant &defaultValue = {}) const;
    // Stores value under name, or removes the key when value equals
    // defaultValue. Without a default (missing) every value is stored.
    // An object other than a picture raises 5.
    void WriteProperty(const QString &name, const vb::Variant &value,
                       const vb::Variant &defaultValue = vb::Variant::missing());

    bool contains(const QString &name) const;
    QStringList names() const;
    int count() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }

    // The stored form: an array of [key, value] pairs (see storedvalue.h).
    QJsonArray toJson() const;
    // Reads the stored form; a malformed one raises 321 naming `where` and
    // leaves the bag unchanged.
    void fromJson(const QJsonArray &stored, const QString &where);

    QString typeName() const override { return QStringLiteral("PropertyBag"); }

private:
    struct Entry {
        QString name;
        vb::Variant value;
    };
    std::vector<Entry>::const_iterator find(const QString &name) const;
    std::vector<Entry> m_entries;
};

using PropertyBagPtr = std::shared_ptr<PropertyBag>;

} // namespace forms
