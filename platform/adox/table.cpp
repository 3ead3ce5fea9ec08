/*
 * Holds a table's name and its place in a catalog, and reads its columns, indexes and keys on
 * first access. The three accessors go through ensureLoaded(), which has the catalog fill the
 * collections; reload() makes the next access read again.
 */
#include "platform/adox/table.h"

#include "platform/adox/catalog.h"

namespace adox {

TablePtr Table::create() {
    return TablePtr(new Table);
}

TablePtr Table::self() {
    return std::static_pointer_cast<Table>(shared_from_this());
}

void Table::setName(const QString &name) {
    // The catalog is asked first, so an error raised there leaves the old name in place.
    if (attached() && name != m_name)
        ParentCatalog()->renameTable(*this, name);
    m_name = name;
}

void Table::attachTo(const std::shared_ptr<Catalog> &catalog, const QString &catalogName,
                     const QString &schemaName, const QString &type) {
    // Attaching alone reads nothing: m_loaded starts out true, so a table just created keeps the
    // columns it was given until reload() is called.
    m_catalog = catalog;
    m_catalogName = catalogName;
    m_schemaName = schemaName;
    if (!type.isEmpty())
        m_type = type;
    if (m_columns) {
        for (const ColumnPtr &c : *m_columns)
            c->attach(self());
        applyNameCase();
    }
}

void Table::applyNameCase() {
    const std::shared_ptr<Catalog> catalog = ParentCatalog();
    if (!catalog || !m_columns)
        return;
    m_columns->setCaseSensitivity(catalog->nameCase(Catalog::NameKind::Column));
    m_indexes->setCaseSensitivity(catalog->nameCase(Catalog::NameKind::Index));
    m_keys->setCaseSensitivity(catalog->nameCase(Catalog::NameKind::Index));
}

void Table::reload() {
    m_loaded = false;
}

void Table::ensureLoaded() {
    // Made here and not in the constructor, because shared_from_this() works only once a
    // shared_ptr owns the table.
    if (!m_columns) {
        m_columns = std::make_shared<adox::Columns>(self());
        m_indexes = std::make_shared<adox::Indexes>(self());
        m_keys = std::make_shared<adox::Keys>(self());
    }
    if (m_loaded || !attached())
        return;
    applyNameCase();
    // Set before loading, so that calls to Columns(), Indexes() or Keys() during loadTable() do
    // not start another load; a failure clears it and the next access tries again.
    m_loaded = true;
    m_columns->clear();
    m_indexes->clear();
    m_keys->clear();
    try {
        ParentCatalog()->loadTable(*this);
    } catch (...) {
        m_loaded = false;
        throw;
    }
}

ColumnsPtr Table::Columns() {
    ensureLoaded();
    return m_columns;
}

IndexesPtr Table::Indexes() {
    ensureLoaded();
    return m_indexes;
}

KeysPtr Table::Keys() {
    ensureLoaded();
    return m_keys;
}

} // namespace adox
