/*
 * Keeps the ordered columns of a recordset and finds them by name or position. Each field is built
 * with its place in the list as its index, which it later uses to address values, so the list is
 * rebuilt when a column is removed. Append and Delete refuse to work while the owning recordset is
 * not closed.
 */
#include "platform/ado/fields.h"

#include "platform/ado/error.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

namespace ado {

int Fields::indexOf(const QString &name) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

FieldPtr Fields::Item(const vb::Variant &index) const {
    // A string is always taken as a name, so "0" looks for a column called 0 and not for the first
    // one.
    if (index.isString()) {
        const int i = indexOf(index.stringRef());
        if (i < 0)
            raiseAdoError(adErrItemNotFound);
        return m_items[std::size_t(i)];
    }
    if (!index.isNumeric())
        raiseAdoError(adErrItemNotFound);
    const std::int32_t i = vb::CLng(index);
    if (i < 0 || i >= Count())
        raiseAdoError(adErrItemNotFound);
    return m_items[std::size_t(i)];
}

void Fields::Append(const QString &name, int type, std::int32_t definedSize, int attributes,
                    const vb::Variant &) {
    auto owner = m_owner.lock();
    if (owner && owner->State() != adStateClosed)
        raiseAdoError(adErrIllegalOperation);
    if (name.isEmpty())
        raiseAdoError(adErrInvalidArgument);
    // The lookup ignores case, so "ID" is refused when "Id" exists.
    if (indexOf(name) >= 0)
        raiseAdoError(adErrObjectInCollection,
                      QStringLiteral("Object is already in collection. Cannot append."));
    ColumnInfo c;
    c.name = name;
    c.type = DataTypeEnum(type);
    c.definedSize = definedSize;
    c.attributes = attributes;
    if (type == adNumeric || type == adDecimal) {
        c.precision = 18;
    }
    m_items.push_back(std::make_shared<Field>(m_owner, int(m_items.size()), c));
}

void Fields::Delete(const vb::Variant &index) {
    auto owner = m_owner.lock();
    if (owner && owner->State() != adStateClosed)
        raiseAdoError(adErrIllegalOperation);
    const FieldPtr f = Item(index);
    // Rebuilding from the remaining descriptions renumbers the fields: with three columns,
    // deleting position 1 makes the former 2 the new 1. The remaining columns get new Field
    // objects.
    std::vector<ColumnInfo> rest;
    for (const FieldPtr &item : m_items)
        if (item != f)
            rest.push_back(item->info());
    reset(rest);
}

void Fields::reset(const std::vector<ColumnInfo> &columns) {
    m_items.clear();
    for (std::size_t i = 0; i < columns.size(); ++i)
        m_items.push_back(std::make_shared<Field>(m_owner, int(i), columns[i]));
}

void Fields::detach() {
    // Fields are marked before the list lets go of them, since callers may still hold pointers to
    // them.
    for (const FieldPtr &f : m_items)
        f->detach();
    m_items.clear();
}

std::vector<ColumnInfo> Fields::columns() const {
    std::vector<ColumnInfo> result;
    for (const FieldPtr &f : m_items)
        result.push_back(f->info());
    return result;
}

} // namespace ado
