#pragma once

#include "platform/adox/collection.h"
#include "platform/adox/index.h"

namespace adox {

class Table;

// The indexes of a table; appending and deleting change an existing table.
class Indexes : public NamedCollection<Index> {
public:
    explicit Indexes(std::weak_ptr<Table> table = {}) : m_table(std::move(table)) {}
    // item: an Index, or a name with columns (a name or an array of names).
    void Append(const vb::Variant &item, const vb::Variant &columns = vb::Variant::missing());
    void Delete(const vb::Variant &item);
    void Refresh();
    QString typeName() const override { return QStringLiteral("Indexes"); }

private:
    std::weak_ptr<Table> m_table;
};
using IndexesPtr = std::shared_ptr<Indexes>;

// The names an argument gives: one name or an array of names.
QStringList namesOf(const vb::Variant &names);

} // namespace adox
