/*
 * Keeps the parameters as an ordered list of shared pointers. Delete finds its entry through Item,
 * so a bad index raises before the list changes, while Refresh replaces the whole list and does
 * nothing without a refresher.
 */
#include "platform/ado/parameters.h"

#include "platform/ado/error.h"
#include "platform/vb/conversions.h"

namespace ado {

ParameterPtr Parameters::Item(const vb::Variant &index) const {
    if (index.isString()) {
        // The first match wins: Append refuses the same object twice, but not two objects of one
        // name.
        for (const ParameterPtr &p : m_items)
            if (p->Name().compare(index.stringRef(), Qt::CaseInsensitive) == 0)
                return p;
        raiseAdoError(adErrItemNotFound);
    }
    if (!index.isNumeric())
        raiseAdoError(adErrItemNotFound);
    // Only non-string indexes get here, so the text "2" is looked up as a name, not a position.
    const std::int32_t i = vb::CLng(index);
    if (i < 0 || i >= Count())
        raiseAdoError(adErrItemNotFound);
    return m_items[std::size_t(i)];
}

void Parameters::Append(const ParameterPtr &parameter) {
    if (!parameter)
        raiseAdoError(adErrObjectNotSet, QStringLiteral("Object variable not set."));
    for (const ParameterPtr &p : m_items)
        if (p == parameter)
            raiseAdoError(adErrObjectInCollection,
                          QStringLiteral("Object is already in collection. Cannot append."));
    m_items.push_back(parameter);
}

void Parameters::Delete(const vb::Variant &index) {
    const ParameterPtr p = Item(index);
    std::erase(m_items, p);
}

void Parameters::Refresh() {
    if (m_refresher)
        m_items = m_refresher();
}

} // namespace ado
