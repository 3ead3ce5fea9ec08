#include "platform/com/collection.h"

#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

namespace com {

QString Collection::foldKey(const QString &key) {
    return key.toCaseFolded();
}

bool Collection::containsKey(const QString &key) const {
    const QString folded = foldKey(key);
    for (const auto &k : m_keys)
        if (k && foldKey(*k) == folded)
            return true;
    return false;
}

std::size_t Collection::positionOf(const vb::Variant &index) const {
    if (index.isString()) {
        const QString folded = foldKey(index.stringRef());
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] && foldKey(*m_keys[i]) == folded)
                return i;
        vb::raiseError(5);
    }
    if (index.isNumeric()) {
        const std::int32_t position = vb::CLng(index);
        if (position < 1 || position > Count())
            vb::raiseError(9);
        return std::size_t(position - 1);
    }
    vb::raiseError(index.isObject() || index.isNull() ? 13 : 5);
}

void Collection::Add(const vb::Variant &item, const std::optional<QString> &key,
                     const vb::Variant &before, const vb::Variant &after) {
    const bool hasBefore = !before.isEmpty() && !before.isMissing();
    const bool hasAfter = !after.isEmpty() && !after.isMissing();
    if (hasBefore && hasAfter)
        vb::raiseError(5);
    if (key && containsKey(*key))
        vb::raiseError(457);
    std::size_t at = m_items.size();
    if (hasBefore)
        at = positionOf(before);
    else if (hasAfter)
        at = positionOf(after) + 1;
    m_items.insert(m_items.begin() + std::ptrdiff_t(at), item);
    m_keys.insert(m_keys.begin() + std::ptrdiff_t(at), key);
}

const vb::Variant &Collection::Item(const vb::Variant &index) const {
    return m_items[positionOf(index)];
}

void Collection::Remove(const vb::Variant &index) {
    const std::size_t at = positionOf(index);
    m_items.erase(m_items.begin() + std::ptrdiff_t(at));
    m_keys.erase(m_keys.begin() + std::ptrdiff_t(at));
}

void Collection::Clear() {
    m_items.clear();
    m_keys.clear();
}

std::optional<QString> Collection::keyAt(int position) const {
    if (position < 1 || position > Count())
        vb::raiseError(9);
    return m_keys[std::size_t(position - 1)];
}

} // namespace com
