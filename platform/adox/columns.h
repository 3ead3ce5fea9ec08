#pragma once

#include "platform/adox/collection.h"
#include "platform/adox/column.h"

namespace adox {

class Table;

// The columns of a table (appending and deleting change an existing table),
// or the columns an index or a key names.
class Columns : public NamedCollection<Column> {
public:
    explicit Columns(std::weak_ptr<Table> table = {}) : m_table(std::move(table)) {}
    // item: a Column or a name; a name makes a column of the given type and
    // size. Raises 3367 when a column of that name is there already.
    void Append(const vb::Variant &item, int type = ado::adVarWChar, std::int32_t definedSize = 0);
    void Delete(const vb::Variant &item);
    void Refresh();
    QString typeName() const override { return QStringLiteral("Columns"); }

private:
    std::weak_ptr<Table> m_table;
};
using ColumnsPtr = std::shared_ptr<Columns>;

} // namespace adox
