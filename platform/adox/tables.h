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
    // The table of that name in that schema (any schema when either has
    // none); raises 3265 when there is none. Engines with schemas may hold
    // tables of one name in several.
    TablePtr inSchema(const QString &schema, const QString &name) const;
    QString typeName() const override { return QStringLiteral("Tables"); }

private:
    std::weak_ptr<Catalog> m_catalog;
};
using TablesPtr = std::shared_ptr<Tables>;

} // namespace adox
