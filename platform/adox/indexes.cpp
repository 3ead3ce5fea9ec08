/*
 * Keeps a table's index list in step with the database. For an attached table the catalog changes
 * the database first and the collection follows, so an exception from the catalog leaves the list
 * as it was; otherwise the change stays in memory. namesOf turns a column argument into a list and
 * also serves the key collection.
 */
#include "platform/adox/indexes.h"

#include "platform/adox/catalog.h"
#include "platform/adox/table.h"

namespace adox {

QStringList namesOf(const vb::Variant &names) {
    QStringList list;
    if (names.isMissing() || names.isEmpty() || names.isNull())
        return list;
    if (names.isArray()) {
        // Both bounds are inclusive, so an array from 1 to 2 gives two names.
        for (std::int32_t i = names.lBound(); i <= names.uBound(); ++i)
            list << vb::CStr(names.at(i));
        return list;
    }
    list << vb::CStr(names);
    return list;
}

void Indexes::Append(const vb::Variant &item, const vb::Variant &columns) {
    IndexPtr index;
    if (item.isObject()) {
        index = item.objectAs<Index>();
        if (!index)
            ado::raiseAdoError(ado::adErrInvalidArgument);
    } else {
        index = std::make_shared<Index>();
        index->setName(vb::CStr(item));
    }
    // Names given along with an Index object join the columns it already has.
    for (const QString &name : namesOf(columns))
        index->Columns()->Append(vb::Variant(name));
    if (index->Name().isEmpty() || index->Columns()->Count() == 0)
        ado::raiseAdoError(ado::adErrInvalidArgument);
    if (find(index->Name()))
        ado::raiseAdoError(ado::adErrObjectInCollection);
    const auto table = m_table.lock();
    if (table && table->attached())
        table->ParentCatalog()->createIndex(*table, *index);
    add(index);
}

void Indexes::Delete(const vb::Variant &item) {
    const IndexPtr index = itemOf(item);
    const auto table = m_table.lock();
    if (table && table->attached())
        table->ParentCatalog()->dropIndex(*table, *index);
    remove(index);
}

void Indexes::Refresh() {
    const auto table = m_table.lock();
    if (table && table->attached())
        table->reload();
}

} // namespace adox
