#pragma once

#include "platform/adox/collection.h"
#include "platform/adox/table.h"

namespace adox {

class Catalog;

// The tables (and views) of a catalog.
class Tables : public NamedCollection<Table> {
public:
    explicit Tables(std::weak_ptr<Catalog> catalog) : m_catalog(std::move(catalog)) {}
    // item: a new Table with its columns, keys and indexes, or a name.
    void Append(const vb::Variant &item);
    void Delete(const vb::Variant &item);
    void Refresh();
    QString typeName() const override { return QStringLiteral("Tables"); }

private:
    std::weak_ptr<Catalog> m_catalog;
};
using TablesPtr = std::shared_ptr<Tables>;

} // namespace adox
