/*
 * Maintains a table's keys in memory and, for an attached table, in the database through its
 * catalog. The catalog is called before the collection changes, so if it throws, a new key does
 * not enter the list and a key being deleted stays in it. Refresh reloads through the table and
 * does nothing for an unattached one.
 */
#include "platform/adox/keys.h"

#include "platform/adox/catalog.h"
#include "platform/adox/indexes.h"
#include "platform/adox/table.h"

namespace adox {

// With a Key object the remaining arguments are not read; the key must come already filled.
void Keys::Append(const vb::Variant &item, int type, const vb::Variant &column,
                  const QString &relatedTable, const vb::Variant &relatedColumn) {
    KeyPtr key;
    if (item.isObject()) {
        key = item.objectAs<Key>();
        if (!key)
            ado::raiseAdoError(ado::adErrInvalidArgument);
    } else {
        key = std::make_shared<Key>();
        key->setName(vb::CStr(item));
        key->setType(type);
        key->setRelatedTable(relatedTable);
        const QStringList names = namesOf(column);
        const QStringList related = namesOf(relatedColumn);
        // Columns pair by position: with a, b against x, only a gets a related column.
        for (int i = 0; i < names.size(); ++i) {
            auto c = std::make_shared<Column>();
            c->setName(names[i]);
            if (i < related.size())
                c->setRelatedColumn(related[i]);
            key->Columns()->Append(vb::Variant(c));
        }
    }
    if (key->Name().isEmpty() || key->Columns()->Count() == 0 ||
        (key->Type() == adKeyForeign && key->RelatedTable().isEmpty()))
        ado::raiseAdoError(ado::adErrInvalidArgument);
    if (find(key->Name()))
        ado::raiseAdoError(ado::adErrObjectInCollection);
    const auto table = m_table.lock();
    if (table && table->attached())
        table->ParentCatalog()->addKey(*table, *key);
    add(key);
}

void Keys::Delete(const vb::Variant &item) {
    const KeyPtr key = itemOf(item);
    const auto table = m_table.lock();
    if (table && table->attached())
        table->ParentCatalog()->dropKey(*table, *key);
    remove(key);
}

void Keys::Refresh() {
    const auto table = m_table.lock();
    if (table && table->attached())
        table->reload();
}

} // namespace adox
