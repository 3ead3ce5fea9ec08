#pragma once

#include "platform/adox/collection.h"
#include "platform/adox/key.h"

namespace adox {

class Table;

// The keys of a table; appending and deleting change an existing table.
class Keys : public NamedCollection<Key> {
public:
    explicit Keys(std::weak_ptr<Table> table = {}) : m_table(std::move(table)) {}
    // item: a Key, or a name with its type, column(s), related table and
    // related column(s).
    void Append(const vb::Variant &item, int type = adKeyPrimary,
                const vb::Variant &column = vb::Variant::missing(),
                const QString &relatedTable = {},
                const vb::Variant &relatedColumn = vb::Variant::missing());
    void Delete(const vb::Variant &item);
    void Refresh();
    QString typeName() const override { return QStringLiteral("Keys"); }

private:
    std::weak_ptr<Table> m_table;
};
using KeysPtr = std::shared_ptr<Keys>;

} // namespace adox
