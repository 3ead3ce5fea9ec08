/*
 * Keeps the list of tables in step with the database: Append() and Delete() change the database
 * through the catalog first and the list afterwards. The catalog is held weakly, so each method
 * has to cope with its being gone.
 */
#include "platform/adox/tables.h"

#include "platform/adox/catalog.h"

namespace adox {

void Tables::Append(const vb::Variant &item) {
    TablePtr table;
    if (item.isObject()) {
        table = item.objectAs<Table>();
        if (!table)
            ado::raiseAdoError(ado::adErrInvalidArgument);
    } else {
        table = Table::create();
        table->setName(vb::CStr(item));
    }
    if (table->Name().isEmpty() || table->Columns()->Count() == 0)
        ado::raiseAdoError(ado::adErrInvalidArgument,
                           QStringLiteral("A table needs a name and at least one column."));
    if (const TablePtr existing = find(table->Name()))
        ado::raiseAdoError(
            ado::adErrObjectInCollection,
            QStringLiteral("The table \"%1\" already exists.").arg(existing->Name()));
    if (table->attached())
        ado::raiseAdoError(ado::adErrObjectInCollection);
    const auto catalog = m_catalog.lock();
    if (!catalog)
        ado::raiseAdoError(ado::adErrObjectClosed);
    // An error raised here leaves the table unattached and out of the list. Attaching comes after
    // creation, since a name set on an attached table is passed on as a rename.
    catalog->createTable(*table);
    table->attachTo(catalog, {}, catalog->defaultSchema(), QStringLiteral("TABLE"));
    add(table);
}

void Tables::Delete(const vb::Variant &item) {
    const TablePtr table = itemOf(item);
    if (const auto catalog = m_catalog.lock())
        catalog->dropTable(*table);
    // Once detached, a table that a caller still holds can be renamed without reaching the
    // catalog.
    table->detach();
    remove(table);
}

TablePtr Tables::inSchema(const QString &schema, const QString &name) const {
    // The exact spelling first, then, where the engine folds case, any.
    for (const Qt::CaseSensitivity pass : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        // With Orders and orders both present, asking for orders finds that spelling in the first
        // pass. ORDERS is found only in the second, where the first match in list order wins.
        if (pass == Qt::CaseInsensitive && caseSensitivity() == Qt::CaseSensitive)
            break;
        for (const TablePtr &table : m_items)
            if (table->Name().compare(name, pass) == 0 &&
                (schema.isEmpty() || table->schemaName().isEmpty() ||
                 table->schemaName().compare(schema, pass) == 0))
                return table;
    }
    ado::raiseAdoError(ado::adErrItemNotFound);
}

void Tables::Refresh() {
    if (const auto catalog = m_catalog.lock())
        catalog->loadTables(*this);
}

} // namespace adox
