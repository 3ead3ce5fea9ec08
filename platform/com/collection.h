#pragma once

#include "platform/com/object.h"
#include "platform/vb/variant.h"

#include <QHash>

#include <optional>
#include <vector>

namespace com {

// VB's keyed collection: positions from 1, optional keys compared without
// regard to case (the empty key is a key), enumeration in insertion order.
// Errors: 5 for an unknown key or bad argument, 9 for a position out of
// range, 457 for a duplicate key.
class Collection : public Object {
public:
    // before/after: a position or key of an existing entry; at most one.
    void Add(const vb::Variant &item, const std::optional<QString> &key = std::nullopt,
             const vb::Variant &before = {}, const vb::Variant &after = {});
    const vb::Variant &Item(const vb::Variant &index) const;
    int Count() const { return int(m_items.size()); }
    void Remove(const vb::Variant &index);
    void Clear();

    // The key an entry was added with (nullopt for none).
    std::optional<QString> keyAt(int position) const;
    bool containsKey(const QString &key) const;

    QString typeName() const override { return QStringLiteral("Collection"); }
    const DispatchTable *dispatchTable() const override;

    using const_iterator = std::vector<vb::Variant>::const_iterator;
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::size_t positionOf(const vb::Variant &index) const; // 0-based; raises
    static QString foldKey(const QString &key);

    std::vector<vb::Variant> m_items;
    std::vector<std::optional<QString>> m_keys;
};

} // namespace com
