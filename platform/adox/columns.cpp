/*
 * Adds, drops and reloads the columns of a table, changing the database first when the table
 * exists there, so a statement that raises leaves the list as it was.
 */
#include "platform/adox/columns.h"

#include "platform/adox/catalog.h"
#include "platform/adox/table.h"

namespace adox {

void Columns::Append(const vb::Variant &item, int type, std::int32_t definedSize) {
    ColumnPtr column;
    if (item.isObject()) {
        column = item.objectAs<Column>();
        if (!column)
            ado::raiseAdoError(ado::adErrInvalidArgument);
    } else {
        column = std::make_shared<Column>();
        // The new column has no table yet, so these setters only fill the object.
        column->setName(vb::CStr(item));
        column->setType(type);
        column->setDefinedSize(definedSize);
    }
    if (column->Name().isEmpty())
        ado::raiseAdoError(ado::adErrInvalidArgument);
    if (find(column->Name()))
        ado::raiseAdoError(ado::adErrObjectInCollection);
    const auto table = m_table.lock();
    if (table && table->attached())
        table->ParentCatalog()->addColumn(*table, *column);
    if (table)
        column->attach(table);
    add(column);
}

void Columns::Delete(const vb::Variant &item) {
    const ColumnPtr column = itemOf(item);
    const auto table = m_table.lock();
    if (table && table->attached())
        table->ParentCatalog()->dropColumn(*table, *column);
    // A caller may still hold the column; without its table, later edits stay in memory.
    column->detach();
    remove(column);
}

void Columns::Refresh() {
    const auto table = m_table.lock();
    if (table && table->attached())
        table->reload();
}

} // namespace adox
