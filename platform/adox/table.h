#pragma once

#include "platform/adox/columns.h"
#include "platform/adox/indexes.h"
#include "platform/adox/keys.h"

namespace adox {

class Catalog;

// A table of a catalog. Its columns, indexes and keys are read from the
// database when first asked for; renaming an existing table renames it there.
class Table : public com::Object {
public:
    static std::shared_ptr<Table> create();

    const QString &Name() const { return m_name; }
    void setName(const QString &name);
    const QString &Type() const { return m_type; } // "TABLE", "VIEW", "SYSTEM TABLE"...
    ColumnsPtr Columns();
    IndexesPtr Indexes();
    KeysPtr Keys();
    std::shared_ptr<Catalog> ParentCatalog() const { return m_catalog.lock(); }
    QString typeName() const override { return QStringLiteral("Table"); }

    // For the layer.
    bool attached() const { return !m_catalog.expired(); }
    void attachTo(const std::shared_ptr<Catalog> &catalog, const QString &catalogName,
                  const QString &schemaName, const QString &type);
    void detach() { m_catalog.reset(); }
    const QString &catalogName() const { return m_catalogName; }
    const QString &schemaName() const { return m_schemaName; }
    // Forgets what was read, so that the next access reads the database again.
    void reload();

protected:
    Table() = default;

private:
    void ensureLoaded();
    // Names of the columns, indexes and keys compare as the engine's do.
    void applyNameCase();
    std::shared_ptr<Table> self();

    QString m_name;
    QString m_type = QStringLiteral("TABLE");
    QString m_catalogName;
    QString m_schemaName;
    std::weak_ptr<Catalog> m_catalog;
    ColumnsPtr m_columns;
    IndexesPtr m_indexes;
    KeysPtr m_keys;
    bool m_loaded = true; // a new table has nothing to read
};
using TablePtr = std::shared_ptr<Table>;

} // namespace adox
