#pragma once

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"
#include "platform/com/object.h"
#include "platform/vb/conversions.h"

#include <memory>
#include <vector>

namespace adox {

// The items of a catalog collection, by position from 0 or by name; an
// unknown one raises 3265. Names compare as the engine compares them: where
// it keeps "Val" and "val" apart only the exact name finds an item, where it
// folds case the exact name first and then any spelling.
template <class T> class NamedCollection : public com::Object {
public:
    using ItemPtr = std::shared_ptr<T>;
    int Count() const { return int(m_items.size()); }
    ItemPtr Item(const vb::Variant &index) const { return m_items[std::size_t(positionOf(index))]; }
    ItemPtr find(const QString &name) const {
        const int i = indexOf(name);
        return i < 0 ? nullptr : m_items[std::size_t(i)];
    }
    Qt::CaseSensitivity caseSensitivity() const { return m_case; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // For the layer: filling and emptying without touching the database.
    void add(ItemPtr item) { m_items.push_back(std::move(item)); }
    void remove(const ItemPtr &item) { std::erase(m_items, item); }
    void clear() { m_items.clear(); }
    void setCaseSensitivity(Qt::CaseSensitivity sensitivity) { m_case = sensitivity; }

protected:
    // The position of the item of that name, -1 when there is none.
    int indexOf(const QString &name) const {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i]->Name() == name)
                return int(i);
        if (m_case == Qt::CaseSensitive)
            return -1;
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    int positionOf(const vb::Variant &index) const {
        if (index.isString()) {
            const int i = indexOf(index.stringRef());
            if (i < 0)
                ado::raiseAdoError(ado::adErrItemNotFound);
            return i;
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
    Qt::CaseSensitivity m_case = Qt::CaseInsensitive;
};

} // namespace adox
