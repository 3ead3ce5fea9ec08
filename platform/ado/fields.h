#pragma once

#include "platform/ado/field.h"

#include <vector>

namespace ado {

// The fields of a recordset, by name (without regard to case) or position
// from 0; an unknown one raises 3265.
class Fields : public com::Object {
public:
    explicit Fields(std::weak_ptr<Recordset> owner) : m_owner(std::move(owner)) {}

    int Count() const { return int(m_items.size()); }
    FieldPtr Item(const vb::Variant &index) const;
    // Defines a field of a recordset made in memory (only while it is closed
    // and has no source).
    void Append(const QString &name, int type, std::int32_t definedSize = 0,
                int attributes = adFldUnspecified, const vb::Variant &fieldValue = {});
    void Delete(const vb::Variant &index);
    void Refresh() {}
    QString typeName() const override { return QStringLiteral("Fields"); }
    // The members callable by name, for late-bound callers.
    const com::DispatchTable *dispatchTable() const override;

    int indexOf(const QString &name) const; // -1 when absent
    void reset(const std::vector<ColumnInfo> &columns);
    // Empties the collection for good: fields kept elsewhere raise 3420.
    void detach();
    std::vector<ColumnInfo> columns() const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::weak_ptr<Recordset> m_owner;
    std::vector<FieldPtr> m_items;
};
using FieldsPtr = std::shared_ptr<Fields>;

} // namespace ado
