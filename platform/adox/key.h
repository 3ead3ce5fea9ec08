#pragma once

#include "platform/adox/adoxconstants.h"
#include "platform/adox/columns.h"

namespace adox {

// A key of a table: primary, unique, or foreign (with the table it refers
// to; each column names its related column).
class Key : public com::Object {
public:
    Key() : m_columns(std::make_shared<adox::Columns>()) {}
    const QString &Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int Type() const { return m_type; }
    void setType(int type) { m_type = type; }
    const QString &RelatedTable() const { return m_relatedTable; }
    void setRelatedTable(const QString &table) { m_relatedTable = table; }
    int UpdateRule() const { return m_updateRule; }
    void setUpdateRule(int rule) { m_updateRule = rule; }
    int DeleteRule() const { return m_deleteRule; }
    void setDeleteRule(int rule) { m_deleteRule = rule; }
    ColumnsPtr Columns() const { return m_columns; }
    QString typeName() const override { return QStringLiteral("Key"); }

private:
    QString m_name;
    int m_type = adKeyPrimary;
    QString m_relatedTable;
    int m_updateRule = adRINone;
    int m_deleteRule = adRINone;
    ColumnsPtr m_columns;
};
using KeyPtr = std::shared_ptr<Key>;

} // namespace adox
