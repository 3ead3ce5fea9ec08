/*
 * Keeps an ordered list of variants in two parallel vectors, one for the items and one for their
 * optional keys, in which the same index belongs to the same entry. Item, Remove and the before
 * and after arguments of Add turn a 1-based position or a key into a 0-based index through
 * positionOf, which raises before anything is changed. Late-bound callers reach the same methods
 * through a table of lambdas that first unpack the arguments.
 */
#include "platform/com/collection.h"

#include "platform/com/dispatch.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

namespace com {

QString Collection::foldKey(const QString &key) {
    return key.toCaseFolded();
}

bool Collection::containsKey(const QString &key) const {
    const QString folded = foldKey(key);
    // Entries without a key are skipped. The stored keys are folded only for the comparison, so
    // that keyAt can still return the spelling given to Add.
    for (const auto &k : m_keys)
        if (k && foldKey(*k) == folded)
            return true;
    return false;
}

std::size_t Collection::positionOf(const vb::Variant &index) const {
    // A string is taken as a key even when it looks like a number: "2" looks for the key "2", not
    // for the second entry.
    if (index.isString()) {
        const QString folded = foldKey(index.stringRef());
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] && foldKey(*m_keys[i]) == folded)
                return i;
        vb::raiseError(5);
    }
    if (index.isNumeric()) {
        const std::int32_t position = vb::CLng(index);
        // With three entries, 3 gives index 2, while 0 and 4 raise 9.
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
    // The checks and lookups come before the first insertion, so a refused Add leaves both vectors
    // as they were.
    if (key && containsKey(*key))
        vb::raiseError(457);
    // With three entries, before 2 gives index 1, after 2 gives index 2, and neither gives 3,
    // which appends.
    std::size_t at = m_items.size();
    if (hasBefore)
        at = positionOf(before);
    else if (hasAfter)
        at = positionOf(after) + 1;
    m_items.insert(m_items.begin() + std::ptrdiff_t(at), item);
    m_keys.insert(m_keys.begin() + std::ptrdiff_t(at), key);
}

// The reference points into m_items; adding or removing entries can invalidate it.
const vb::Variant &Collection::Item(const vb::Variant &index) const {
    return m_items[positionOf(index)];
}

void Collection::Remove(const vb::Variant &index) {
    const std::size_t at = positionOf(index);
    // Both vectors lose the same index; otherwise later keys would belong to the wrong items.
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

const DispatchTable *Collection::dispatchTable() const {
    // Built on the first call and shared by all collections, which is why the lambdas take the
    // instance as an argument.
    static const DispatchTable table{
        {QStringLiteral("Item"), DispIdValue, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             return static_cast<Collection &>(o).Item(argument(a, 0));
         }},
        {QStringLiteral("Count"), 1, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return static_cast<Collection &>(o).Count();
         }},
        {QStringLiteral("Add"), 2, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             // A key that is left out or Empty means an entry without a key; other values become
             // text, so the number 7 is stored as "7".
             const vb::Variant key = optionalArgument(a, 1, vb::Variant());
             std::optional<QString> k;
             if (!key.isEmpty() && !key.isMissing())
                 k = vb::CStr(key);
             static_cast<Collection &>(o).Add(argument(a, 0), k, optionalArgument(a, 2, {}),
                                              optionalArgument(a, 3, {}));
             return {};
         }},
        {QStringLiteral("Remove"), 3, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             static_cast<Collection &>(o).Remove(argument(a, 0));
             return {};
         }},
    };
    return &table;
}

} // namespace com
