#pragma once

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"
#include "platform/com/object.h"
#include "platform/vb/conversions.h"

#include <memory>
#include <vector>

namespace adox {

// The items of a catalog collection, by position from 0 or by name without
// regard to case; an unknown one raises 3265.
template <class T> class NamedCollection : public com::Object {
public:
    using ItemPtr = std::shared_ptr<T>;
    int Count() const { return int(m_items.size()); }
    ItemPtr Item(const vb::Variant &index) const { return m_items[std::size_t(positionOf(index))]; }
    ItemPtr find(const QString &name) const {
        for (const ItemPtr &item : m_items)
            if (item->Name().compare(name, Qt::CaseInsensitive) == 0)
                return item;
        return nullptr;
    }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // For the layer: filling and emptying without touching the database.
    void add(ItemPtr item) { m_items.push_back(std::move(item)); }
    void remove(const ItemPtr &item) { std::erase(m_items, item); }
    void clear() { m_items.clear(); }

protected:
    int positionOf(const vb::Variant &index) const {
        if (index.isString()) {
            for (std::size_t i = 0; i < m_items.size(); ++i)
                if (m_items[i]->Name().compare(index.stringRef(), Qt::CaseInsensitive) == 0)
                    return int(i);
            ado::raiseAdoError(ado::adErrItemNotFound);
        }
        if (!index.isNumeric())
            ado::raiseAdoError(ado::adErrItemNotFound);
        const std::int32_t i = vb::CLng(index);
        if (i < 0 || i >= Count())
            ado::raiseAdoError(ado::adErrItemNotFound);
        return int(i);
    }
    // The item an argument names: an object of the collection's kind, a name
    // or a position.
    ItemPtr itemOf(const vb::Variant &item) const {
        if (item.isObject())
            if (auto typed = item.objectAs<T>())
                for (const ItemPtr &i : m_items)
                    if (i == typed)
                        return i;
        if (item.isObject())
            ado::raiseAdoError(ado::adErrItemNotFound);
        return Item(item);
    }
    std::vector<ItemPtr> m_items;
};

} // namespace adox
